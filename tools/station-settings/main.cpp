// Writes a station settings file that is already signed in to an account of
// the station service, for the demo and the integration tests, through the
// station's own settings store so that the file reads exactly as the station
// would have written it.
//
// The password goes into the file in clear only because this is a test and
// demo fixture: the station moves it into the keychain at its first start.
#include "StationSettingsOptions.h"

#include "capture/CameraData.h"
#include "platform/Keys.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// An empty file only the owner may read, also when it was there before: it
// holds the password until the first start, and the store keeps the
// permissions of the file it replaces.
bool createPrivateFile(const QString& path, QString* error)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool made = descriptor >= 0 && ::fchmod(descriptor, 0600) == 0;
    if (!made)
        *error
            = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (descriptor >= 0)
        ::close(descriptor);
    return made;
}

void storeTestCamera(SettingsStore& settings)
{
    const DeviceMoniker testPattern { QStringLiteral("video"), QStringLiteral("zelvanor:test-pattern"),
        QStringLiteral("Test Pattern") };
    settings.setValue(Keys::SETTS_DEVICES, QStringList { testPattern.displayName });
    settings.setValue(Keys::SETTS_DEVICE_MONIKERS, CameraData::encodeMonikers({ testPattern }));
    settings.setValue(Keys::SETTS_DEVICE_STATES, QStringList { QStringLiteral("0") });
}

bool write(const StationSettingsOptions& options, QString* error)
{
    if (!createPrivateFile(options.out, error))
        return false;
    SettingsStore settings(options.out);
    settings.setBool(Keys::SETTS_VERIFIED, true);
    settings.setBool(Keys::SETTS_FIRST_RUN, false);
    settings.setValue(Keys::SETTS_USERNAME, options.user);
    settings.setValue(Keys::SETTS_PASSWORD, options.password);
    settings.setValue(Keys::SETTS_USER_ID, options.userId);
    settings.setValue(Keys::SETTS_FOLDER, options.folder);
    settings.setValue(Keys::SETTS_CAM_ID, options.cameraId);
    if (options.testCamera)
        storeTestCamera(settings);
    if (options.archive) {
        // The first of the station's archive intervals, for its first camera.
        settings.setBool(Keys::SETTS_ARCHIVE, true);
        settings.setValue(Keys::SETTS_ARCHIVE_RATE, 5);
        settings.setValue(Keys::SETTS_ARCHIVE_RATE_INDEX, 0);
        settings.setValue(Keys::SETTS_ARCHIVE_INDEX, 0);
    }
    settings.setValue(QStringLiteral("Configuration/serviceHost"), options.serviceHost);
    if (options.xmppPort)
        settings.setValue(QStringLiteral("Configuration/xmppPort"), *options.xmppPort);
    if (!options.xmppCa.isEmpty())
        settings.setValue(QStringLiteral("Configuration/xmppCa"), options.xmppCa);
    if (!settings.flush()) {
        *error = QStringLiteral("cannot write %1").arg(options.out);
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("station-settings"));
    QString message;
    bool helpAsked = false;
    const auto options = StationSettingsOptions::parse(QCoreApplication::arguments(), &message, &helpAsked);
    if (!options) {
        if (helpAsked)
            std::printf("%s", qPrintable(message));
        else
            std::fprintf(stderr, "station-settings: error: %s\n", qPrintable(message));
        return helpAsked ? 0 : 2;
    }
    QString error;
    if (!write(*options, &error)) {
        std::fprintf(stderr, "station-settings: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
