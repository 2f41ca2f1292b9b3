#pragma once

// Failing a write at every point: each file-system call it makes and each byte
// it writes (SystemCalls' test seam), found by running it once with nothing
// failing. The failure is injected from a fresh start each time.

#include "files/Status.h"
#include "files/SystemCalls.h"

#include <QDir>
#include <QFile>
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

// An atomic rewrite of one file, alone in its folder.
struct Rewrite
{
    QString folder;
    QString name;
    QByteArray old;                // the file's bytes before
    bool keptAsBackup;             // the old bytes are first kept as name.bak
    std::function<bool()> prepare; // after the old file is laid down
    std::function<Status()> write;
    std::function<bool()> readsBack; // the file holds what the write wrote
};

// Fails the rewrite at each call it makes (and, with a full disk, at each
// byte): each time the failure shows message, the old file is whole, nothing
// is left but a finished .bak, and the next rewrite succeeds and reads back.
inline void failEveryPoint(const Rewrite &rewrite, int errnoValue, const QString &message)
{
    const QString path = QDir(rewrite.folder).filePath(rewrite.name);
    const QString backup = path + QStringLiteral(".bak");
    const auto setUp = [&] {
        QFile::remove(backup);
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(rewrite.old) == rewrite.old.size() && rewrite.prepare();
    };
    const auto oldKept = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == rewrite.old;
    };
    const auto backupKept = [&] {
        QFile file(backup);
        return file.open(QIODevice::ReadOnly) && file.readAll() == rewrite.old;
    };
    QList<SystemCalls::Call> calls;
    const QList<Point> points = pointsOf(
        [&] {
            QVERIFY(setUp());
            QVERIFY(rewrite.write().ok());
        },
        errnoValue == ENOSPC, &calls);
    QCOMPARE(namesOf(calls),
             (QSet<QString>{QStringLiteral("mkostemp"), QStringLiteral("fchmod"),
                            QStringLiteral("write"), QStringLiteral("fsync"), QStringLiteral("close"),
                            QStringLiteral("rename")}));

    const QStringList alone{rewrite.name};
    const QStringList withBackup{rewrite.name, rewrite.name + QStringLiteral(".bak")};
    for (const Point &point : points) {
        QVERIFY(setUp());
        point.inject(errnoValue);
        const Status failed = rewrite.write();
        SystemCalls::stopForTests();
        const QByteArray name = point.name.toUtf8();
        const char *at = name.constData();
        QVERIFY2(failed.message() == message,
                 qPrintable(point.name + QStringLiteral(": ") + failed.message()));
        QVERIFY2(oldKept(), at);
        const QStringList left = entries(rewrite.folder);
        QVERIFY2(left == alone || (rewrite.keptAsBackup && left == withBackup && backupKept()), at);

        QVERIFY2(rewrite.write().ok(), at);
        QVERIFY2(entries(rewrite.folder) == (rewrite.keptAsBackup ? withBackup : alone), at);
        QVERIFY2(!rewrite.keptAsBackup || backupKept(), at);
        QVERIFY2(rewrite.readsBack(), at);
    }
}

} // namespace WriteFaults
