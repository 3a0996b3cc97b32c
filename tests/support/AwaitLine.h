// Follows what a child process reports a line at a time, for tests that run
// part of themselves in a helper process. Main thread.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// Reads the child's lines until one starts with `start` and returns it; every
// line read is added to `seen` when given. Empty when the child ends or
// `timeoutMs` passes first.
inline QString awaitLine(QProcess& child, const QString& start, int timeoutMs, QStringList* seen = nullptr)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        while (child.canReadLine()) {
            const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
            if (seen)
                *seen << line;
            if (line.startsWith(start))
                return line;
        }
        if (!child.waitForReadyRead(200) && child.state() == QProcess::NotRunning)
            break;
    }
    return {};
}
