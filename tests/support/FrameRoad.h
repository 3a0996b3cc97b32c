// The road of a frame wired by hand as the controller wires it: a current
// frame, the grabber, and the live-image and archive clients over the real
// HTTP client and run-loop timers (sped up by `speedUp`). Main thread.
#pragma once

#include "ScaledScheduler.h"
#include "TestFrames.h"
#include "TestPlatform.h"

#include "capture/CurrentFrame.h"
#include "capture/FrameGrabber.h"
#include "capture/TimestampText.h"
#include "platform/Keys.h"
#include "platform/http/QtHttpClient.h"
#include "service/Archive.h"
#include "service/LiveImage.h"

struct FrameRoad {
    TestPlatform test;
    ScaledScheduler scheduler;
    QtHttpClient http;
    CurrentFrame frame;
    TimestampText timestamp;
    FrameGrabber grabber;
    LiveImage live;
    Archive archive;
    // Frames asked for by the live-image client.
    int liveRequests = 0;

    FrameRoad(int speedUp, const ServerDetails& details, const QString& folder)
        : scheduler(speedUp)
        , grabber(frame, *test.settings, scheduler, timestamp, QRectF(0, 0, 320, 240))
        , live(platform())
        , archive(platform())
    {
        live.setServerDetails(details);
        archive.setServerDetails(details);
        grabber.setLiveImageSink([this](const QByteArray& jpeg) { live.sendImage(jpeg); });
        grabber.setArchiveSink([this](const QByteArray& jpeg) { archive.sendImage(jpeg); });
        test.bus.addObserver(this, Keys::NOTIF_REQ_IMG, [this](const Notification&) {
            ++liveRequests;
            grabber.imageRequest();
        });
        test.bus.addObserver(
            this, Keys::NOTIF_REQ_ARC_IMG, [this](const Notification&) { grabber.archiveImageRequest(); });
        test.settings->setValue(Keys::SETTS_FOLDER, folder);
        frame.swap(TestFrames::gradient(320, 240));
    }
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
