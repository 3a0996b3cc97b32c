// The last large answer body served again, kept as a memory file, so that
// answers with those same bytes (the current frame to every viewer) leave by
// sendfile() without being copied into each socket. A body is taken only when
// it comes a second time: one served once is cheaper to copy.
// Main thread; owned by HttpServer.
#pragma once

#include <QByteArray>

#include <memory>

struct BodyFile {
    BodyFile(int descriptor, qint64 size);
    ~BodyFile();
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    const int descriptor;
    const qint64 size;
};

class BodyFileCache {
public:
    // The file holding exactly `body`, or null (small, first seen, or no
    // memory file could be made). Holding the file keeps it valid.
    std::shared_ptr<const BodyFile> fileFor(const QByteArray& body);

private:
    // Held, so its buffer cannot be freed and reused by other bytes: the same
    // address means the same bytes.
    QByteArray lastBody;
    std::shared_ptr<const BodyFile> lastFile;
    // The system has no memory files for us: copy from then on.
    bool unsupported = false;
};
