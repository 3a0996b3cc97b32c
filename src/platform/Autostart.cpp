/*
 * Manages one desktop entry file whose presence means that the program starts at login. Enabling
 * builds the text from the program and its arguments, each quoted for the Exec line, and replaces
 * the file in one step; disabling deletes it. No state is cached, so each query looks at the disk.
 */
#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// Names both the entry file and its icon.
const QString applicationId = QStringLiteral("org.zelvanor.Zelvanor");

QString configHome()
{
    // A relative value is invalid and is ignored, as the base directory rules say.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}
} // namespace

Autostart::Autostart(QString program, QStringList arguments)
    : program(std::move(program))
    , arguments(std::move(arguments))
{
}

QString Autostart::entryPath()
{
    return configHome() + QStringLiteral("/autostart/") + applicationId + QStringLiteral(".desktop");
}

// Looks at existence alone; the entry's content is not read.
bool Autostart::isEnabled() const
{
    return QFileInfo::exists(entryPath());
}

QString Autostart::quoted(const QString& word)
{
    // Inside double quotes, ", `, $ and \ take a backslash; the escape
    // backslash is itself doubled by the string-value rules of the file.
    QString escaped;
    for (QChar c : word) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        // A single percent sign starts a field code in an Exec line, so 50% is written as "50%%".
        if (c == QLatin1Char('%'))
            escaped += QLatin1Char('%');
        // A backslash comes out as four: two from the escape above and two for the character
        // itself. A dollar sign gets two backslashes and then itself.
        escaped += c == QLatin1Char('\\') ? QStringLiteral("\\\\") : QString(c);
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString Autostart::entryText() const
{
    QStringList exec { quoted(program) };
    for (const QString& argument : arguments)
        exec << quoted(argument);
    // Both values go in through one arg call. Chained calls would replace a %1 that came from a
    // path or an argument.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Zelvanor\n"
                          "Comment=Webcam station\n"
                          "Icon=%1\n"
                          "Exec=%2\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(applicationId, exec.join(QLatin1Char(' ')));
}

bool Autostart::setEnabled(bool enabled, QString* error) const
{
    const QString path = entryPath();
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    if (!enabled) {
        QFile file(path);
        // An entry that is already absent counts as success.
        if (file.exists() && !file.remove())
            return fail(file.errorString());
        return true;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("the folder cannot be created"));
    // Writes to a temporary file that commit renames into place, so a failure leaves the old entry
    // intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    file.write(entryText().toUtf8());
    // Also reports an error from the write above, whose own result is therefore not tested.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
