// A small tmpfs for tests that fill a disk: mounted at a folder of the test's
// own, in a mount namespace of the process's own, so nothing reaches the
// machine's mounts. Needs root; call it before any thread starts, so that every
// thread sees the same mounts.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace TinyDisk {
struct Outcome {
    // Why the test cannot run here (not root, no mount namespace); empty otherwise.
    QString skip;
    // What went wrong mounting; empty when the disk is there.
    QString error;
};

// `options` as tmpfs takes them, e.g. "size=256k".
inline Outcome mount(const QString& folder, const char* options)
{
    if (::geteuid() != 0)
        return { QStringLiteral("mounting a tmpfs needs root"), {} };
    if (::unshare(CLONE_NEWNS) != 0)
        return { QStringLiteral("no mount namespace (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))),
            {} };
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return { {}, QStringLiteral("cannot make the mounts private: %1").arg(std::strerror(errno)) };
    if (!QDir().mkpath(folder))
        return { {}, QStringLiteral("cannot make %1").arg(folder) };
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options) != 0)
        return { {}, QStringLiteral("cannot mount a tmpfs: %1").arg(std::strerror(errno)) };
    return {};
}
} // namespace TinyDisk
