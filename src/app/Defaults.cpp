/*
 * Builds the table of fallback values for the settings, keyed by the constants in Keys.
 */
#include "app/Defaults.h"

#include "platform/Keys.h"

#include <QStringList>

QVariantMap Defaults::registered()
{
    using namespace Keys;
    // Switches are held as the integers 1 and 0: SETTS_UPNP is 1 here and Diagnose reads it with
    // boolValue. Empty entries still carry a type, so QVariant::isValid() is true for the empty
    // QByteArray under SETTS_DEVICE_MONIKERS.
    return QVariantMap {
        { SETTS_USERNAME, QString() },
        { SETTS_PASSWORD, QString() },
        { SETTS_CAM_NAME, QStringLiteral("My Webcam") },
        { SETTS_FOLDER, QString::fromLatin1(NEW_INSTALL) },
        { SETTS_APP_VERSION, QStringLiteral("2.2") },
        { SETTS_LIVE_LIST, 1 },
        { SETTS_LIVE_THUMB, 1 },
        { SETTS_FIRST_RUN, 1 },
        { SETTS_STAMP, 0 },
        { SETTS_REMOTE_ON, 0 },
        { SETTS_UPNP, 1 },
        { SETTS_TYPE, 53 },
        { SETTS_ARCHIVE_RATE, 5 },
        { SETTS_ARCHIVE_RATE_INDEX, -1 },
        { SETTS_ARCHIVE_INDEX, -1 },
        { SETTS_CATEGORY, -1 },
        { SETTS_HTTP_PORT, 0 },
        { SETTS_STREAM_RATE, 10 },
        { SETTS_STREAM_VIEWERS, 20 },
        { SETTS_DEVICES, QStringList() },
        { SETTS_DEVICE_MONIKERS, QByteArray() },
        { SETTS_DEVICE_STATES, QStringList() },
    };
}
