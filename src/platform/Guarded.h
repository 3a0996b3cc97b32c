// A value that one thread replaces while others read copies of it, behind its
// own lock. Only a swap and a copy happen under the lock: the value replaced
// is released after the lock is dropped.
#pragma once

#include <mutex>
#include <utility>

template <typename T> class Guarded {
public:
    void set(T value)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::swap(current, value);
        }
    }
    T get() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return current;
    }

private:
    mutable std::mutex mutex;
    T current {};
};
