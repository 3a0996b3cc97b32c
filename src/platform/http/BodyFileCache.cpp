/*
 * Keeps one repeated large body in a memory file: when fileFor gets the same buffer three times,
 * the first call remembers it, the second makes the file and the third returns that file again,
 * while any other large body starts over.
 */
#include "platform/http/BodyFileCache.h"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Below this, copying costs less than a second system call.
constexpr int minimumFileBytes = 8 * 1024;

int memoryFileWith(const QByteArray& bytes)
{
    const int descriptor = ::memfd_create("zelvanor-answer", MFD_CLOEXEC);
    if (descriptor < 0)
        return -1;
    qint64 written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from where the last one
        // stopped.
        const ssize_t done = ::write(
            descriptor, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            ::close(descriptor);
            return -1;
        }
        written += done;
    }
    // The file offset is now at the end, so a reader has to give its own.
    return descriptor;
}
} // namespace

BodyFile::BodyFile(int fileDescriptor, qint64 fileSize)
    : descriptor(fileDescriptor)
    , size(fileSize)
{
}

BodyFile::~BodyFile()
{
    ::close(descriptor);
}

std::shared_ptr<const BodyFile> BodyFileCache::fileFor(const QByteArray& body)
{
    if (unsupported || body.size() < minimumFileBytes)
        return nullptr;
    // Address and size stand in for the bytes, so equal bytes in another buffer count as new.
    if (body.constData() != lastBody.constData() || body.size() != lastBody.size()) {
        lastBody = body;
        lastFile.reset();
        return nullptr;
    }
    if (!lastFile) {
        const int descriptor = memoryFileWith(body);
        if (descriptor < 0) {
            // Without memory files (an old kernel, a sandbox) answers are copied as before.
            unsupported = errno == ENOSYS || errno == EPERM || errno == EINVAL;
            return nullptr;
        }
        lastFile = std::make_shared<const BodyFile>(descriptor, body.size());
    }
    return lastFile;
}
