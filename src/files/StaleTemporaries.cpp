#include "files/StaleTemporaries.h"

#include "files/AtomicFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace StaleTemporaries {

int remove(const QString &folder, const QStringList &targetNames)
{
    int removed = 0;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const bool ours = std::any_of(targetNames.begin(), targetNames.end(), [&](const QString &target) {
            return AtomicFile::isTemporaryName(name, target);
        });
        if (!ours)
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

} // namespace StaleTemporaries
