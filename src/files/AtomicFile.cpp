#include "files/AtomicFile.h"

#include "files/FileErrors.h"
#include "files/SystemCalls.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Writes chunks one after another, honouring an injected failure counted over
// all of them.
class Writer
{
public:
    explicit Writer(int fd) : m_fd(fd), m_injected(SystemCalls::takeAtomicWriteFailure()) {}

    // Returns 0 or an errno value.
    int write(QByteArrayView bytes)
    {
        const char *p = bytes.data();
        qint64 left = bytes.size();
        while (left > 0) {
            qint64 chunk = left;
            if (m_injected.armed) {
                if (m_written >= m_injected.afterBytes)
                    return m_injected.errnoValue;
                chunk = std::min(chunk, m_injected.afterBytes - m_written);
            }
            const ssize_t n = SystemCalls::write(m_fd, p, size_t(chunk));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            p += n;
            left -= n;
            m_written += n;
        }
        return 0;
    }

    // The injected failure of a write that reached its point exactly at the end.
    int finish() const
    {
        return m_injected.armed && m_written >= m_injected.afterBytes ? m_injected.errnoValue : 0;
    }

private:
    int m_fd;
    SystemCalls::ByteFailure m_injected;
    qint64 m_written = 0;
};

// Gives the temporary file the owner and group of the file it replaces, as far
// as this process may: root keeps both (else a save as root would hand another
// user's file to root), another user at least the group when a member of it.
// Best effort: a file system that keeps no owners, or an owner this system
// cannot name (an unmapped user in a container), must not stop a save.
void keepOwner(int fd, uid_t owner, gid_t group)
{
    if (::fchown(fd, owner, group) != 0 && ::fchown(fd, uid_t(-1), group) != 0) {
        // Neither could be kept; the file becomes this process's, as any new file.
    }
}

enum class Commit
{
    Replace,      // rename over whatever is there
    OnlyIfAbsent, // never touch an existing name
};

Status writeThroughTemporary(const QString &path, const ChunkSource &nextChunk, Commit commit)
{
    if (path.isEmpty())
        return FileErrors::failure(FileErrors::FileNotFound);

    // Write through a symbolic link to the file it names, keeping the link.
    const QFileInfo info(commit == Commit::Replace ? writtenPath(path) : QFileInfo(path).absoluteFilePath());
    const QString target = info.absoluteFilePath();
    if (!QFileInfo(info.absolutePath()).isDir())
        return FileErrors::failure(FileErrors::InvalidFilename);

    const QByteArray nativeTarget = QFile::encodeName(target);
    mode_t mode = 0666 & ~currentUmask();
    bool replacing = false;
    struct stat st
    {
    };
    if (commit == Commit::OnlyIfAbsent) {
        // Any entry of that name counts, a dangling symbolic link too.
        if (::lstat(nativeTarget.constData(), &st) == 0)
            return FileErrors::fromErrno(EEXIST, target);
    } else if (::stat(nativeTarget.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || (st.st_mode & 0222) == 0)
            return FileErrors::failure(FileErrors::AccessDenied);
        // Renaming over a pipe or a device would put a plain file in its place.
        if (!S_ISREG(st.st_mode))
            return FileErrors::notPlainFile(path, st.st_mode);
        mode = st.st_mode & 07777;
        replacing = true;
    }

    QByteArray tempName =
        QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName()) + ".XXXXXX";
    const int fd = SystemCalls::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        return FileErrors::fromErrno(errno, target);

    auto discard = [&](int err) {
        ::close(fd);
        ::unlink(tempName.constData());
        return FileErrors::fromErrno(err, target);
    };

    // The owner first: changing it may clear set-user-ID and set-group-ID bits.
    if (replacing)
        keepOwner(fd, st.st_uid, st.st_gid);
    if (SystemCalls::fchmod(fd, mode) != 0)
        return discard(errno);
    Writer writer(fd);
    for (QByteArrayView chunk = nextChunk(); !chunk.isEmpty(); chunk = nextChunk()) {
        if (const int err = writer.write(chunk))
            return discard(err);
    }
    if (const int err = writer.finish())
        return discard(err);
    if (SystemCalls::fsync(fd) != 0)
        return discard(errno);
    if (SystemCalls::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return FileErrors::fromErrno(err, target);
    }
    int renamed = 0;
    if (commit == Commit::Replace) {
        renamed = SystemCalls::rename(tempName.constData(), nativeTarget.constData());
    } else {
        renamed = SystemCalls::renameNoReplace(tempName.constData(), nativeTarget.constData());
        // File systems without that flag still refuse a hard link to a taken name.
        if (renamed != 0 && errno == EINVAL) {
            renamed = SystemCalls::link(tempName.constData(), nativeTarget.constData());
            if (renamed == 0)
                ::unlink(tempName.constData());
        }
    }
    if (renamed != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return FileErrors::fromErrno(err, target);
    }

    // Make the rename itself durable; a failure here loses nothing.
    const int dirFd =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

ChunkSource once(QByteArrayView bytes)
{
    return [bytes, given = false]() mutable {
        if (given)
            return QByteArrayView();
        given = true;
        return bytes;
    };
}

} // namespace

QString writtenPath(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

bool isRandomNamePart(QStringView text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
           });
}

bool isTemporaryName(const QString &fileName, const QString &targetName)
{
    // The name mkostemp makes from the template in writeThroughTemporary.
    const qsizetype prefix = targetName.size() + 2;
    return !targetName.isEmpty() && fileName.startsWith(u'.') && fileName.size() > prefix &&
           QStringView(fileName).mid(1, targetName.size()) == targetName && fileName[prefix - 1] == u'.' &&
           isRandomNamePart(QStringView(fileName).mid(prefix));
}

void injectWriteFailureForTests(qint64 afterBytes, int errnoValue)
{
    SystemCalls::failNextAtomicWriteForTests(afterBytes, errnoValue);
}

Status write(const QString &path, QByteArrayView bytes)
{
    return write(path, once(bytes));
}

Status write(const QString &path, const ChunkSource &nextChunk)
{
    return writeThroughTemporary(path, nextChunk, Commit::Replace);
}

Status create(const QString &path, QByteArrayView bytes)
{
    return writeThroughTemporary(path, once(bytes), Commit::OnlyIfAbsent);
}

} // namespace AtomicFile
