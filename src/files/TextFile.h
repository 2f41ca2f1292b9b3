#pragma once

#include "files/Status.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// The one text-file layer. Files are Windows-1251. Reading splits at LF or CR LF;
// a CR not followed by LF is dropped; the end of the file ends the last line, so a
// final line end adds no empty line; a Ctrl+Z (1Ah) where a line would begin ends
// the file, also when only dropped CRs stand before it on its line (a line that
// began with it could not be written back). Every written line ends in CR LF. Relative names resolve against
// the working directory at the moment of the call. Each call opens, uses and closes its file.
namespace TextFile {

// The largest file read: far above any real ads file (a million ads take
// about 100 MB), yet a bound on the memory a read may ask for.
inline constexpr qint64 kMaxReadSize = qint64(1) << 30; // 1 GiB

// The whole content of the file at path. Only a plain file is read: a named
// pipe, a device or a socket is refused before anything is read from it, and
// so is a file larger than kMaxReadSize, each with a message that names the
// file and says what it is; a folder fails as it always has, "File access
// denied". Nothing waits: a pipe with no writer is refused at once.
Result<QByteArray> readBytes(const QString &path);
// The same into data, reusing its storage (for reading many files in a row).
Status readInto(const QString &path, QByteArray &data);

inline constexpr char kEndMark = '\x1a';

// What the reading rule left out of a file's bytes. Nothing left out means the
// lines read are the whole file.
struct Skipped
{
    qsizetype loneCrs = 0; // CRs not followed by LF, dropped from their lines
    // Bytes after the Ctrl+Z that ended the file; more Ctrl+Z alone (padding
    // of old DOS files) carry nothing and count as none.
    qsizetype afterEndMark = 0;
    // Lone CRs and no LF at all: lines ended by CR alone (old Mac files), all
    // read as one line.
    bool crLineEnds = false;

    bool any() const { return loneCrs > 0 || afterEndMark > 0; }
    bool operator==(const Skipped &) const = default;
};

// The parts of a message that say in Russian what was left out, for example
// "15 байт после символа конца файла Ctrl+Z (1Ah)"; none when nothing was.
QStringList describe(const Skipped &skipped);
// "1 байт", "2 байта", "5 байт": n with the word's form for it (one, few, many).
QString countOf(qsizetype n, const char16_t *one, const char16_t *few, const char16_t *many);

// Whether bytes written as a line (followed by CR LF) read back as exactly that
// line: no CR or LF in it and no Ctrl+Z at its start.
bool readsBackAsLine(QByteArrayView line);

// Calls onLine(QByteArrayView line) for each line of data by the reading rule,
// and returns what the rule left out. A line holding a lone CR is handed over
// with that CR removed.
template <typename F> Skipped forEachLine(QByteArrayView data, F &&onLine);

QList<QByteArray> splitLines(QByteArrayView data);

// The file's lines, decoded; skipped, when given, learns what was left out.
Result<QStringList> readLines(const QString &path, Skipped *skipped = nullptr);

// Creates the file empty, or empties it (not atomic: used for work files only).
Status createEmpty(const QString &path);

// Appends bytes to an existing file; fails with "File not found" if it is missing.
Status appendToExisting(const QString &path, QByteArrayView bytes);

// Encodes text into out followed by CR LF; false if a character has no byte.
bool appendLine(QByteArray &out, QStringView text);

// --- implementation of the template ---

namespace detail {
QByteArray withoutLoneCr(QByteArrayView line);
qsizetype bytesAfterEndMark(const char *mark, const char *end);
} // namespace detail

template <typename F> Skipped forEachLine(QByteArrayView data, F &&onLine)
{
    Skipped skipped;
    const char *p = data.data();
    const char *end = p + data.size();
    while (p < end) {
        if (*p == kEndMark) {
            skipped.afterEndMark = detail::bytesAfterEndMark(p, end);
            break;
        }
        const char *nl = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl ? nl : end;
        QByteArrayView line(p, lineEnd - p);
        const bool crAtEnd = !line.isEmpty() && line.back() == '\r';
        if (crAtEnd)
            line.chop(1);
        if (line.contains('\r')) {
            const QByteArray kept = detail::withoutLoneCr(line);
            if (kept.startsWith(kEndMark)) {
                const char *mark = p + line.indexOf(kEndMark);
                skipped.loneCrs += mark - p;
                skipped.afterEndMark = detail::bytesAfterEndMark(mark, end);
                break;
            }
            skipped.loneCrs += line.size() - kept.size();
            onLine(QByteArrayView(kept));
        } else {
            onLine(line);
        }
        if (crAtEnd && !nl)
            ++skipped.loneCrs; // the file's last byte, with no LF after it
        p = nl ? nl + 1 : end;
    }
    skipped.crLineEnds = skipped.loneCrs > 0 && !data.contains('\n');
    return skipped;
}

} // namespace TextFile
