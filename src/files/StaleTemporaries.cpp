#include "files/StaleTemporaries.h"

#include "files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace StaleTemporaries {

namespace {

// The target whose temporary file AtomicFile names fileName: "." + target +
// "." + six random characters. Empty when fileName is no such name.
QStringView targetOf(QStringView fileName)
{
    constexpr qsizetype kRandom = 6;
    const qsizetype dot = fileName.size() - kRandom - 1;
    if (dot < 2 || !fileName.startsWith(u'.') || fileName[dot] != u'.' ||
        !AtomicFile::isRandomNamePart(fileName.sliced(dot + 1)))
        return {};
    return fileName.sliced(1, dot - 1);
}

} // namespace

int remove(const QString &folder, const QStringList &targetNames)
{
    return removeWhere(folder, [&](QStringView target) { return targetNames.contains(target); });
}

int removeWhere(const QString &folder, const std::function<bool(QStringView targetName)> &isTarget)
{
    int removed = 0;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QStringView target = targetOf(name);
        if (target.isEmpty() || !isTarget(target))
            continue;
        const QByteArray native = QFile::encodeName(dir.filePath(name));
        struct stat st
        {
        };
        // A symbolic link or anything but a plain file is not one we made.
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(native.constData()) == 0)
            ++removed;
    }
    return removed;
}

int removeFor(const QString &path)
{
    const QFileInfo written(AtomicFile::writtenPath(path));
    return remove(written.absolutePath(), {written.fileName()});
}

} // namespace StaleTemporaries
