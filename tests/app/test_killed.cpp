// SIGKILL at random moments of a large save and of a command-line build: the
// ads file is always the old content or the new, whole; a build killed before
// its archive record was complete charged nothing; and what the killed
// process left is cleared up when the next instance takes the ads file over.
//
// VERMATA_KILL_RUNS (default 20) kills per test, VERMATA_KILL_SEED the random
// start, VERMATA_KILL_ADS the size of the saved list (default 50,000) and
// VERMATA_KILL_BUILD_ADS of the built one (default 2,000).

#include "data/AdList.h"
#include "data/AdsFile.h"
#include "files/AtomicFile.h"
#include "issue/Expiry.h"
#include "issue/IssueArchive.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include "ChildProcess.h"
#include "TestFiles.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Reads a positive integer from the environment; an unset, non-numeric, zero or negative value
// gives the fallback, so VERMATA_KILL_RUNS=0 still means 20 kills.
int setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// With a fixed seed the random draws repeat from run to run; setting VERMATA_KILL_SEED changes the
// whole sequence.
QRandomGenerator randomFromSetting()
{
    return QRandomGenerator(quint32(setting("VERMATA_KILL_SEED", 20261211)));
}

// count ads over the two rubrics; every tenth runs out at the next issue, the
// others have many insertions left, so a long run of builds keeps charging.
QByteArray adsBytes(int count, const QByteArray &variant)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += i % 10 == 0 ? "1" : "5000";
        bytes += "|" + variant + " объявление номер " + QByteArray::number(i) +
                 ", текст средней длины для газеты|" + (i % 2 == 0 ? "Авто" : "Работа") + "|\r\n";
    }
    // The text is assembled as UTF-8 and then passed through cp1251, so the file carries the
    // Cyrillic text in that form and not as UTF-8.
    return cp1251(QString::fromUtf8(bytes));
}

QStringList leftTemporaries(const QString &folder, const QString &target)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        // Hidden files are listed as well, so a hidden temporary is not missed; AtomicFile decides
        // which names count as temporaries of a write to target.
        if (AtomicFile::isTemporaryName(name, target))
            names << name;
    }
    return names;
}

// Folder names of the complete records in the archive (those not renamed into
// place are hidden).
QStringList recordFolders()
{
    // Without QDir::Hidden, folders with hidden names are left out, so only records renamed into
    // place are returned.
    return QDir(IssueArchive::folderFor(u"x.txt"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class TestKilled : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void killedMidSave();
    void killedMidBuild();

private:
    // Made in init and dropped in cleanup, so each test function starts in its own empty folder;
    // m_dir->path() is where leftovers are searched for.
    std::unique_ptr<ScratchWorkingFolder> m_dir;
};

void TestKilled::init()
{
    m_dir = std::make_unique<ScratchWorkingFolder>();
    QVERIFY(m_dir->isValid());
}

void TestKilled::cleanup()
{
    m_dir.reset();
}

void TestKilled::killedMidSave()
{
    const int runs = setting("VERMATA_KILL_RUNS", 20);
    const int count = setting("VERMATA_KILL_ADS", 50000);
    QRandomGenerator random = randomFromSetting();
    // The new content holds 10% more ads with other words, so its size and bytes differ from the
    // old: with 50,000 ads the new list has 55,000, and a torn mix of the two can match neither.
    const QByteArray contents[2] = {adsBytes(count, "Старое"), adsBytes(count + count / 10, "Новое")};
    // Both lists are parsed once, before any child starts, so each child only writes.
    const AdList lists[2] = {AdList::fromFileBytes(contents[0]), AdList::fromFileBytes(contents[1])};
    QVERIFY(write(u"x.txt"_s, contents[0]));

    // The child's result is thrown away: the parent judges the save only by what is on disk
    // afterwards.
    auto saveInChild = [&](int which) {
        return ChildProcess::start(
            [&lists, which](int) { (void)AdsFile::writeFile(u"x.txt"_s, lists[which]); });
    };
    // How long one save takes here, so that the kills fall all over it.
    QElapsedTimer timer;
    timer.start();
    ChildProcess::Child calibration = saveInChild(0);
    QCOMPARE(ChildProcess::wait(calibration), 0);
    // The timed save includes starting the child; the floor of 1000 µs keeps the range for the
    // random delay from being empty or tiny.
    const qint64 saveMicroseconds = std::max<qint64>(1000, timer.nsecsElapsed() / 1000);

    int current = 0, killedMidWay = 0, finished = 0, endedNew = 0, temporariesSeen = 0;
    for (int run = 0; run < runs; ++run) {
        // Each run writes the content the file does not hold now, so a save that completes always
        // changes the file and can be told apart from one that never took effect.
        const int next = 1 - current;
        ChildProcess::Child saver = saveInChild(next);
        ::usleep(useconds_t(random.bounded(saveMicroseconds)));
        // kill returns the child's wait status: when WIFSIGNALED is true the kill ended the save,
        // otherwise the child had already exited by itself.
        const int status = ChildProcess::kill(saver);
        (WIFSIGNALED(status) ? killedMidWay : finished) += 1;

        const QByteArray now = read(u"x.txt"_s);
        QVERIFY2(
            now == contents[0] || now == contents[1],
            qPrintable(u"run %1: the ads file is neither old nor new (%2 bytes)"_s.arg(run).arg(now.size())));
        // current follows the file on disk; after a killed save it stays the same, so the next run
        // aims at the same content again.
        if (now == contents[next]) {
            ++endedNew;
            current = next;
        }
        temporariesSeen = std::max(temporariesSeen, int(leftTemporaries(m_dir->path(), u"x.txt"_s).size()));
    }
    const QStringList left = leftTemporaries(m_dir->path(), u"x.txt"_s);
    qInfo("%d kills of a %d-ad save (%.1f ms, %lld bytes): %d mid-way, %d after it ended; the file was the "
          "new content %d times, the old %d times, never anything else; %lld temporary files left",
          runs, count, saveMicroseconds / 1000.0, qint64(contents[1].size()), killedMidWay, finished,
          endedNew, runs - endedNew, qint64(left.size()));
    // When every kill lands after its save has ended, nothing was interrupted and the checks above
    // prove nothing, so that case fails.
    QVERIFY2(killedMidWay > 0, "no kill fell inside a save: the test would prove nothing");

    // Taking the lock must clear the temporaries the killed children left; loading then has to
    // give exactly the list last stored.
    Workspace next;
    QVERIFY(next.lockAds().ok());
    QCOMPARE(leftTemporaries(m_dir->path(), u"x.txt"_s), QStringList());
    QVERIFY(next.loadAds().ok());
    QCOMPARE(next.ads().adCount(), lists[current].count());
}

void TestKilled::killedMidBuild()
{
    const int runs = setting("VERMATA_KILL_RUNS", 20);
    const int count = setting("VERMATA_KILL_BUILD_ADS", 2000);
    QRandomGenerator random = randomFromSetting();
    QVERIFY(write(u"x.txt"_s, adsBytes(count, "Выпуск")));
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(u"Авто\r\nРабота\r\n"_s)));
    QVERIFY(QFile::copy(QStringLiteral(VERMATA_FIXTURES "/word/template.docx"), u"Шаблон.doc"_s));
    // The copy gets owner read and write permission whatever the fixture file had.
    QVERIFY(QFile::setPermissions(u"Шаблон.doc"_s, QFile::ReadOwner | QFile::WriteOwner));

    // The build's stderr goes to the test log and its stdout is discarded; returns false if the
    // executable could not be started.
    auto startBuild = [](QProcess &build) {
        build.setProgram(QStringLiteral(VERMATA_EXECUTABLE));
        build.setArguments({u"--build"_s, u"Выпуск.docx"_s});
        build.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        build.setStandardOutputFile(QProcess::nullDevice());
        build.start();
        return build.waitForStarted();
    };
    QElapsedTimer timer;
    timer.start();
    {
        QProcess calibration;
        QVERIFY(startBuild(calibration));
        // The calibration build runs to completion and charges once, which is why each run below
        // reads the ads file again before it starts.
        QVERIFY(calibration.waitForFinished(120000));
        QCOMPARE(calibration.exitCode(), 0);
    }
    const qint64 buildMicroseconds = timer.nsecsElapsed() / 1000;

    int killedMidWay = 0, beforeRecord = 0, recordedNotCharged = 0, charged = 0, documentsHalfSaved = 0;
    for (int run = 0; run < runs; ++run) {
        const QByteArray before = read(u"x.txt"_s);
        AdList expected = AdList::fromFileBytes(before);
        // after is the file a completed charge would leave, computed in-process with
        // Expiry::expire from the bytes as they are now.
        Expiry::expire(expected);
        const QByteArray after = expected.toFileBytes();
        const QStringList recordsBefore = recordFolders();

        QProcess build;
        QVERIFY(startBuild(build));
        // The delay goes up to 1.2 times the measured build time, so some builds finish first and
        // are checked as clean runs: a 500 ms build gives delays of up to 600 ms.
        QThread::usleep(random.bounded(buildMicroseconds * 12 / 10));
        // A build that has already finished is not killed; it must then have exited with status 0.
        const bool killed = build.state() != QProcess::NotRunning;
        if (killed) {
            build.kill();
            ++killedMidWay;
        }
        QVERIFY(build.waitForFinished(120000));
        // A lock file the killed build left behind must not stop the next one.
        if (!killed)
            QCOMPARE(build.exitCode(), 0);

        const QByteArray now = read(u"x.txt"_s);
        // removeOne drops one entry per earlier folder, so newRecords is left with only the
        // folders this run added.
        QStringList newRecords = recordFolders();
        for (const QString &old : recordsBefore)
            newRecords.removeOne(old);
        const QString where = u"run %1: "_s.arg(run);
        QVERIFY2(now == before || now == after, qPrintable(where + u"the ads file is neither old nor new"_s));
        QVERIFY2(newRecords.size() <= 1, qPrintable(where + u"more than one record"_s));
        // A charged file needs exactly one new record; an uncharged run counts as killed before
        // its record when none appeared, else as killed between record and charge.
        if (now == after) {
            QVERIFY2(newRecords.size() == 1, qPrintable(where + u"insertions consumed with no record"_s));
            ++charged;
        } else {
            ++(newRecords.isEmpty() ? beforeRecord : recordedNotCharged);
        }
        // Every record in place is complete and holds the list it charged.
        const Result<QList<IssueArchive::Record>> records = IssueArchive::list(u"x.txt"_s);
        QVERIFY(records.ok());
        QCOMPARE(records.value().size(), recordFolders().size());
        if (!newRecords.isEmpty()) {
            // The newest record is taken to be this run's, and the ads it kept from before expiry
            // must equal the file as it was before the build.
            const Result<QByteArray> recorded = IssueArchive::adsBeforeExpiry(records.value().last());
            QVERIFY(recorded.ok());
            QCOMPARE(recorded.value(), before);
        }

        // The next instance clears up, and no record stands that was not charged.
        documentsHalfSaved += int(leftTemporaries(m_dir->path(), u"Выпуск.docx"_s).size());
        Workspace next;
        QVERIFY(next.lockAds().ok());
        QCOMPARE(leftTemporaries(m_dir->path(), u"x.txt"_s), QStringList());
        QCOMPARE(leftTemporaries(m_dir->path(), u"Выпуск.docx"_s), QStringList());
        // Dot-named folders in the archive are records never renamed into place; none may remain
        // once the lock is held.
        QCOMPARE(QDir(IssueArchive::folderFor(u"x.txt"_s))
                     .entryList({u".*"_s}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        const auto last = IssueArchive::lastStanding(u"x.txt"_s);
        QVERIFY(last.ok());
        // lastStanding may hold no record; when it holds one, that record must not be missing its
        // charge.
        QVERIFY2(!last.value() || !IssueArchive::chargeMissing(*last.value(), u"x.txt"_s),
                 qPrintable(where + u"an uncharged issue stands"_s));
        // When the file was charged, the last standing record must be the folder this run added.
        QVERIFY2(!last.value() || now == before || last.value()->folder.endsWith(newRecords.value(0)),
                 qPrintable(where + u"the charged issue does not stand"_s));
    }
    qInfo(
        "%d kills of a %d-ad build (%.0f ms uninterrupted): %d while it ran; the ads file was whole every "
        "time: charged %d times (each with its record), killed before its record %d times, after its record "
        "and before the charge %d times (that record then marked as not standing)",
        runs, count, buildMicroseconds / 1000.0, killedMidWay, charged, beforeRecord, recordedNotCharged);
    qInfo("%d of the kills left the issue document's temporary file, cleared up by the next instance",
          documentsHalfSaved);
    // Fails when every build had finished before its kill, since nothing would have been
    // interrupted.
    QVERIFY2(killedMidWay > 0, "no kill fell inside a build: the test would prove nothing");
}

QTEST_GUILESS_MAIN(TestKilled)
#include "test_killed.moc"
