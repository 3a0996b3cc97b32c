// Keeps the desktop from suspending while held. Main thread.
#pragma once

#include <QString>

class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // Holding again while held (or while asking) changes nothing.
    virtual void hold(const QString& reason) = 0;
    virtual void release() = 0;
};
