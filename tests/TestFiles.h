#pragma once

// Small helpers the tests use to lay down and read back files byte for byte.

#include "files/Cp1251.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace TestFiles {

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Test text in Windows-1251; the text must be representable.
inline QByteArray cp1251(const QString &text)
{
    const auto bytes = Cp1251::encode(text);
    Q_ASSERT(bytes);
    return bytes.value_or(QByteArray());
}

// An ads file as the program writes it: each "Runs|Text|Rubric|" line ended by
// CR LF.
inline QByteArray adsFileBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += cp1251(line) + "\r\n";
    return bytes;
}

// Random bytes, every value possible, with the bytes of special drawn besides
// about one time in specialOneIn, so that they turn up at every place.
inline QByteArray randomBytes(QRandomGenerator &random, int maxLength, int specialOneIn,
                              QByteArrayView special)
{
    QByteArray bytes;
    const int length = random.bounded(maxLength + 1);
    for (int i = 0; i < length; ++i)
        bytes += random.bounded(specialOneIn) == 0 ? special[random.bounded(int(special.size()))]
                                                   : char(random.bounded(256));
    return bytes;
}

inline bool writeCp1251(const QString &path, const QString &text)
{
    return write(path, cp1251(text));
}

// Every entry of the folder: a file with its bytes, anything else (a folder,
// a pipe) as "<not a file>". Two snapshots compare equal when nothing was
// touched.
inline QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    const QDir dir(folder);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        entries.insert(entry.fileName(),
                       entry.isFile() ? read(entry.filePath()) : QByteArray("<not a file>"));
    return entries;
}

// Every entry of the folder as it stands, opening nothing but plain files: a
// plain file by its bytes (by its size and time of last change when larger
// than a mebibyte), a symbolic link by where it leads, anything else by its
// kind. Unlike snapshot(), safe beside named pipes and links to devices.
inline QMap<QString, QByteArray> listing(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = dir.filePath(name);
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            entries.insert(name, "<gone>");
        else if (S_ISLNK(st.st_mode))
            entries.insert(name, "<link to " + QFile::encodeName(QFile::symLinkTarget(path)) + '>');
        else if (S_ISREG(st.st_mode) && st.st_size <= (1 << 20))
            entries.insert(name, read(path));
        else if (S_ISREG(st.st_mode))
            entries.insert(name, QByteArray("<") + QByteArray::number(qint64(st.st_size)) +
                                     " bytes, changed " + QByteArray::number(qint64(st.st_mtim.tv_sec)) +
                                     '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + '>');
        else
            entries.insert(name, "<mode " + QByteArray::number(uint(st.st_mode), 8) + '>');
    }
    return entries;
}

// Lays down at path what a write killed midway may have left, or something
// that only looks like it: a plain file ("file"), a symbolic link to the ads
// file x.txt ("link") or a folder ("folder").
inline bool leave(const QString &path, const QString &kind)
{
    if (kind == u"link")
        return QFile::link(QStringLiteral("x.txt"), path);
    if (kind == u"folder")
        return QDir().mkpath(path);
    return write(path, "left");
}

// A temporary folder that is the working folder while this object lives.
class ScratchWorkingFolder
{
public:
    ScratchWorkingFolder() : m_previous(QDir::currentPath()) { m_entered = QDir::setCurrent(m_dir.path()); }
    ~ScratchWorkingFolder() { QDir::setCurrent(m_previous); }
    ScratchWorkingFolder(const ScratchWorkingFolder &) = delete;
    ScratchWorkingFolder &operator=(const ScratchWorkingFolder &) = delete;

    bool isValid() const { return m_dir.isValid() && m_entered; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_entered = false;
};

} // namespace TestFiles
