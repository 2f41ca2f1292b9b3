#pragma once

// Failing a write at every point: each file-system call it makes and each byte
// it writes (SystemCalls' test seam), found by running it once with nothing
// failing.

#include "files/SystemCalls.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cerrno>
#include <functional>

namespace WriteFaults {

struct Point
{
    enum Kind
    {
        Call, // the call number `at` fails
        Byte, // writes stop after `at` bytes: the disk fills up there
    } kind;
    qint64 at;
    QString name; // for failure messages: "call 4 (fsync .x.txt.AbC123)", "byte 17"

    void inject(int errnoValue) const
    {
        if (kind == Call)
            SystemCalls::failCallForTests(int(at), errnoValue);
        else
            SystemCalls::failWritesAfterBytesForTests(at, errnoValue);
    }
};

// Every point of what run writes: each call it makes and, with bytes, each
// byte its writes put down. made, when given, learns the calls.
inline QList<Point> pointsOf(const std::function<void()> &run, bool bytes,
                             QList<SystemCalls::Call> *made = nullptr)
{
    SystemCalls::failCallForTests(-1, 0);
    run();
    const QList<SystemCalls::Call> calls = SystemCalls::callsForTests();
    SystemCalls::stopForTests();

    QList<Point> points;
    qint64 written = 0;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QString file = QFileInfo(QFile::decodeName(calls[i].path)).fileName();
        points.append({Point::Call, i,
                       QStringLiteral("call %1 (%2 %3)").arg(i).arg(QLatin1String(calls[i].name), file)});
        written += calls[i].bytes;
    }
    if (made)
        *made = calls;
    for (qint64 b = 0; bytes && b < written; ++b)
        points.append({Point::Byte, b, QStringLiteral("byte %1 of %2").arg(b).arg(written)});
    return points;
}

// Which calls were made: that a test reaches each kind.
inline QSet<QString> namesOf(const QList<SystemCalls::Call> &calls)
{
    QSet<QString> names;
    for (const SystemCalls::Call &call : calls)
        names.insert(QLatin1String(call.name));
    return names;
}

// The system errors injected, each with the file message the program shows
// for it.
struct Error
{
    const char *name;
    int errnoValue;
    const char16_t *message;
};
inline constexpr Error kErrors[] = {
    {"disk full", ENOSPC, u"Disk full"},
    {"I/O error", EIO, u"I/O error 5"},
    {"access denied", EACCES, u"File access denied"},
};

// The names in folder, hidden ones included: a temporary file left shows.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace WriteFaults
