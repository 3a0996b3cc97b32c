#include "app/TerminalCommands.h"

#include "app/Defaults.h"
#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/NotificationBus.h"
#include "platform/SettingsStore.h"
#include "platform/capture/CaptureDevices.h"
#include "platform/capture/GstCaptureDevices.h"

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
        std::fputs("zelvanor: no camera found\n", stderr);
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
        std::fprintf(stderr, "zelvanor: no camera \"%s\" is present. The cameras present:\n%s",
            qPrintable(options.useCamera), cameras.isEmpty() ? "(none)\n" : qPrintable(listing(cameras)));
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
        std::fprintf(
            stderr, "zelvanor: the settings file %s could not be written\n", qPrintable(settings.filePath()));
        return 1;
    }
    std::printf("%s saved as the station's camera \"%s\"\n", qPrintable(chosen->moniker.displayName),
        qPrintable(name));
    return 0;
}
