// A MainController over a whole platform of fakes, with its clock on a
// counter that moves one second per reading. Tests call awakeFromNib().
#pragma once

#include "FakeCapture.h"
#include "FakeMainWindowView.h"
#include "FakePortMapper.h"
#include "FakeServices.h"
#include "TestPlatform.h"

#include "app/MainController.h"
#include "platform/portmap/PortMapperNotifications.h"

#include <memory>

struct ControllerHarness {
    TestPlatform test;
    // The controller's flags, as the windows and the tests read them.
    StationState state;
    FakeMainWindowView view;
    FakeAppWindows windows;
    FakeWindowFactory windowFactory;
    FakeServiceFactory services;
    // Its events travel on the bus as the real mapper's do.
    FakePortMapper portMapper;
    // The controller gets a capture layer only when a test asks for one.
    FakeCaptureDevices capture { &test.bus };
    bool withCapture = false;
    // The capture layer instead of the fake one, when set (a real one).
    CaptureDevices* cameras = nullptr;
    QDateTime clock { QDate(2010, 1, 5), QTime(14, 7, 9) };
    int clockReadings = 0;
    std::unique_ptr<MainController> controller;

    MainController& make()
    {
        PortMapperNotifications::postOnBus(portMapper, test.bus);
        Platform platform = test.platform();
        if (withCapture)
            platform.capture = cameras ? cameras : &capture;
        controller = std::make_unique<MainController>(MainController::Environment {
            platform, state, view, services, portMapper, &windows, &windowFactory, [this] {
                ++clockReadings;
                return clock.addSecs(clockReadings - 1);
            } });
        return *controller;
    }
    MainController& start()
    {
        make().awakeFromNib();
        return *controller;
    }
    SettingsStore& settings() { return *test.settings; }
    void post(const char* name, const QVariant& object = {})
    {
        test.bus.post(QString::fromLatin1(name), object);
    }

    // Saved cameras, verified, launched and servers discovered: the services
    // run. The journal starts empty afterwards.
    void startServices(const QStringList& cameras = { QStringLiteral("Front") })
    {
        saveCameras(cameras);
        start();
        post("NOTIF_VERIFIED");
        post("NOTIF_LAUNCHED");
        answerDiscovery();
        services.journal.clear();
    }

    static ServerDetails sampleServers()
    {
        return ServerDetails { QStringLiteral("img.test"), QStringLiteral("8081"), QStringLiteral("arc.test"),
            QStringLiteral("8082"), QStringLiteral("xmpp.test") };
    }
    void answerDiscovery() { post("NOTIF_GOT_SERVERS", QVariant::fromValue(sampleServers())); }
    // Stores one saved camera as a previous run would have.
    void saveCameras(const QStringList& names)
    {
        settings().setValue(QStringLiteral("SETTS_DEVICES"), names);
        QStringList states;
        for (int i = 0; i < names.size(); ++i)
            states << QStringLiteral("0");
        settings().setValue(QStringLiteral("SETTS_DEVICE_STATES"), states);
        settings().setBool(QStringLiteral("SETTS_FIRST_RUN"), false);
    }
};
