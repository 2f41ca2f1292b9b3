/*
 * Reads and writes Windows-1251 text files. readInto checks what a path names, opens it
 * non-blocking, checks the opened descriptor again, and reads into a buffer reserved from its
 * size, stopping at kMaxReadSize. readBytes and readLines are built on it; readLines splits with
 * forEachLine and decodes each line. Opens for writing, writes and closes go through SystemCalls
 * so a test can make them fail, while reads call the system directly. describe and countOf put
 * what the reading rule dropped into Russian, with the plural form that fits each count.
 */
#include "files/TextFile.h"

#include "files/Cp1251.h"
#include "files/FileErrors.h"
#include "files/SystemCalls.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

namespace detail {
// Removes every CR. forEachLine has already chopped the CR before the LF, so the CRs left here are
// lone ones.
QByteArray withoutLoneCr(QByteArrayView line)
{
    QByteArray out;
    out.reserve(line.size());
    for (char c : line) {
        if (c != '\r')
            out.append(c);
    }
    return out;
}

// Counts the bytes after the Ctrl+Z at mark, or 0 when all of them are Ctrl+Z. Once any other byte
// appears, the whole rest counts: "\x1a\x1a\x1a" gives 0, "\x1a\x1ax" gives 2.
qsizetype bytesAfterEndMark(const char *mark, const char *end)
{
    for (const char *p = mark + 1; p < end; ++p) {
        if (*p != kEndMark)
            return end - (mark + 1);
    }
    return 0;
}
} // namespace detail

// Picks the Russian plural form. A count ending in 1 but not 11 takes one; ending in 2 to 4 but
// not 12 to 14 takes few; every other count takes many. So 21 gives "21 байт" (one), 22 gives few,
// and 112 gives many because its last two digits are 12.
QString countOf(qsizetype n, const char16_t *one, const char16_t *few, const char16_t *many)
{
    const qsizetype lastTwo = n % 100;
    const qsizetype last = n % 10;
    const char16_t *word = many;
    if (last == 1 && lastTwo != 11)
        word = one;
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = few;
    return QString::number(n) + u' ' + QString::fromUtf16(word);
}

QStringList describe(const Skipped &skipped)
{
    QStringList parts;
    if (skipped.afterEndMark > 0)
        parts << countOf(skipped.afterEndMark, u"байт", u"байта", u"байт") +
                     QStringLiteral(" после символа конца файла Ctrl+Z (1Ah)");
    if (skipped.loneCrs > 0) {
        QString crs = countOf(skipped.loneCrs, u"символ", u"символа", u"символов") +
                      QStringLiteral(" CR (0Dh) без следующего за ним LF");
        // crLineEnds only adds an explanation to the part about lone CRs.
        if (skipped.crLineEnds)
            crs += QStringLiteral(": строки файла разделены одним CR, как в файлах старых Macintosh, "
                                  "и прочитаны как одна строка");
        parts << crs;
    }
    return parts;
}

bool readsBackAsLine(QByteArrayView line)
{
    // A CR would be dropped and an LF would split the line when read back, and a Ctrl+Z at the
    // start would end the file there.
    return !line.contains('\r') && !line.contains('\n') && !line.startsWith(kEndMark);
}

namespace {

struct Fd
{
    // Closes with ::close directly, so this close is never a point where a test can fail it.
    // appendToExisting, which reports close's result, takes the descriptor out first.
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

Result<int> openFile(const QString &path, int flags, mode_t mode = 0666)
{
    // An empty path fails as "not found" before anything is opened.
    if (path.isEmpty())
        return FileErrors::failure(FileErrors::FileNotFound);
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        // Opens for writing are points where a write can fail; reads are not.
        fd = (flags & O_ACCMODE) == O_RDONLY ? ::open(native.constData(), flags | O_CLOEXEC, mode)
                                             : SystemCalls::open(native.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return FileErrors::fromErrno(errno, path);
    return fd;
}

Status tooLarge(const QString &path, qint64 size)
{
    return Status::failure(
        QStringLiteral("Файл «%1» слишком большой (%2): программа читает файлы не больше %3 МБ")
            .arg(path, countOf(size, u"байт", u"байта", u"байт"), QString::number(kMaxReadSize >> 20)),
        std::make_error_code(std::errc::file_too_large));
}

// Refuses to read anything but a plain file of at most kMaxReadSize bytes. A
// folder fails as it always has, with the classic "File access denied".
Status checkReadable(const struct stat &st, const QString &path)
{
    // The checks run in order: folder, then anything else that is not a plain file, then size.
    if (S_ISDIR(st.st_mode))
        return FileErrors::failure(FileErrors::AccessDenied);
    if (!S_ISREG(st.st_mode))
        return FileErrors::notPlainFile(path, st.st_mode);
    if (st.st_size > kMaxReadSize)
        return tooLarge(path, st.st_size);
    return {};
}

Status writeAll(int fd, QByteArrayView bytes, const QString &path)
{
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    // Loops over partial writes and retries on EINTR. Any other error returns with part of the
    // bytes possibly already written.
    while (left > 0) {
        const ssize_t n = SystemCalls::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FileErrors::fromErrno(errno, path);
        }
        p += n;
        left -= n;
    }
    return {};
}

} // namespace

Result<QByteArray> readBytes(const QString &path)
{
    QByteArray data;
    if (Status read = readInto(path, data); !read)
        return read;
    return data;
}

Status readInto(const QString &path, QByteArray &data)
{
    // resize(0) keeps the storage, so reading many files into one buffer does not reallocate each
    // time.
    data.resize(0); // keeps the capacity
    // What the name is, before it is opened: opening a device may do more
    // than reading would. A failure here is left to the open to report.
    struct stat st
    {
    };
    // stat follows symbolic links. When it fails, for a missing file for example, the open that
    // follows reports the error.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (Status readable = checkReadable(st, path); !readable)
            return readable;
    }
    // Non-blocking, so that a named pipe put there meanwhile cannot keep the
    // open waiting for a writer. A plain file reads the same either way.
    auto opened = openFile(path, O_RDONLY | O_NONBLOCK);
    if (!opened)
        return opened.status();
    Fd file{opened.value()};

    // What was opened, which the name may no longer be.
    if (::fstat(file.fd, &st) != 0)
        return FileErrors::fromErrno(errno, path);
    if (Status readable = checkReadable(st, path); !readable)
        return readable;

    // Reserving the reported size lets the whole file be read straight into data.
    if (st.st_size > 0)
        data.reserve(qsizetype(st.st_size));
    // A 64 KiB buffer on the stack, used once data's reserved room runs out, as with a file that
    // has grown since fstat.
    char chunk[1 << 16];
    for (;;) {
        // Read straight into the reserved buffer while it has room.
        const qsizetype room = data.capacity() - data.size();
        char *dst = room > 0 ? data.data() + data.size() : chunk;
        const size_t want = room > 0 ? size_t(room) : sizeof chunk;
        const ssize_t n = ::read(file.fd, dst, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FileErrors::fromErrno(errno, path);
        }
        if (n == 0)
            break;
        // With room, the bytes already sit in data's storage, so only its size is extended.
        // Otherwise they are copied in from chunk.
        if (room > 0)
            data.resize(data.size() + n);
        else
            data.append(chunk, n);
        // A file that grows while it is read is bounded all the same.
        if (data.size() > kMaxReadSize) {
            // Checked after every read, so a file that keeps growing cannot push memory past the
            // bound. data is emptied to release what was read.
            const qint64 size = data.size();
            data = QByteArray();
            return tooLarge(path, size);
        }
    }
    return {};
}

QList<QByteArray> splitLines(QByteArrayView data)
{
    QList<QByteArray> lines;
    forEachLine(data, [&](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

Result<QStringList> readLines(const QString &path, Skipped *skipped)
{
    auto bytes = readBytes(path);
    if (!bytes)
        return bytes.status();
    QStringList lines;
    const Skipped left =
        forEachLine(bytes.value(), [&](QByteArrayView line) { lines.append(Cp1251::decode(line)); });
    if (skipped)
        *skipped = left;
    return lines;
}

Status createEmpty(const QString &path)
{
    auto opened = openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!opened)
        return opened.status();
    // Closes through SystemCalls so a test can fail it; a failing close is reported as the
    // operation's error.
    if (SystemCalls::close(opened.value()) != 0)
        return FileErrors::fromErrno(errno, path);
    return {};
}

Status appendToExisting(const QString &path, QByteArrayView bytes)
{
    auto opened = openFile(path, O_WRONLY | O_APPEND);
    if (!opened)
        return opened.status();
    Fd file{opened.value()};
    Status written = writeAll(file.fd, bytes, path);
    const int fd = file.fd;
    // The descriptor is taken out of Fd so that it is closed exactly once, and the result of that
    // close is seen here.
    file.fd = -1;
    // A close failure is reported only when the write succeeded, so a write error takes
    // precedence.
    if (SystemCalls::close(fd) != 0 && written)
        return FileErrors::fromErrno(errno, path);
    return written;
}

bool appendLine(QByteArray &out, QStringView text)
{
    if (!Cp1251::encodeAppend(text, out))
        return false;
    // CR LF is appended only once the text has encoded.
    out.append("\r\n", 2);
    return true;
}

} // namespace TextFile
