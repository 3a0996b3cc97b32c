// The command message shared by the XMPP and HTTP channels: "|"-separated
// command word, camera id and argument, and the texts inside it. Pure
// functions; any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

enum class CommandWord { StartBroadcasting, StopBroadcasting, Quit, ChangeCamera, ChangeSettings };

// The settings list of "changesettings": name;liveList;liveThumb;secure.
struct CameraSettings {
    QString name;
    bool liveList = false;
    bool liveThumb = false;
    bool secure = false;
};

struct CommandMessage {
    // Split at every "|", empty fields kept.
    QStringList fields;
    // The words that occur anywhere in the text, in the fixed order of acting.
    std::vector<CommandWord> words;

    static CommandMessage parse(const QString& text);

    std::optional<QString> cameraId() const { return field(1); }
    std::optional<QString> argument() const { return field(2); }

    static QString wordText(CommandWord word);

private:
    std::optional<QString> field(int index) const
    {
        return index < fields.size() ? std::optional<QString>(fields.at(index)) : std::nullopt;
    }
};

// True when, after leading white space, an optional sign and leading zeros,
// the first character is Y, y, T, t or a digit 1 to 9.
bool boolFromText(const QString& text);

// The decimal integer at the start (leading white space and a sign allowed,
// the rest ignored, saturated at the int range); 0 when there is none.
int intFromText(const QString& text);

// Nothing when the list has fewer than four items.
std::optional<CameraSettings> parseSettingsList(const QString& text);
