/*
 * Caches RateCardFile::read's answer and reads the file again only when a stat-based stamp of the
 * path differs from the stamp taken at the last read. The stamp is compared whole, so a change in
 * any field, including the absolute path after the working folder changes, forces a new read.
 */
#include "pricing/RateCardWatch.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

RateCardWatch::RateCardWatch(QString path) : m_path(std::move(path)) {}

RateCardWatch::Stamp RateCardWatch::stampNow() const
{
    Stamp stamp;
    stamp.absolutePath = QFileInfo(m_path).absoluteFilePath();
    struct stat st
    {
    };
    // A failed stat leaves exists false and the other fields zero, so a missing file has a stamp
    // too, and its reappearance changes that stamp.
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // The times are kept in nanoseconds so that edits within the same second still change the
    // stamp.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return stamp;
}

const Result<std::optional<RateCard>> &RateCardWatch::current()
{
    Stamp now = stampNow();
    // With no stamp yet, the first call always reads. A failed read is also cached until the stamp
    // changes.
    if (m_stamp && *m_stamp == now)
        return m_card;
    m_card = RateCardFile::read(m_path);
    // Stamped as it was before the reading: a change during it is seen next time.
    m_stamp = std::move(now);
    return m_card;
}
