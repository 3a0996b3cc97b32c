// A controller over the real capture layer (GStreamer's device monitor, with
// whatever provider the test registers) whose real live-image client uploads
// to a loopback peer. Tests run the event loop with pumpUntil(), moving
// virtual time only when they ask.
#pragma once

#include "ControllerHarness.h"
#include "LoopbackHttpServer.h"

#include "platform/Keys.h"
#include "platform/capture/GstCaptureDevices.h"
#include "platform/http/StationHttpClient.h"
#include "service/LiveImage.h"

#include <QElapsedTimer>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>

struct CapturedStation {
    static constexpr int waitMs = 15000;

    ControllerHarness h;
    StationHttpClient http;
    LoopbackHttpServer reflector;
    std::unique_ptr<GstCaptureDevices> devices;

    CapturedStation()
    {
        devices = std::make_unique<GstCaptureDevices>(h.test.bus, false);
        h.withCapture = true;
        h.cameras = devices.get();
        reflector.listen();
        reflector.setResponder(
            [](const LoopbackHttpServer::Received&) { return LoopbackHttpServer::response(200, "OK"); });
        h.services.liveImageMaker = [this](FrameSource& frames) {
            return std::make_unique<LiveImage>(Platform { h.settings(), h.test.bus, h.test.scheduler, http,
                                                   h.test.alerts, h.test.browser, h.test.config },
                frames);
        };
        h.settings().setBool(Keys::SETTS_UPNP, false);
        h.settings().setValue(Keys::SETTS_FOLDER, QStringLiteral("cam42"));
    }
    // The camera goes before the capture layer it came from.
    ~CapturedStation() { h.controller.reset(); }

    // Signed in, servers found: the live-image client uploads to the loopback peer.
    void startServices()
    {
        h.start();
        h.post(Keys::NOTIF_VERIFIED);
        h.post(Keys::NOTIF_LAUNCHED);
        const QString loopback = QStringLiteral("127.0.0.1");
        h.post(Keys::NOTIF_GOT_SERVERS,
            QVariant::fromValue(ServerDetails { loopback, QString::number(reflector.port()), loopback,
                QString::number(reflector.port()), QStringLiteral("localhost") }));
    }
    int uploads() const { return int(reflector.received.size()); }

    // Runs the event loop, moving virtual time `step` a round, until `done`.
    bool pumpUntil(const std::function<bool()>& done,
        std::chrono::milliseconds step = std::chrono::milliseconds(0), int limitMs = waitMs)
    {
        QElapsedTimer real;
        real.start();
        while (!done()) {
            if (real.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QTest::qSleep(2);
            if (step > std::chrono::milliseconds(0))
                h.test.scheduler.advance(step);
        }
        return true;
    }
};
