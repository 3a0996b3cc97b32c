// The current date-and-time text drawn on stamped frames. The controller's
// clock replaces it on the main thread; stamp paths read it on any thread.
// Owned by the controller; the frame grabber holds a reference.
#pragma once

#include <QString>

#include <mutex>
#include <optional>

class TimestampText {
public:
    void set(const QString& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = text;
    }
    // None until the clock has run once.
    std::optional<QString> get() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return current;
    }

private:
    mutable std::mutex mutex;
    std::optional<QString> current;
};
