// The channel of a frame as the station wires it: the capture side's frame
// source, held directly by the live-image and archive clients over the real
// HTTP client and run-loop timers (sped up by `speedUp`). Main thread.
#pragma once

#include "ScaledScheduler.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include "capture/FrameSource.h"
#include "capture/TimestampText.h"
#include "platform/Keys.h"
#include "platform/http/StationHttpClient.h"
#include "service/Archive.h"
#include "service/LiveImage.h"

struct FrameChannel {
    TestPlatform test;
    ScaledScheduler scheduler;
    StationHttpClient http;
    TimestampText timestamp;
    // Before the clients that hold it.
    FrameSource frames;
    LiveImage live;
    Archive archive;
    // Frames asked for by the live-image client.
    int liveRequests = 0;

    FrameChannel(int speedUp, const ServerDetails& details, const QString& folder)
        : scheduler(speedUp)
        , frames(FrameSource::Environment {
              *test.settings, test.bus, scheduler, timestamp, QRectF(0, 0, 320, 240) })
        , live(platform(), frames)
        , archive(platform(), frames)
    {
        live.setServerDetails(details);
        archive.setServerDetails(details);
        test.bus.addObserver(this, Keys::NOTIF_REQ_IMG, [this](const Notification&) { ++liveRequests; });
        test.settings->setValue(Keys::SETTS_FOLDER, folder);
        frame().swap(TestFrames::gradient(320, 240));
    }
    ~FrameChannel() { test.bus.removeObserver(this); }
    CurrentFrame& frame() { return frames.currentFrame(); }
    Platform platform()
    {
        return Platform { *test.settings, test.bus, scheduler, http, test.alerts, test.browser, test.config };
    }
    static ServerDetails loopback(quint16 imagePort, quint16 archivePort)
    {
        return ServerDetails { QStringLiteral("127.0.0.1"), QString::number(imagePort),
            QStringLiteral("127.0.0.1"), QString::number(archivePort), QStringLiteral("localhost") };
    }
};
