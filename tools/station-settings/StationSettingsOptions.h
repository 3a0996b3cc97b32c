// The command line of zelvanor-station-settings: what the settings file is to
// hold. Pure parsing, no file is touched.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct StationSettingsOptions {
    QString out;
    QString serviceHost;
    QString user;
    QString password;
    QString userId;
    QString folder;
    QString cameraId;
    bool testCamera = false;
    bool archive = false;
    std::optional<int> xmppPort;
    QString xmppCa; // absolute when given

    // Null with `message` set to the help (`helpAsked`) or to what is wrong.
    static std::optional<StationSettingsOptions> parse(
        const QStringList& arguments, QString* message, bool* helpAsked);
};
