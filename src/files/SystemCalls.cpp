/*
 * Wraps each file-system call a write makes so that a test can arm one global Seam. While it is
 * armed, every wrapped call is recorded in order, and the call whose number equals failAt fails
 * with the chosen errno without being made. Descriptors from open and mkostemp are mapped to their
 * paths, so calls on a descriptor record their file. write can also stop after a total byte count,
 * as a full disk would.
 */
#include "files/SystemCalls.h"

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace SystemCalls {

namespace {

struct Seam
{
    bool counting = false;
    // The number of the call to fail, counted from zero since arming. At -1 the count never
    // matches, so nothing fails.
    int failAt = -1;
    qint64 bytesLeft = -1; // no limit
    int errnoValue = 0;
    QList<Call> calls;
    QHash<int, QByteArray> openFiles; // descriptor to path, while counting
    // Armed by failNextAtomicWriteForTests and taken by takeAtomicWriteFailure; no wrapper here
    // reads it.
    ByteFailure atomicWrite;
};
Seam g_seam;

// Counts the call; true when it is the one to fail (errno is then set).
bool failsOn(const char *name, const QByteArray &path)
{
    // The check comes before the append, so call number n is the nth recorded from zero. The
    // failing call is recorded too.
    const bool failing = g_seam.calls.size() == g_seam.failAt;
    g_seam.calls.append({name, path});
    if (failing)
        errno = g_seam.errnoValue;
    return failing;
}

bool fails(const char *name, const char *path)
{
    return g_seam.counting && failsOn(name, QByteArray(path));
}

bool fails(const char *name, int fd)
{
    // A descriptor opened before counting began has no entry and records an empty path.
    return g_seam.counting && failsOn(name, g_seam.openFiles.value(fd));
}

int opened(int fd, const char *path)
{
    // Only successful opens made while counting are mapped.
    if (g_seam.counting && fd >= 0)
        g_seam.openFiles.insert(fd, path);
    return fd;
}

} // namespace

int open(const char *path, int flags, mode_t mode)
{
    if (fails("open", path))
        return -1;
    return opened(::open(path, flags, mode), path);
}

int mkostemp(char *pathTemplate, int flags)
{
    if (fails("mkostemp", pathTemplate))
        return -1;
    // The check records the template as it was passed in; the map gets the name that mkostemp
    // wrote into it.
    return opened(::mkostemp(pathTemplate, flags), pathTemplate);
}

char *mkdtemp(char *pathTemplate)
{
    return fails("mkdtemp", pathTemplate) ? nullptr : ::mkdtemp(pathTemplate);
}

int mkdir(const char *path, mode_t mode)
{
    return fails("mkdir", path) ? -1 : ::mkdir(path, mode);
}

ssize_t write(int fd, const void *bytes, size_t count)
{
    if (fails("write", fd))
        return -1;
    if (!g_seam.counting)
        return ::write(fd, bytes, count);
    // Once the cap is spent, the write fails without reaching the system.
    if (g_seam.bytesLeft == 0) {
        errno = g_seam.errnoValue;
        return -1;
    }
    if (g_seam.bytesLeft > 0)
        count = size_t(std::min(qint64(count), g_seam.bytesLeft));
    const ssize_t written = ::write(fd, bytes, count);
    if (written > 0) {
        // The byte count goes on the record that failsOn just appended for this write.
        g_seam.calls.back().bytes = written;
        if (g_seam.bytesLeft > 0)
            g_seam.bytesLeft -= written;
    }
    return written;
}

int fchmod(int fd, mode_t mode)
{
    return fails("fchmod", fd) ? -1 : ::fchmod(fd, mode);
}

int fsync(int fd)
{
    return fails("fsync", fd) ? -1 : ::fsync(fd);
}

int close(int fd)
{
    // The descriptor is unmapped and closed even when the failure is injected, as close(2)
    // releases it anyway.
    const bool failing = fails("close", fd);
    g_seam.openFiles.remove(fd);
    const int closed = ::close(fd);
    if (failing) {
        errno = g_seam.errnoValue;
        return -1;
    }
    return closed;
}

int rename(const char *from, const char *to)
{
    return fails("rename", from) ? -1 : ::rename(from, to);
}

int renameNoReplace(const char *from, const char *to)
{
    if (fails("renameat2", from))
        return -1;
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int link(const char *from, const char *to)
{
    return fails("link", from) ? -1 : ::link(from, to);
}

void failCallForTests(int nth, int errnoValue)
{
    g_seam.counting = true;
    g_seam.failAt = nth;
    g_seam.bytesLeft = -1;
    g_seam.errnoValue = errnoValue;
    // Arming drops earlier records and the descriptor map, so counting restarts at zero.
    g_seam.calls.clear();
    g_seam.openFiles.clear();
}

void failWritesAfterBytesForTests(qint64 bytes, int errnoValue)
{
    // failAt -1 only counts. The cap is set afterwards because failCallForTests resets it.
    failCallForTests(-1, errnoValue);
    g_seam.bytesLeft = bytes;
}

QList<Call> callsForTests()
{
    return g_seam.calls;
}

void stopForTests()
{
    // The records are kept, so callsForTests still returns them after stopping.
    g_seam.counting = false;
    g_seam.failAt = -1;
    g_seam.bytesLeft = -1;
    g_seam.openFiles.clear();
}

void failNextAtomicWriteForTests(qint64 afterBytes, int errnoValue)
{
    g_seam.atomicWrite = {true, afterBytes, errnoValue};
}

ByteFailure takeAtomicWriteFailure()
{
    // Hands over the armed failure and disarms it at once, so it applies to one rewrite only.
    return std::exchange(g_seam.atomicWrite, ByteFailure());
}

} // namespace SystemCalls
