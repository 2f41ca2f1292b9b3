#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// What a process killed in the middle of a write leaves behind.
namespace StaleTemporaries {

// Removes from folder the temporary files AtomicFile made for the targets
// named (file names in that folder), and nothing else: only plain files whose
// names follow AtomicFile's pattern for one of them. Call it only while no
// other instance can be writing those targets. Returns how many it removed.
int remove(const QString &folder, const QStringList &targetNames);

// The same for every target whose file name isTarget accepts.
int removeWhere(const QString &folder, const std::function<bool(QStringView targetName)> &isTarget);

// The same for the one file at path, in the folder where AtomicFile::write()
// writes it (through a symbolic link, beside the file it names).
int removeFor(const QString &path);

} // namespace StaleTemporaries
