#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

// The file-system calls that the program's writes make (atomic rewrites, the
// build's work files, the issue archive) go through here, so that a test can
// make any one of them fail. Each does what the system call of its name does
// and reports failure the same way (-1 or nullptr, with errno set). Calls
// whose failure a write ignores (removing a temporary file, syncing a folder
// after the rename, keeping the replaced file's owner) and reads are made directly.
namespace SystemCalls {

int open(const char *path, int flags, mode_t mode = 0);
int mkostemp(char *pathTemplate, int flags);
char *mkdtemp(char *pathTemplate);
int mkdir(const char *path, mode_t mode);
ssize_t write(int fd, const void *bytes, size_t count);
int fchmod(int fd, mode_t mode);
int fsync(int fd);
// Releases the descriptor even when it reports a failure, as close(2) does.
int close(int fd);
int rename(const char *from, const char *to);
int renameNoReplace(const char *from, const char *to); // renameat2 with RENAME_NOREPLACE
int link(const char *from, const char *to);

// --- Test seam: nothing in the program arms it. ---

struct Call
{
    const char *name;
    QByteArray path;  // the file acted on; for a descriptor, the file it was opened on
    qint64 bytes = 0; // what a write wrote
};

// Counts the calls from zero, recording each, and makes call number nth (0:
// the next one) fail with errnoValue instead of being made; a negative nth
// only counts.
void failCallForTests(int nth, int errnoValue);
// Counts the calls as above and lets writes put down only `bytes` more bytes,
// as a disk that fills up does: the write that reaches the limit writes what
// fits, the next one fails with errnoValue.
void failWritesAfterBytesForTests(qint64 bytes, int errnoValue);
// The calls made since one of the two above, the failed one included.
QList<Call> callsForTests();
// Stops counting; no call fails.
void stopForTests();

// The failure the next atomic rewrite meets after afterBytes of its bytes
// (AtomicFile::injectWriteFailureForTests arms it; the rewrite takes it).
struct ByteFailure
{
    bool armed = false;
    qint64 afterBytes = 0;
    int errnoValue = 0;
};
void failNextAtomicWriteForTests(qint64 afterBytes, int errnoValue);
ByteFailure takeAtomicWriteFailure();

} // namespace SystemCalls
