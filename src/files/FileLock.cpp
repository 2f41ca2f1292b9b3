#include "files/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[512];
    for (off_t at = 0; bytes.size() < 4096;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
        at += n;
    }
    return bytes;
}

bool sameFile(int fd, const QByteArray &path)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

QString FileLock::lockPathFor(const QString &path)
{
    QFileInfo info(path);
    // Through a link to the file it names, where the program writes; but a
    // link to a device or a pipe (which the program never writes) keeps the
    // lock beside the link, never in /dev.
    const QString canonical = info.canonicalFilePath();
    struct stat st
    {
    };
    if (!canonical.isEmpty() && (::stat(QFile::encodeName(canonical).constData(), &st) != 0 ||
                                 S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        info = QFileInfo(canonical);
    return info.absolutePath() + u"/."_s + info.fileName() + u".lock"_s;
}

QString FileLock::thisHost()
{
    return QSysInfo::machineHostName();
}

QByteArray FileLock::format(const Holder &holder)
{
    return "pid " + QByteArray::number(holder.pid) + "\nhost " + holder.host.toUtf8() + "\nsince " +
           holder.since.toString(Qt::ISODate).toUtf8() + "\n";
}

FileLock::Holder FileLock::parse(const QByteArray &content)
{
    Holder holder;
    for (const QByteArray &line : content.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            continue;
        const QByteArray key = line.left(space);
        const QByteArray value = line.mid(space + 1).trimmed();
        if (key == "pid") {
            bool ok = false;
            const qint64 pid = value.toLongLong(&ok);
            holder.pid = ok && pid > 0 ? pid : 0;
        } else if (key == "host") {
            holder.host = QString::fromUtf8(value).left(255);
        } else if (key == "since") {
            holder.since = QDateTime::fromString(QString::fromUtf8(value), Qt::ISODate);
        }
    }
    return holder;
}

FileLock::State FileLock::take(const QString &path)
{
    release();
    m_holder = {};
    if (path.isEmpty())
        return m_state = State::None;
    m_lockPath = lockPathFor(path);
    const QByteArray native = QFile::encodeName(m_lockPath);
    // A lock file that an instance releasing its lock removes between our
    // open and our flock is no lock at all: try again on the new one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0)
            return m_state = State::None;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err == EWOULDBLOCK) {
                m_holder = parse(readAll(fd));
                if (m_holder.pid == 0) {
                    // Taken a moment ago and not written yet.
                    ::usleep(100 * 1000);
                    m_holder = parse(readAll(fd));
                }
            }
            ::close(fd);
            return m_state = err == EWOULDBLOCK ? State::HeldElsewhere : State::None;
        }
        if (!sameFile(fd, native)) {
            ::close(fd);
            continue;
        }
        m_holder = {qint64(::getpid()), thisHost(), QDateTime::currentDateTime()};
        const QByteArray content = format(m_holder);
        // The content only names us to the operator of another instance; the
        // flock is what locks, so a failed write here changes nothing.
        if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, content.constData(), size_t(content.size()), 0) > 0)
            ::fsync(fd);
        m_fd = fd;
        return m_state = State::Taken;
    }
    return m_state = State::None;
}

bool FileLock::othersHoldLocksIn(const QString &folder) const
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({u".*.lock"_s}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString lockPath = dir.filePath(name);
        if (m_state == State::Taken && QFileInfo(lockPath) == QFileInfo(m_lockPath))
            continue;
        const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        if (held)
            return true;
    }
    return false;
}

void FileLock::release()
{
    if (m_fd >= 0) {
        // Removed while still locked, so no one can take over a file about
        // to vanish (take() checks the name still leads to what it locked).
        ::unlink(QFile::encodeName(m_lockPath).constData());
        ::close(m_fd);
        m_fd = -1;
    }
    m_state = State::None;
}
