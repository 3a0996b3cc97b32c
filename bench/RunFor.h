// Runs the event loop for `ms`, so whatever the benchmark talks to (a child's
// output, a pipeline's messages) is read meanwhile.
#pragma once

#include <QEventLoop>
#include <QTimer>

inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
