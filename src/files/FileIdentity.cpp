/*
 * Identifies files by device and inode so two paths can be compared. FileIdentity::of stats a
 * path, following links; checkAppendable opens it for appending to prove it can be written before
 * reporting the identity; isSameFile compares identities when both paths exist, else cleaned
 * absolute paths.
 */
#include "files/FileIdentity.h"

#include "files/FileErrors.h"
#include "files/SystemCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileIdentity fromStat(const struct stat &st)
{
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), S_ISREG(st.st_mode)};
}

} // namespace

std::optional<FileIdentity> FileIdentity::of(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

Result<FileIdentity> FileIdentity::checkAppendable(const QString &path)
{
    if (path.isEmpty())
        return FileErrors::failure(FileErrors::FileNotFound);
    int fd;
    // A signal that interrupts the open is retried rather than reported.
    do {
        // Non-blocking, so that a pipe with no reader cannot hang the caller.
        fd = SystemCalls::open(QFile::encodeName(path).constData(),
                               O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return FileErrors::fromErrno(errno, path);
    struct stat st
    {
    };
    const bool known = ::fstat(fd, &st) == 0;
    // Saved before close, which may overwrite errno.
    const int statErrno = errno;
    ::close(fd);
    if (!known)
        return FileErrors::fromErrno(statErrno, path);
    return fromStat(st);
}

bool isSameFile(const QString &a, const QString &b)
{
    // An empty name never matches, not even another empty one.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const std::optional<FileIdentity> first = FileIdentity::of(a);
    const std::optional<FileIdentity> second = FileIdentity::of(b);
    if (first && second)
        return first->sameFileAs(*second);
    // Reached when either file cannot be stat'ed, e.g. a missing file, so a/../b.txt and b.txt
    // still compare equal.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
