/*
 * Loads and saves the ads file through TextFile and AtomicFile, and remembers in m_known the files
 * this object loaded whole or wrote. save backs up an existing file that is not in that set to its
 * .bak before replacing it. The file is then remembered, so later saves skip the backup. Paths are
 * compared by identity, so different spellings of one existing file match.
 */
#include "data/AdsFile.h"

#include "files/AtomicFile.h"
#include "files/FileErrors.h"
#include "files/TextFile.h"

#include <QFileInfo>

QString AdsFile::identity(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // A path with no file yet has no canonical form, so it is known by its absolute path.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

Result<AdList> AdsFile::load(const QString &path, QString *notice)
{
    auto bytes = TextFile::readBytes(path);
    if (!bytes)
        return bytes.status();
    AdList::Ignored ignored;
    AdList list = AdList::fromFileBytes(std::move(bytes.value()), &ignored);
    // A file read only in part is left out, so the next save backs it up first.
    if (!ignored.any())
        m_known.insert(identity(path));
    if (notice)
        *notice = ignored.any() ? ignoredNotice(path, ignored, list.count()) : QString();
    return list;
}

QString AdsFile::ignoredNotice(const QString &path, const AdList::Ignored &ignored, int adsLoaded)
{
    QStringList parts = TextFile::describe(ignored.text);
    if (ignored.afterThirdBar > 0)
        parts << TextFile::countOf(ignored.afterThirdBar, u"байт", u"байта", u"байт") +
                     QStringLiteral(" после третьего «|» в ") +
                     TextFile::countOf(ignored.linesWithMore, u"строке", u"строках", u"строках");
    return QStringLiteral("Файл объявлений «%1» прочитан не целиком. Не прочитано: %2. Загружено объявлений: "
                          "%3. Перед первой записью в этот файл его прежнее содержимое будет сохранено "
                          "в «%4».")
        .arg(path, parts.join(QStringLiteral("; ")), QString::number(adsLoaded), backupPathFor(path));
}

Status AdsFile::save(const QString &path, const AdList &list)
{
    const QString id = path.isEmpty() ? QString() : identity(path);
    const bool known = m_known.contains(id);
    // An empty path, or one that is not an existing regular file, needs no backup. A failure to
    // read the old file or write the backup stops the save before the file is touched.
    if (!path.isEmpty() && !known && QFileInfo(path).isFile()) {
        auto old = TextFile::readBytes(path);
        if (!old)
            return old.status();
        if (Status kept = AtomicFile::write(backupPathFor(path), old.value()); !kept)
            return kept;
    }
    const Status written = writeFile(path, list);
    if (!written)
        return written;
    // Identity is taken again after the write, when the file exists and has a canonical path.
    m_known.insert(identity(path));
    return {};
}

Status AdsFile::writeFile(const QString &path, const AdList &list)
{
    // Streamed through one small buffer: a million ads need no second copy.
    constexpr qsizetype kChunk = 1 << 20;
    QByteArray chunk;
    // Extra room for the line that carries the chunk past kChunk; a longer line makes the buffer
    // grow.
    chunk.reserve(kChunk + 4096);
    int next = 0;
    // Each call refills chunk from where the last one stopped. Once every ad is written, the view
    // is empty.
    return AtomicFile::write(path, [&] {
        chunk.resize(0);
        next = list.appendFileLines(next, chunk, kChunk);
        return QByteArrayView(chunk);
    });
}
