// Keeps connections that were let go while code of theirs may still be on the
// stack (a handler that runs a nested event loop, a socket's signal being
// emitted) until the outermost entry into the server has returned; then frees
// them from the event loop, outside every such frame. Main thread; owned by
// its HttpServer.
#pragma once

#include <QObject>

#include <memory>
#include <vector>

class HttpReaper {
public:
    // Marks code of the server's on the stack for as long as it lives.
    class Entry {
    public:
        explicit Entry(HttpReaper& reaper);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        HttpReaper& reaper;
    };

    // `context` carries the deferred freeing; it must outlive the reaper.
    explicit HttpReaper(QObject* context);
    ~HttpReaper();

    void release(std::shared_ptr<void> object);
    bool inside() const { return depth > 0; }

private:
    QObject* context;
    int depth = 0;
    bool scheduled = false;
    std::vector<std::shared_ptr<void>> released;

    void schedule();
    void freeReleased();
};
