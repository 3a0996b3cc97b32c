// Looks for a text in every file under a directory (settings, logs), for the
// tests that make sure a secret is written nowhere in clear.
#pragma once

#include <QDirIterator>
#include <QFile>
#include <QStringList>

// The files under `directory` whose bytes contain `needle`.
inline QStringList filesContaining(const QString& directory, const QByteArray& needle)
{
    QStringList found;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << file.fileName();
    }
    return found;
}
