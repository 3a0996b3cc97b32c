// Start at login: the XDG autostart entry of this program, written or removed
// in $XDG_CONFIG_HOME/autostart (else ~/.config/autostart). Main thread.
#pragma once

#include <QString>
#include <QStringList>

class Autostart {
public:
    // `program` and `arguments` form the entry's Exec line.
    explicit Autostart(QString program, QStringList arguments = {});

    static QString entryPath();
    bool isEnabled() const;
    // Writes or removes the entry; false (with `error` set) when that failed.
    bool setEnabled(bool enabled, QString* error = nullptr) const;
    // The entry's text; the Exec line quotes every word as a desktop entry must.
    QString entryText() const;

private:
    QString program;
    QStringList arguments;

    static QString quoted(const QString& word);
};
