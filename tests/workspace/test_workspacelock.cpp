// Two instances on one ads file: the second only shows the ads and writes
// nothing; and what killed runs left is cleared up when an instance takes the
// ads file over.

#include "files/FileLock.h"
#include "issue/IssueArchive.h"
#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include "AdLines.h"
#include "TestFiles.h"

#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// The ads every test starts from. One issue charges one run from each: the 1-run ad drops out and
// the 3-run ad becomes "2|Требуется продавец|Работа|", as unchargedIssueDoesNotStand expects.
const QStringList kAds = {u"1|Продам гараж|Авто|"_s, u"3|Требуется продавец|Работа|"_s};

// Every file under folder, hidden ones too, by relative path, with its bytes.
QMap<QString, QByteArray> treeSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    const QDir root(folder);
    // Hidden is needed because every leftover and temporary file starts with a dot; System also
    // lists special entries such as links and pipes.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // Keys are relative so rows can name entries as "Выпуски/…". Folders get a marker instead
        // of bytes, so a removed or added folder changes the map too.
        entries.insert(root.relativeFilePath(entry.filePath()),
                       entry.isFile() ? read(entry.filePath()) : QByteArray("<folder>"));
    }
    return entries;
}

} // namespace

class TestWorkspaceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void secondInstanceWritesNothing_data();
    void secondInstanceWritesNothing();
    void lockFollowsTheAdsFile();
    void leftoversClearedWhenTheFolderIsFree_data();
    void leftoversClearedWhenTheFolderIsFree();
    void killedSavesOfDocumentsCleared_data();
    void killedSavesOfDocumentsCleared();
    void unchargedIssueDoesNotStand_data();
    void unchargedIssueDoesNotStand();

private:
    std::unique_ptr<ScratchWorkingFolder> m_dir;
};

// Each test starts in a fresh scratch folder holding the two ads of kAds in x.txt, a rubric list
// and a template. The tests then work by relative names and snapshot m_dir->path(), so these must
// be the same folder.
void TestWorkspaceLock::init()
{
    m_dir = std::make_unique<ScratchWorkingFolder>();
    QVERIFY(m_dir->isValid());
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(u"Авто\r\nРабота"_s)));
    // QFile::copy keeps the source's permissions; this gives the copy owner read and write
    // whatever the fixture had.
    QVERIFY(QFile::copy(QStringLiteral(VERMATA_FIXTURES "/word/template.docx"), u"Шаблон.doc"_s));
    QVERIFY(QFile::setPermissions(u"Шаблон.doc"_s, QFile::ReadOwner | QFile::WriteOwner));
}

void TestWorkspaceLock::cleanup()
{
    // Every workspace a test made is gone by now, so its locks are released before the folder is
    // removed.
    m_dir.reset();
}

void TestWorkspaceLock::secondInstanceWritesNothing_data()
{
    QTest::addColumn<QString>("operation");
    // One row per writing operation, each named by its own operation string.
    for (const char *operation :
         {"add", "change", "remove", "save", "undo", "redo", "add rubric", "build", "take back"})
        QTest::addRow("%s", operation) << QString::fromLatin1(operation);
}

void TestWorkspaceLock::secondInstanceWritesNothing()
{
    QFETCH(QString, operation);
    Workspace first;
    // The first instance holds the lock on the default ads file, x.txt.
    QVERIFY(first.lockAds().ok());

    Workspace second;
    const Status locked = second.lockAds();
    QVERIFY(!locked.ok());
    // Both instances live in this one process, so the refusal must name this process id and this
    // host.
    const QString holder = u"процесс %1"_s.arg(::getpid());
    QVERIFY2(locked.message().contains(holder), qPrintable(locked.message()));
    QVERIFY2(locked.message().contains(FileLock::thisHost()), qPrintable(locked.message()));
    QVERIFY2(second.loadAds().ok(), "reading is allowed");
    // Taken after the refused lock, so any file an operation writes, including a bak, temporary or
    // lock file, shows up in the comparison below.
    const auto files = treeSnapshot(m_dir->path());

    DocumentAssembler engine;
    const ComposedAd ad{u"2"_s, u"Новое"_s, u"Авто"_s};
    Status done;
    if (operation == u"add")
        done = second.addAd(ad);
    else if (operation == u"change")
        done = second.changeCurrentAd(ad);
    else if (operation == u"remove")
        done = second.removeCurrentAd();
    else if (operation == u"save")
        done = second.saveAds();
    else if (operation == u"undo")
        done = second.undo();
    else if (operation == u"redo")
        done = second.redo();
    else if (operation == u"add rubric")
        done = second.addRubric(u"Новая"_s);
    else if (operation == u"build")
        done = second.buildIssue(u"Выпуск.doc"_s, engine, 1).document;
    else if (operation == u"take back")
        done = second.takeBack(IssueArchive::Record());
    // Every operation is refused with exactly the message writable() gives. Nothing on disk
    // changes, the loaded list stays as read, and no undo step is recorded.
    QVERIFY(!done.ok());
    QCOMPARE(done.message(), second.writable().message());
    QVERIFY2(done.message().contains(holder), qPrintable(done.message()));
    QCOMPARE(treeSnapshot(m_dir->path()), files);
    QCOMPARE(adLines(second.ads().ads()), kAds);
    QVERIFY(!second.history().nextUndo());
}

// The lock moves with the ads file; one taken over after another instance let
// it go finds a file this run never saw written, so the first save keeps the
// other instance's content as .bak.
void TestWorkspaceLock::lockFollowsTheAdsFile()
{
    // Held by pointer so this instance can be destroyed mid-test, which releases its lock.
    auto first = std::make_unique<Workspace>();
    QVERIFY(first->lockAds().ok());
    Workspace second;
    QVERIFY(second.loadAds().ok());
    QVERIFY(second.setAdsPath(u"y.txt"_s).ok()); // no lock asked for yet: none taken
    QVERIFY(second.lockAds().ok());
    QVERIFY(second.writable().ok());
    // Once locking, another ads path is locked at once.
    QVERIFY(!second.setAdsPath(u"x.txt"_s).ok());
    // A refused path change leaves the workspace unable to write, and asking for the lock again
    // fails while the first instance holds x.txt.
    QVERIFY(!second.writable().ok());
    QVERIFY(!second.lockAds().ok());
    QVERIFY(!second.writable().ok());

    QVERIFY(first->loadAds().ok());
    // Adding an ad writes x.txt at once; its bytes are kept to compare with the later bak file.
    QVERIFY(first->addAd({u"1"_s, u"От первой копии"_s, u"Авто"_s}).ok());
    const QByteArray firstWrote = read(u"x.txt"_s);
    first.reset();
    QVERIFY(!QFile::exists(FileLock::lockPathFor(u"x.txt"_s)));

    // Now x.txt is free. The list second loaded earlier is still kAds, read before the first
    // instance added its ad.
    QVERIFY(second.lockAds().ok());
    QVERIFY(second.saveAds().ok());
    QCOMPARE(read(u"x.txt.bak"_s), firstWrote);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds));
}

void TestWorkspaceLock::leftoversClearedWhenTheFolderIsFree_data()
{
    QTest::addColumn<QString>("otherInstanceOn");
    QTest::addColumn<QStringList>("removed");
    const QStringList ads = {u".x.txt.Ab3dZ9"_s, u".x.txt.bak.000000"_s};
    const QStringList shared = {u".Рубрики.txt.qwERty"_s, u"Выпуски/.запись-a1B2c3"_s,
                                u"Выпуски/.запись-a1B2c3/Объявления.txt"_s,
                                u"Выпуски/2026-01-01 10-00-00/.manifest.json.Zz9Yy8"_s};
    QTest::addRow("no other instance") << QString() << ads + shared;
    QTest::addRow("another instance on another ads file") << u"y.txt"_s << ads;
    QTest::addRow("another instance on this ads file") << u"x.txt"_s << QStringList();
}

void TestWorkspaceLock::leftoversClearedWhenTheFolderIsFree()
{
    QFETCH(QString, otherInstanceOn);
    QFETCH(QStringList, removed);
    // Past the real leftovers come names one step off: a five-character suffix, another ads file,
    // the template, no leading dot, an archive folder without the dot, a document temporary under
    // an issue.
    const QStringList leftovers = {
        u".x.txt.Ab3dZ9"_s, u".x.txt.bak.000000"_s, u".Рубрики.txt.qwERty"_s,
        u"Выпуски/.запись-a1B2c3/Объявления.txt"_s, u"Выпуски/2026-01-01 10-00-00/.manifest.json.Zz9Yy8"_s,
        // look-alikes and other programs' files
        u".x.txt.Ab3dZ"_s, u".y.txt.Ab3dZ9"_s, u".Шаблон.doc.Ab3dZ9"_s, u"x.txt.Ab3dZ9"_s,
        u"Выпуски/.запись-a1B2c/Объявления.txt"_s, u"Выпуски/запись-a1B2c3/Объявления.txt"_s,
        u"Выпуски/2026-01-01 10-00-00/.Объявления.txt.Zz9Yy8"_s};
    for (const QString &name : leftovers) {
        // Nested names need their folders first; for top-level names the path is "." and mkpath
        // succeeds.
        QVERIFY(QDir().mkpath(QFileInfo(name).path()));
        QVERIFY(write(name, "left"));
    }
    // Stands for another instance in the same folder. Its lock file is already in the snapshot, so
    // it is part of what is expected.
    FileLock other;
    if (!otherInstanceOn.isEmpty())
        QCOMPARE(other.take(otherInstanceOn), FileLock::State::Taken);
    auto expected = treeSnapshot(m_dir->path());
    // Each name to be removed must be in the snapshot exactly once, so a mistyped row fails here
    // instead of passing silently.
    for (const QString &name : removed)
        QVERIFY2(expected.remove(name) == 1, qPrintable(name));

    Workspace workspace;
    QCOMPARE(workspace.lockAds().ok(), otherInstanceOn != u"x.txt");
    // Reset lets this instance's lock go, so its lock file does not appear in the comparison.
    workspace.reset();
    QCOMPARE(treeSnapshot(m_dir->path()), expected);
}

void TestWorkspaceLock::killedSavesOfDocumentsCleared_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("kind"); // see TestFiles::leave
    QTest::addColumn<QString>("otherInstanceOn");
    QTest::addColumn<bool>("removed");
    // ours is whether the file is removed when no other instance works in the folder.
    const struct
    {
        const char *name;
        QString left;
        QString kind;
        bool ours;
    } rows[] = {
        {".doc", u".Выпуск.doc.a1B2c3"_s, u"file"_s, true},
        {".docx", u".Выпуск.docx.000000"_s, u"file"_s, true},
        {".docm", u".Выпуск.docm.qwERty"_s, u"file"_s, true},
        {".dot", u".Выпуск.dot.Zz9Yy8"_s, u"file"_s, true},
        {".dotx", u".Выпуск.dotx.Zz9Yy8"_s, u"file"_s, true},
        {".dotm", u".Выпуск.dotm.Zz9Yy8"_s, u"file"_s, true},
        {".odt", u".Выпуск.odt.Zz9Yy8"_s, u"file"_s, true},
        {".ott", u".Выпуск.ott.Zz9Yy8"_s, u"file"_s, true},
        {".rtf", u".Выпуск.rtf.Zz9Yy8"_s, u"file"_s, true},
        {"the issue's PDF", u".Выпуск.pdf.Zz9Yy8"_s, u"file"_s, true},
        {"capital letters", u".ВЫПУСК 12.DOCX.Ab3dZ9"_s, u"file"_s, true},
        // look-alikes and other programs' files
        {"five characters", u".Выпуск.doc.a1B2c"_s, u"file"_s, false},
        {"seven characters", u".Выпуск.doc.a1B2c3d"_s, u"file"_s, false},
        {"a symbolic link", u".Выпуск.doc.a1B2c3"_s, u"link"_s, false},
        {"a folder", u".Выпуск.doc.a1B2c3"_s, u"folder"_s, false},
        {"the template's", u".Шаблон.doc.a1B2c3"_s, u"file"_s, false},
        {"an extension alone", u"..doc.a1B2c3"_s, u"file"_s, false},
        {"another program's", u".фото.jpg.AbCdEf"_s, u"file"_s, false},
        {"a spreadsheet", u".Выпуск.xlsx.AbCdEf"_s, u"file"_s, false},
        {"in a folder below", u"sub/.Выпуск.doc.a1B2c3"_s, u"file"_s, false},
    };
    // Each row runs twice. With another instance on y.txt nothing is removed, since that instance
    // may be saving the very document.
    for (const auto &row : rows) {
        QTest::addRow("%s", row.name) << row.left << row.kind << QString() << row.ours;
        QTest::addRow("%s, another instance in the folder", row.name)
            << row.left << row.kind << u"y.txt"_s << false;
    }
}

// A build killed while saving an issue document left its temporary file; the
// next instance to take the ads file removes those of its folder, only its
// own, and only when no other instance works there (one may be saving).
void TestWorkspaceLock::killedSavesOfDocumentsCleared()
{
    QFETCH(QString, left);
    QFETCH(QString, kind);
    QFETCH(QString, otherInstanceOn);
    QFETCH(bool, removed);
    // Made in every row so the trees compare alike; the "in a folder below" row puts its file
    // there.
    QVERIFY(QDir().mkdir(u"sub"_s));
    QVERIFY(leave(left, kind));
    FileLock other;
    if (!otherInstanceOn.isEmpty())
        QCOMPARE(other.take(otherInstanceOn), FileLock::State::Taken);
    auto expected = treeSnapshot(m_dir->path());
    if (removed)
        QCOMPARE(expected.remove(left), 1);

    Workspace workspace;
    QVERIFY(workspace.lockAds().ok());
    workspace.reset();
    QCOMPARE(treeSnapshot(m_dir->path()), expected);
}

// The third row: with no ads, a build changes nothing in the ads file, so its record stands
// whether or not the file was rewritten.
void TestWorkspaceLock::unchargedIssueDoesNotStand_data()
{
    QTest::addColumn<QStringList>("ads");
    QTest::addColumn<bool>("charged");
    QTest::addColumn<bool>("stands");
    QTest::addRow("charged") << kAds << true << true;
    QTest::addRow("killed before the ads file was rewritten") << kAds << false << false;
    QTest::addRow("no ads: charging changes nothing") << QStringList() << false << true;
}

// A build killed after its archive record and before the ads file was
// rewritten charged nothing: its record must not stand as an issue to take
// back (restoring its list would change nothing, and then the issue before it
// would look charged twice).
void TestWorkspaceLock::unchargedIssueDoesNotStand()
{
    QFETCH(QStringList, ads);
    QFETCH(bool, charged);
    QFETCH(bool, stands);
    // Written here too so the empty row starts from an empty ads file, not init's kAds.
    QVERIFY(write(u"x.txt"_s, adsFileBytes(ads)));
    {
        Workspace building;
        QVERIFY(building.lockAds().ok());
        QVERIFY(building.loadAds().ok());
        DocumentAssembler engine;
        const Workspace::BuildOutcome outcome = building.buildIssue(u"Выпуск.doc"_s, engine, 1);
        QVERIFY2(outcome.document.ok(), qPrintable(outcome.document.message()));
        QVERIFY(outcome.saved.ok());
    }
    // Putting the pre-build bytes back imitates a build killed after its archive record and before
    // the ads file was rewritten.
    if (!charged)
        QVERIFY(write(u"x.txt"_s, adsFileBytes(ads)));

    Workspace next;
    QVERIFY(next.lockAds().ok());
    QVERIFY(next.loadAds().ok());
    // A Result around an optional: ok means the archive could be read, and the optional holds the
    // issue only when its record stands.
    const auto last = next.lastIssue();
    QVERIFY(last.ok());
    QCOMPARE(last.value().has_value(), stands);
    // Charged: kAds lost its 1-run ad and the other went from 3 runs to 2. Otherwise the file
    // keeps what was written before the build.
    QCOMPARE(read(u"x.txt"_s),
             charged ? adsFileBytes({u"2|Требуется продавец|Работа|"_s}) : adsFileBytes(ads));
}

QTEST_GUILESS_MAIN(TestWorkspaceLock)
#include "test_workspacelock.moc"
