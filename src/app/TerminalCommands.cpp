#include "app/TerminalCommands.h"

#include "app/Complain.h"
#include "app/Defaults.h"
#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/capture/GstCaptureDevices.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
struct PresentCamera {
    DeviceMoniker moniker;
    QString route; // how the station opens it
};
using PresentCameras = QList<PresentCamera>;

PresentCameras presentCameras(bool testCamera)
{
    NotificationBus bus;
    GstCaptureDevices devices(bus, testCamera);
    PresentCameras present;
    for (const DeviceMoniker& camera : devices.inputDevices(QString::fromLatin1(CaptureDevices::videoKind))
            + devices.inputDevices(QString::fromLatin1(CaptureDevices::muxedKind)))
        present.append({ camera, devices.routeOf(camera) });
    return present;
}

QString listing(const PresentCameras& cameras)
{
    QString text;
    for (const PresentCamera& camera : cameras)
        text += camera.moniker.displayName + QLatin1Char('\t') + camera.moniker.stableId + QLatin1Char('\t')
            + camera.route + QLatin1Char('\n');
    return text;
}

QString settingsFileOf(const CommandLineOptions& options)
{
    return options.settingsFile.isEmpty() ? CommandLine::defaultSettingsFile() : options.settingsFile;
}
} // namespace

int TerminalCommands::listCameras(const CommandLineOptions& options)
{
    const PresentCameras cameras = presentCameras(options.testCamera);
    if (cameras.isEmpty()) {
        complain(QCoreApplication::translate("TerminalCommands", "no camera found"));
        return 1;
    }
    std::fputs(qPrintable(listing(cameras)), stdout);
    return 0;
}

int TerminalCommands::useCamera(const CommandLineOptions& options)
{
    const PresentCameras cameras = presentCameras(options.testCamera);
    const auto chosen = std::find_if(cameras.begin(), cameras.end(), [&](const PresentCamera& camera) {
        return camera.moniker.stableId == options.useCamera
            || camera.moniker.displayName == options.useCamera;
    });
    if (chosen == cameras.end()) {
        complain(QCoreApplication::translate(
            "TerminalCommands", "no camera \"%1\" is present. The cameras present:")
                     .arg(options.useCamera));
        std::fputs(cameras.isEmpty() ? qPrintable(QCoreApplication::translate("TerminalCommands", "(none)\n"))
                                     : qPrintable(listing(cameras)),
            stderr);
        return 2;
    }
    SettingsStore settings(settingsFileOf(options));
    settings.registerDefaults(Defaults::registered());
    CameraData list(settings);
    list.deviceMonikers = DeviceMonikerList();
    const QString name = options.cameraName.isEmpty() ? QStringLiteral("My Cam") : options.cameraName;
    list.addNewDevice({ { Keys::SETTS_DEV_NAME, name },
        { Keys::SETTS_DEV_MONIKER, QVariant::fromValue(chosen->moniker) } });
    // The camera is chosen: the first-run wizard has nothing left to ask.
    settings.setBool(Keys::SETTS_FIRST_RUN, false);
    if (!list.save()) {
        complain(QCoreApplication::translate("TerminalCommands", "the settings file %1 could not be written")
                     .arg(settings.filePath()));
        return 1;
    }
    std::fputs(qPrintable(QCoreApplication::translate(
                   "TerminalCommands", "%1 saved as the station's camera \"%2\"\n")
                              .arg(chosen->moniker.displayName, name)),
        stdout);
    return 0;
}
