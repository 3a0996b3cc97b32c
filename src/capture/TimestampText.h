// The date and time text the stamps draw. The main controller's clock writes
// it on the main thread; renderers on any thread read a copy. Owned by MainController.
#pragma once

#include <QString>

#include <mutex>

class TimestampText {
public:
    void set(QString text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        current.swap(text);
    }
    QString get() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return current;
    }

private:
    mutable std::mutex mutex;
    QString current;
};
