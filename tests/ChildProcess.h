#pragma once

// Forked children for tests that need a second process: one that holds a lock,
// one that is killed in the middle of a write, one that runs without root's
// privileges. The child runs only the given work and ends with _exit, so
// nothing of the test harness runs twice.

#include <QByteArray>

#include <cerrno>
#include <functional>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildProcess {

struct Child
{
    pid_t pid = -1;
    int fromChild = -1; // what the child writes to its end of the pipe
};

// Starts work in a forked copy of this process; work gets the pipe's write end.
inline Child start(const std::function<void(int toParent)> &work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        work(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return {};
    }
    return {pid, fds[0]};
}

inline void tell(int toParent, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(toParent, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

// Reads what the child writes until it closes the pipe or count bytes came (-1: no limit).
inline QByteArray read(const Child &child, qsizetype count = -1)
{
    QByteArray bytes;
    char buffer[4096];
    while (count < 0 || bytes.size() < count) {
        const ssize_t n =
            ::read(child.fromChild, buffer,
                   count < 0 ? sizeof buffer : std::min(sizeof buffer, size_t(count - bytes.size())));
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

// As read(), but gives up when the child writes nothing for milliseconds:
// nothing then, and the child is left running (kill it). A guard for work that
// could hang, so that the test fails instead of waiting for ever.
inline std::optional<QByteArray> readWithin(const Child &child, int milliseconds)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        pollfd ready{child.fromChild, POLLIN, 0};
        int polled;
        while ((polled = ::poll(&ready, 1, milliseconds)) < 0 && errno == EINTR) {
        }
        if (polled == 0)
            return std::nullopt;
        const ssize_t n = ::read(child.fromChild, buffer, sizeof buffer);
        if (n <= 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

// Waits for the child to end; returns waitpid's status.
inline int wait(Child &child)
{
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(child.fromChild);
    child = {};
    return status;
}

inline int kill(Child &child)
{
    ::kill(child.pid, SIGKILL);
    return wait(child);
}

// Runs work in a child and returns everything it wrote.
inline QByteArray output(const std::function<void(int toParent)> &work)
{
    Child child = start(work);
    const QByteArray bytes = read(child);
    wait(child);
    return bytes;
}

// In a child: when running as root, become "nobody" (65534), so that file
// permissions apply. False when that failed.
inline bool dropRootPrivileges()
{
    if (::geteuid() != 0)
        return true;
    const gid_t nobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0;
}

} // namespace ChildProcess
