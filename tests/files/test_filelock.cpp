// Keeping a second instance off a file, and clearing up what a killed write
// leaves behind.

#include "files/AtomicFile.h"
#include "files/FileLock.h"
#include "files/StaleTemporaries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ChildProcess.h"
#include "TestFiles.h"

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace TestFiles;

// Tests FileLock, which claims a file for one instance through a hidden ".<name>.lock" file
// holding the pid, host and start time, and StaleTemporaries, which removes the temporaries a
// killed AtomicFile write leaves behind. ChildProcess runs a lock holder or a writer in a child
// process that reports over a pipe and then waits in pause() until the test kills it, so what a
// dead process leaves can be checked. A lock is let go by release() or when its FileLock is
// destroyed, and a refused take() reads the holder's details from the lock file.
class TestFileLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takenLockNamesThisInstance();
    void secondLockIsRefusedAndNamesTheHolder();
    void lockOfAKilledProcessIsTakenOver();
    void leftoverLockFileIsTakenOver_data();
    void leftoverLockFileIsTakenOver();
    void noLockWhereNoneCanBeMade();
    void locksOfOthersInAFolder();
    void killedWriteLeavesATemporaryOfItsOwnPattern();
    void onlyOwnTemporariesAreRemoved_data();
    void onlyOwnTemporariesAreRemoved();
};

void TestFileLock::takenLockNamesThisInstance()
{
    QTemporaryDir dir;
    const QString ads = dir.filePath(u"x.txt"_s);
    const QString lockPath = dir.filePath(u".x.txt.lock"_s);
    QCOMPARE(FileLock::lockPathFor(ads), lockPath);
    {
        FileLock lock;
        QCOMPARE(lock.take(ads), FileLock::State::Taken);
        const FileLock::Holder written = FileLock::parse(read(lockPath));
        // The lock file names this process, this host and a start time within an hour either side
        // of now.
        QCOMPARE(written.pid, qint64(::getpid()));
        QCOMPARE(written.host, FileLock::thisHost());
        QVERIFY(qAbs(written.since.secsTo(QDateTime::currentDateTime())) < 3600);
    }
    QVERIFY2(!QFile::exists(lockPath), "the lock file is removed when the lock is let go");
}

void TestFileLock::secondLockIsRefusedAndNamesTheHolder()
{
    QTemporaryDir dir;
    const QString ads = dir.filePath(u"x.txt"_s);
    FileLock first;
    QCOMPARE(first.take(ads), FileLock::State::Taken);
    // flock locks belong to an open file, so a second lock in the same process
    // conflicts as one in another process would.
    FileLock second;
    QCOMPARE(second.take(ads), FileLock::State::HeldElsewhere);
    QCOMPARE(second.holder().pid, qint64(::getpid()));
    QCOMPARE(second.holder().host, FileLock::thisHost());
    second.release();
    QVERIFY2(QFile::exists(FileLock::lockPathFor(ads)), "a refused lock removes no one's lock file");

    first.release();
    // Once the first lets go, the same FileLock object can take the lock after having been
    // refused.
    QCOMPARE(second.take(ads), FileLock::State::Taken);
}

void TestFileLock::lockOfAKilledProcessIsTakenOver()
{
    QTemporaryDir dir;
    const QString ads = dir.filePath(u"x.txt"_s);
    // The child takes the lock, reports "taken" or "failed" and waits until killed, so the lock
    // stays held while the parent tries.
    ChildProcess::Child holder = ChildProcess::start([&](int toParent) {
        FileLock lock;
        ChildProcess::tell(toParent, lock.take(ads) == FileLock::State::Taken ? "taken" : "failed");
        ::pause();
    });
    // Exactly 5 bytes, the length of "taken".
    QCOMPARE(ChildProcess::read(holder, 5), QByteArray("taken"));
    const pid_t holderPid = holder.pid;

    FileLock lock;
    QCOMPARE(lock.take(ads), FileLock::State::HeldElsewhere);
    // While the child lives, take() is refused and names the child's pid.
    QCOMPARE(lock.holder().pid, qint64(holderPid));

    const int status = ChildProcess::kill(holder);
    QVERIFY(WIFSIGNALED(status));
    QVERIFY2(QFile::exists(FileLock::lockPathFor(ads)), "SIGKILL leaves the lock file behind");
    // A lock file left by a killed process is taken over and rewritten to name this process.
    QCOMPARE(lock.take(ads), FileLock::State::Taken);
    QCOMPARE(FileLock::parse(read(FileLock::lockPathFor(ads))).pid, qint64(::getpid()));
}

void TestFileLock::leftoverLockFileIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addRow("process gone") << FileLock::format({999999999, FileLock::thisHost(), QDateTime()});
    // A file naming this very process but with no lock held on it is taken too, so its contents
    // alone do not decide.
    QTest::addRow("this very process") << FileLock::format({::getpid(), FileLock::thisHost(), QDateTime()});
    // Even another host's lock file is taken over when no lock is held on it.
    QTest::addRow("another host") << FileLock::format({1, u"elsewhere"_s, QDateTime::currentDateTime()});
    QTest::addRow("empty") << QByteArray();
    static constexpr char garbage[] = "\xff\xfe\0pid x\nhost";
    // sizeof counts the array's closing NUL, hence the -1; the NUL inside stays in the bytes.
    QTest::addRow("garbage") << QByteArray(garbage, sizeof garbage - 1);
}

void TestFileLock::leftoverLockFileIsTakenOver()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString ads = dir.filePath(u"x.txt"_s);
    QVERIFY(write(FileLock::lockPathFor(ads), content));
    FileLock lock;
    QCOMPARE(lock.take(ads), FileLock::State::Taken);
    QCOMPARE(FileLock::parse(read(FileLock::lockPathFor(ads))).pid, qint64(::getpid()));
}

void TestFileLock::noLockWhereNoneCanBeMade()
{
    QTemporaryDir dir;
    FileLock lock;
    // A lock in a folder that does not exist gives State::None rather than Taken or HeldElsewhere.
    QCOMPARE(lock.take(dir.filePath(u"missing/x.txt"_s)), FileLock::State::None);
    // A symbolic link planted as the lock file is never followed.
    QVERIFY(QFile::link(dir.filePath(u"elsewhere"_s), dir.filePath(u".x.txt.lock"_s)));
    QCOMPARE(lock.take(dir.filePath(u"x.txt"_s)), FileLock::State::None);
    // The link's target was never created, so nothing was written through the link.
    QVERIFY(!QFile::exists(dir.filePath(u"elsewhere"_s)));
}

void TestFileLock::locksOfOthersInAFolder()
{
    QTemporaryDir dir;
    FileLock mine;
    QCOMPARE(mine.take(dir.filePath(u"x.txt"_s)), FileLock::State::Taken);
    // A lock file with no lock held on it.
    QVERIFY(write(dir.filePath(u".left.txt.lock"_s), FileLock::format({1, u"h"_s, QDateTime()})));
    QVERIFY2(!mine.othersHoldLocksIn(dir.path()), "its own lock and a leftover lock file do not count");
    FileLock other;
    QCOMPARE(other.take(dir.filePath(u"y.txt"_s)), FileLock::State::Taken);
    // A lock taken by another FileLock object, even in this process, counts as another's.
    QVERIFY(mine.othersHoldLocksIn(dir.path()));
    other.release();
    QVERIFY(!mine.othersHoldLocksIn(dir.path()));
}

// The pattern the clean-up looks for is the one AtomicFile really uses.
void TestFileLock::killedWriteLeavesATemporaryOfItsOwnPattern()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"x.txt"_s);
    QVERIFY(write(target, "old"));
    ChildProcess::Child writer = ChildProcess::start([&](int toParent) {
        int calls = 0;
        (void)AtomicFile::write(target, [&] {
            if (++calls == 2) {
                ChildProcess::tell(toParent, "half");
                ::pause();
            }
            return QByteArrayView("new content");
        });
    });
    QCOMPARE(ChildProcess::read(writer, 4), QByteArray("half"));
    QVERIFY(WIFSIGNALED(ChildProcess::kill(writer)));

    // QDir::Hidden is needed because the temporary's name starts with a dot.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), 2);
    // Of the two entries, the one that is not x.txt is the temporary.
    const QString temporary = left.at(left.at(0) == u"x.txt"_s ? 1 : 0);
    QVERIFY2(AtomicFile::isTemporaryName(temporary, u"x.txt"_s), qPrintable(temporary));
    QCOMPARE(read(target), QByteArray("old"));
    // remove() returns how many files it deleted, given the target names whose temporaries to look
    // for.
    QCOMPARE(StaleTemporaries::remove(dir.path(), {u"x.txt"_s}), 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"x.txt"_s});
}

void TestFileLock::onlyOwnTemporariesAreRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    // Per these rows, a temporary is a dot, a listed target's name, a dot and exactly six ASCII
    // letters or digits; x.txt.bak is a target of its own.
    QTest::addRow("ads file's") << u".x.txt.Ab3dZ9"_s << true;
    QTest::addRow("backup's") << u".x.txt.bak.000000"_s << true;
    QTest::addRow("Cyrillic target's") << u".Рубрики.txt.qwERty"_s << true;
    QTest::addRow("five characters") << u".x.txt.Ab3dZ"_s << false;
    QTest::addRow("seven characters") << u".x.txt.Ab3dZ9q"_s << false;
    QTest::addRow("no leading dot") << u"x.txt.Ab3dZ9"_s << false;
    QTest::addRow("not a letter or digit") << u".x.txt.Ab-dZ9"_s << false;
    QTest::addRow("Cyrillic letters") << u".x.txt.Ab3dZЖ"_s << false;
    QTest::addRow("another file's") << u".y.txt.Ab3dZ9"_s << false;
    QTest::addRow("target name longer") << u".x.txt2.Ab3dZ9"_s << false;
    QTest::addRow("lock file") << u".x.txt.lock"_s << false;
    QTest::addRow("the target itself") << u"x.txt"_s << false;
}

void TestFileLock::onlyOwnTemporariesAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(write(dir.filePath(u"x.txt"_s), "ads"));
    QVERIFY(write(dir.filePath(name), "left"));
    // Never a folder or a symbolic link, whatever its name.
    QVERIFY(QDir(dir.path()).mkdir(u".x.txt.Folder"_s));
    QVERIFY(QFile::link(dir.filePath(u"x.txt"_s), dir.filePath(u".x.txt.SymLnk"_s)));
    // snapshot records the folder's entries, so the comparison shows nothing but the one temporary
    // went.
    const auto before = snapshot(dir.path());

    // x.txt.bak and Рубрики.txt are listed though absent, so their temporaries match even without
    // the target file.
    QCOMPARE(StaleTemporaries::remove(dir.path(), {u"x.txt"_s, u"x.txt.bak"_s, u"Рубрики.txt"_s}),
             removed ? 1 : 0);
    auto expected = before;
    if (removed)
        expected.remove(name);
    QCOMPARE(snapshot(dir.path()), expected);
}

QTEST_GUILESS_MAIN(TestFileLock)
#include "test_filelock.moc"
