// Ads imported from a table: appended in one save, one step of the edit
// history that undo takes back whole, nothing changed when the save fails.

#include "files/AtomicFile.h"
#include "workspace/Workspace.h"

#include <QTest>

#include "AdLines.h"
#include "TestFiles.h"

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// The two ads written to x.txt before each test, as adLines renders them: number, text and rubric,
// each followed by a bar.
const QStringList kBefore = {u"1|Продам гараж|Авто|"_s, u"2|Куплю шины|Авто|"_s};
// Three ads to import. One reuses number 1, which is already in kBefore. One has a semicolon and
// quotes in its text. One has an empty rubric.
const QList<ComposedAd> kImported = {{u"3"_s, u"Сдам дом; дёшево"_s, u"Недвижимость"_s},
                                     {u"1"_s, u"Требуется \"повар\""_s, u"Работа"_s},
                                     {u"5"_s, u"Latin ё"_s, QString()}};
// The lines kImported should become, in the same order; the empty rubric of the third ad gives
// "5|Latin ё||".
const QStringList kImportedLines = {u"3|Сдам дом; дёшево|Недвижимость|"_s, u"1|Требуется \"повар\"|Работа|"_s,
                                    u"5|Latin ё||"_s};

} // namespace

class TestImportAds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void oneStepUndoTakesBackWhole();
    void laterEditsTakenBackFirst();
    void failedSaveKeepsTheList();
    void refusedFieldChangesNothing();

private:
    // The workspace's current ads as lines, so they compare directly with kBefore and
    // kImportedLines.
    QStringList list() const { return adLines(m_workspace->ads().ads()); }

    std::unique_ptr<ScratchWorkingFolder> m_dir;
    std::unique_ptr<Workspace> m_workspace;
};

void TestImportAds::init()
{
    m_dir = std::make_unique<ScratchWorkingFolder>();
    QVERIFY(m_dir->isValid());
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kBefore)));
    m_workspace = std::make_unique<Workspace>();
    // Each test starts from kBefore loaded from x.txt, with the file locked before it is loaded
    // and nothing yet in the history.
    QVERIFY(m_workspace->lockAds().ok());
    QVERIFY(m_workspace->loadAds().ok());
}

void TestImportAds::cleanup()
{
    // The workspace is destroyed before the scratch folder it works in.
    m_workspace.reset();
    m_dir.reset();
}

void TestImportAds::oneStepUndoTakesBackWhole()
{
    QVERIFY(m_workspace->importAds(kImported).ok());
    const QStringList after = kBefore + kImportedLines;
    QCOMPARE(list(), after);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(after));
    QCOMPARE(m_workspace->history().nextUndo(), EditHistory::Edit::Import);

    QVERIFY(m_workspace->undo().ok());
    QCOMPARE(list(), kBefore);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kBefore));
    QVERIFY(!m_workspace->history().nextUndo());
    QCOMPARE(m_workspace->history().nextRedo(), EditHistory::Edit::Import);

    QVERIFY(m_workspace->redo().ok());
    QCOMPARE(list(), after);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(after));
    // Back and forth again: the step keeps its ads each time.
    QVERIFY(m_workspace->undo().ok());
    QVERIFY(m_workspace->redo().ok());
    QCOMPARE(list(), after);

    // Nothing to import changes nothing and records nothing.
    QVERIFY(m_workspace->importAds({}).ok());
    QVERIFY(m_workspace->undo().ok());
    QCOMPARE(list(), kBefore);
}

void TestImportAds::laterEditsTakenBackFirst()
{
    QVERIFY(m_workspace->importAds(kImported).ok());
    QVERIFY(m_workspace->addAd({u"2"_s, u"Ещё"_s, u"Авто"_s}).ok());
    QVERIFY(m_workspace->importAds({kImported.first()}).ok());
    // The history now holds import, add, single import; these two undos take back the single
    // import and then the added ad.
    QVERIFY(m_workspace->undo().ok());
    QVERIFY(m_workspace->undo().ok());
    QCOMPARE(list(), kBefore + kImportedLines);
    QVERIFY(m_workspace->undo().ok());
    QCOMPARE(list(), kBefore);
    QVERIFY(m_workspace->redo().ok());
    QVERIFY(m_workspace->redo().ok());
    QVERIFY(m_workspace->redo().ok());
    // Redo replays all three steps in order: kBefore, the three imported lines, the added ad, then
    // the first imported ad again with its number 3 repeated.
    QCOMPARE(list(), (kBefore + kImportedLines + QStringList{u"2|Ещё|Авто|"_s, kImportedLines.first()}));
    // A new edit drops the steps taken back, imports among them.
    QVERIFY(m_workspace->undo().ok());
    QVERIFY(m_workspace->addAd({u"1"_s, u"Новое"_s, u"Авто"_s}).ok());
    QVERIFY(!m_workspace->history().nextRedo());
}

void TestImportAds::failedSaveKeepsTheList()
{
    QVERIFY(m_workspace->addAd({u"2"_s, u"Ещё"_s, u"Авто"_s}).ok());
    const QStringList before = list();
    const QByteArray file = read(u"x.txt"_s);
    // The injected ENOSPC surfaces as "Disk full"; the list, the file and the Add on top of the
    // history stay as they were.
    AtomicFile::injectWriteFailureForTests(0, ENOSPC);
    const Status failed = m_workspace->importAds(kImported);
    QCOMPARE(failed.message(), u"Disk full"_s);
    QCOMPARE(list(), before);
    QCOMPARE(read(u"x.txt"_s), file);
    QCOMPARE(m_workspace->history().nextUndo(), EditHistory::Edit::Add);
}

void TestImportAds::refusedFieldChangesNothing()
{
    const QByteArray file = read(u"x.txt"_s);
    QList<ComposedAd> ads = kImported;
    // A bar inside a field's text is refused. The three valid ads before it are not added either,
    // and no step is recorded.
    ads << ComposedAd{u"1"_s, u"a|b"_s, u"Авто"_s};
    QVERIFY(m_workspace->importAds(ads).message().contains(u"«|»"_s));
    QCOMPARE(list(), kBefore);
    QCOMPARE(read(u"x.txt"_s), file);
    QVERIFY(!m_workspace->history().nextUndo());
}

QTEST_GUILESS_MAIN(TestImportAds)
#include "test_importads.moc"
