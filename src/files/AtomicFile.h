#pragma once

#include "files/Status.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// Replaces a file's content atomically: the bytes go to a temporary file in the
// same folder, are flushed to disk, and the temporary file is renamed over the
// target. Any failure leaves the old file byte-for-byte whole and removes the
// temporary file. A target whose write permission bits are all clear counts as
// write-protected ("File access denied"), also for root. The new file keeps
// the old one's permission bits, and its owner and group as far as the process
// may set them (root: both; another user: the group, when a member). Being a
// new file, it is no longer a hard link of the old one's other names.
namespace AtomicFile {

Status write(const QString &path, QByteArrayView bytes);

// The same with the content handed over in pieces: nextChunk is called until
// it returns an empty view, so a large file never needs to exist in memory
// whole.
using ChunkSource = std::function<QByteArrayView()>;
Status write(const QString &path, const ChunkSource &nextChunk);

// Creates a file of that name with the same all-or-nothing guarantee, only if
// no file (nor folder, nor symbolic link) of that name exists: an existing one
// is never touched, and the failure then carries std::errc::file_exists.
Status create(const QString &path, QByteArrayView bytes);

// Where write() puts the content for path, as an absolute path: through a
// symbolic link to an existing file, that file; else path itself. Its
// temporary file is made in the same folder.
QString writtenPath(const QString &path);

// Whether fileName, in the folder of a target named targetName, is one of the
// temporary files write() and create() make for it: "." + targetName + "."
// and six letters or digits. A process killed mid-write leaves one behind.
bool isTemporaryName(const QString &fileName, const QString &targetName);
// Whether text is what mkstemp and mkdtemp put in place of "XXXXXX".
bool isRandomNamePart(QStringView text);

// Test seam (kept with the others in SystemCalls): the next write() or create()
// fails with errnoValue after afterBytes bytes have reached the temporary file
// (the rename then never happens).
void injectWriteFailureForTests(qint64 afterBytes, int errnoValue);

} // namespace AtomicFile
