#pragma once

#include <QDateTime>
#include <QString>

// Keeps two instances of the program from working on one file: a lock file
// beside it (".<name>.lock") holds the process id, the host name and the time
// the lock was taken, and the kernel's advisory lock (flock) on it says whether
// that instance still runs. The kernel drops the lock when the process ends in
// any way, SIGKILL and power loss included, so a lock file left behind never
// blocks: whatever it holds (a dead process, garbage, nothing) it is taken
// over. The lock file stays open while the lock is held.
class FileLock
{
public:
    struct Holder
    {
        qint64 pid = 0; // 0 when the lock file did not say
        QString host;
        QDateTime since;
    };

    enum class State
    {
        None,         // no lock taken, or none could be made (a folder that is
                      // missing or cannot be written, a file system without
                      // locks): writing there fails or succeeds on its own
        Taken,        // this instance holds it
        HeldElsewhere // another instance holds it: holder() says which
    };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    static QString lockPathFor(const QString &path);

    // Releases any lock held, then tries to lock path.
    State take(const QString &path);
    // Removes the lock file and lets the lock go; nothing when none is held.
    void release();

    State state() const { return m_state; }
    // Who holds it when HeldElsewhere; this instance when Taken.
    const Holder &holder() const { return m_holder; }

    // Whether another instance holds a lock on some file in folder (this
    // instance's own lock, if any, does not count).
    bool othersHoldLocksIn(const QString &folder) const;

    static Holder parse(const QByteArray &content);
    static QByteArray format(const Holder &holder);
    static QString thisHost();

private:
    int m_fd = -1;
    QString m_lockPath;
    State m_state = State::None;
    Holder m_holder;
};
