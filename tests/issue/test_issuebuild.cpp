// Whole builds on a scratch working folder, read back by independent readers:
// the buckets, the issue document, expiry and the ads file, and every way a
// build can stop or be refused.

#include "files/AtomicFile.h"
#include "issue/IssueArchive.h"
#include "issue/IssuePlan.h"
#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include "AdLines.h"
#include "TestFiles.h"
#include "WriteFaults.h"
#include "word/WordTestSupport.h"

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Rubric list: Авто twice, an empty line, and a rubric without ads.
const QByteArray kRubrics =
    "\xc0\xe2\xf2\xee\r\n\xd0\xe0\xe1\xee\xf2\xe0\r\n\xc0\xe2\xf2\xee\r\n\r\n\xcf\xf3\xf1\xf2\xe0\xff";
// Each line has the form count|text|rubric|. The first ad (count 1) and the fourth ("1 раз") are
// printed for the last time and removed. The fourth has no rubric, so it goes to the ".txt" bucket
// and prints under an empty heading.
const QStringList kAds = {
    u"1|Продам «Ниву» 2010 г.|Авто|"_s, u"2|Требуется продавец|Работа|"_s, u"3|Куплю гараж|Авто|"_s,
    u"1 раз|Без рубрики||"_s,           u"0|Ищу бухгалтера|Работа|"_s,
};
// What follows the template's own paragraphs.
const QStringList kPrinted = {
    u"Авто"_s,   u"Продам «Ниву» 2010 г."_s, u"Куплю гараж"_s,
    u"Работа"_s, u"Требуется продавец"_s,    u"Ищу бухгалтера"_s,
    u"Авто"_s,   u"Продам «Ниву» 2010 г."_s, u"Куплю гараж"_s,
    QString(),   u"Без рубрики"_s,           u"Пустая"_s,
};
// The ads left after one build, each count lowered by one: 2 becomes 1, 3 becomes 2, and 0 becomes
// -1, which stays in the list.
const QStringList kAfterExpiry = {u"1|Требуется продавец|Работа|"_s, u"2|Куплю гараж|Авто|"_s,
                                  u"-1|Ищу бухгалтера|Работа|"_s};

// The hidden entries of the working folder and of its folder "sub" (see
// TestFiles::listing), by relative path, but the empty rubric's bucket ".txt".
QMap<QString, QByteArray> hiddenEntries()
{
    QMap<QString, QByteArray> entries;
    for (const QString &folder : {u"."_s, u"sub"_s}) {
        const QMap<QString, QByteArray> all = listing(folder);
        for (auto entry = all.begin(); entry != all.end(); ++entry) {
            // ".txt" is skipped because the build itself writes the empty rubric's bucket (kAds
            // has an ad without a rubric). A listing taken after the build would differ from one
            // taken before by that file alone.
            if (entry.key().startsWith(u'.') && entry.key() != u".txt"_s)
                entries.insert(QDir::cleanPath(folder + u'/' + entry.key()), entry.value());
        }
    }
    return entries;
}

} // namespace

class TestIssueBuild : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void wholeBuild_data();
    void wholeBuild();
    void styledBuild();
    void unlistedRubric_data();
    void unlistedRubric();
    void noAds();
    void oneFileUnderTwoNames();
    void failedSteps_data();
    void failedSteps();
    void refusedBucketNames_data();
    void refusedBucketNames();
    void refusedTargets_data();
    void refusedTargets();
    void failedSaveKeepsEarlierIssue();
    void adsFileSaveFailsAfterTheBuild();
    void killedSaveClearedByTheNextBuild_data();
    void killedSaveClearedByTheNextBuild();

    void previewAgreesWithTheBuild();
    void previewProblems_data();
    void previewProblems();
    void archiveRecordPerBuild();
    void failedArchiveConsumesNothing();
    void buildFailsAtEveryCall_data();
    void buildFailsAtEveryCall();
    void takeBack_data();
    void takeBack();

private:
    // Lays down the rubric list, the ads file and the template (from the
    // engine's fixtures), and loads the ads.
    void setUpFolder(const QStringList &ads, const QString &templateFixture = u"template.docx"_s);
    // cellRow is passed on to buildIssue unchanged; every test here keeps its default.
    Workspace::BuildOutcome build(const QString &target = u"Выпуск.doc"_s, int cellRow = 1);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    // A new Workspace is made for each run. takeBack also replaces it in the middle of a test to
    // act out a restart that loads everything from disk.
    std::unique_ptr<Workspace> m_workspace;
    // One engine serves every build in a run. Tests check isOpen afterwards to show that no
    // document is left held, whether the build succeeded or failed.
    DocumentAssembler m_engine;
};

void TestIssueBuild::init()
{
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_workspace = std::make_unique<Workspace>();
}

void TestIssueBuild::cleanup()
{
    // The workspace goes before its folder is restored and deleted.
    m_workspace.reset();
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestIssueBuild::setUpFolder(const QStringList &ads, const QString &templateFixture)
{
    QVERIFY(write(u"Рубрики.txt"_s, kRubrics));
    QVERIFY(write(u"x.txt"_s, adsFileBytes(ads)));
    QVERIFY(QFile::copy(WordTest::fixture(templateFixture), u"Шаблон.doc"_s));
    // The copied template gets owner read and write, so that tests that later overwrite or rename
    // it (failedSteps, refusedBucketNames) can do so.
    QVERIFY(QFile::setPermissions(u"Шаблон.doc"_s, QFile::ReadOwner | QFile::WriteOwner));
    // The ads are loaded only once the rubric list, ads file and template all exist.
    QVERIFY(m_workspace->loadAds().ok());
}

Workspace::BuildOutcome TestIssueBuild::build(const QString &target, int cellRow)
{
    return m_workspace->buildIssue(target, m_engine, cellRow);
}

void TestIssueBuild::wholeBuild_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("reader");
    QTest::addRow("docx") << u"template.docx"_s << u"docx"_s;
    QTest::addRow("odt") << u"template.odt"_s << u"odt"_s;
    QTest::addRow("rtf") << u"template.rtf"_s << u"rtf"_s;
}

// Headings in the list's order (a rubric listed twice prints twice, the empty
// line heads the ads of empty rubric), ads in list order, then expiry.
void TestIssueBuild::wholeBuild()
{
    QFETCH(QString, fixture);
    QFETCH(QString, reader);
    setUpFolder(kAds, fixture);
    // Stale content in the empty rubric's bucket must vanish, because each build empties the
    // buckets before it appends to them.
    QVERIFY(write(u".txt"_s, "stale\r\n"));
    // A current row is set so that the test can check where it ends up after expiry removes rows.
    m_workspace->setCurrentRow(4);

    const Workspace::BuildOutcome outcome = build();
    QVERIFY2(outcome.document.ok(), qPrintable(outcome.document.message()));
    QVERIFY2(outcome.saved.ok(), qPrintable(outcome.saved.message()));

    QStringList templateParagraphs, paragraphs;
    QString error;
    QVERIFY2(WordTest::readParagraphs(reader, WordTest::fixture(fixture), templateParagraphs, error),
             qPrintable(error));
    QVERIFY2(WordTest::readParagraphs(reader, u"Выпуск.doc"_s, paragraphs, error), qPrintable(error));
    // The issue is the template's own paragraphs followed by exactly kPrinted.
    QCOMPARE(paragraphs, templateParagraphs + kPrinted);
    // The template file is left byte for byte as the fixture was.
    QCOMPARE(read(u"Шаблон.doc"_s), read(WordTest::fixture(fixture)));

    // Buckets: emptied, then one line per ad in list order.
    QCOMPARE(read(u"Авто.txt"_s), cp1251(u"Продам «Ниву» 2010 г.\r\nКуплю гараж\r\n"_s));
    QCOMPARE(read(u"Работа.txt"_s), cp1251(u"Требуется продавец\r\nИщу бухгалтера\r\n"_s));
    QCOMPARE(read(u".txt"_s), cp1251(u"Без рубрики\r\n"_s));
    // A listed rubric without ads still has its bucket emptied, so the file is there but has no
    // content.
    QCOMPARE(read(u"Пустая.txt"_s), QByteArray());

    // Rows 1 and 4 ran out ("1" and "1 раз"); the others counted down.
    QCOMPARE(adLines(m_workspace->ads().ads()), kAfterExpiry);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAfterExpiry));
    // expiry.removed counts rows from 0, so 0 and 3 are the first and fourth ads.
    QCOMPARE(QList<int>(outcome.expiry.removed.begin(), outcome.expiry.removed.end()), (QList<int>{0, 3}));
    QCOMPARE(m_workspace->currentRow(), 3); // row 4 was the second removal, counted after the first
    QVERIFY(!m_engine.isOpen());
}

// A template with «Рубрика» and «Объявление» paragraph styles: every heading
// and every ad takes its style, the template's own paragraphs keep theirs.
void TestIssueBuild::styledBuild()
{
    setUpFolder(kAds, u"styled.docx"_s);
    m_workspace->setCurrentRow(4);
    const Workspace::BuildOutcome outcome = build();
    QVERIFY2(outcome.document.ok(), qPrintable(outcome.document.message()));

    QList<QStringList> expected, paragraphs;
    QString error;
    QVERIFY2(WordTest::readStyles(u"docx"_s, WordTest::fixture(u"styled.docx"_s), expected, error),
             qPrintable(error));
    // Positions in kPrinted of Авто, Работа, Авто, the empty heading and Пустая. Every other
    // position holds an ad.
    const QList<int> headings = {0, 3, 6, 9, 11};
    for (int i = 0; i < kPrinted.size(); ++i)
        expected.append({headings.contains(i) ? u"рубрика"_s : u"объявление"_s, kPrinted[i]});
    QVERIFY2(WordTest::readStyles(u"docx"_s, u"Выпуск.doc"_s, paragraphs, error), qPrintable(error));
    QCOMPARE(paragraphs, expected);
}

void TestIssueBuild::unlistedRubric_data()
{
    QTest::addColumn<bool>("staleBucket");
    QTest::addRow("with a bucket left from before") << true;
    QTest::addRow("without a bucket") << false;
}

// An ad whose rubric is not in the list: with a bucket left from an earlier
// build its text goes there and is not printed, and it is still charged;
// without one the build stops at it, having emptied the listed buckets and
// appended the ads before it, and nothing else happens.
void TestIssueBuild::unlistedRubric()
{
    QFETCH(bool, staleBucket);
    // The ad with the unlisted rubric "Снято" sits between two listed ones. Its count of 1 would
    // make it run out.
    const QStringList ads = {u"2|До|Авто|"_s, u"1|Сирота|Снято|"_s, u"2|После|Авто|"_s};
    setUpFolder(ads);
    // Авто.txt starts with old content, so the test can show that the listed bucket is emptied
    // before ads are appended.
    QVERIFY(write(u"Авто.txt"_s, "old\r\n"));
    if (staleBucket)
        QVERIFY(write(u"Снято.txt"_s, "old\r\n"));
    // The current row is checked again on the failing path to show that the build left it
    // unchanged.
    m_workspace->setCurrentRow(2);

    const Workspace::BuildOutcome outcome = build();
    if (staleBucket) {
        QVERIFY2(outcome.document.ok(), qPrintable(outcome.document.message()));
        // The unlisted bucket is appended to, not emptied: its old line stays and the orphan's
        // text follows it.
        QCOMPARE(read(u"Снято.txt"_s), QByteArray("old\r\n") + cp1251(u"Сирота\r\n"_s));
        QCOMPARE(read(u"Авто.txt"_s), cp1251(u"До\r\nПосле\r\n"_s));
        QStringList paragraphs;
        QString error;
        QVERIFY2(WordTest::readParagraphs(u"docx"_s, u"Выпуск.doc"_s, paragraphs, error), qPrintable(error));
        QVERIFY(!paragraphs.contains(u"Сирота"_s));
        // The orphan was charged even though it was not printed: its count of 1 ran out and it was
        // removed, while the other two went from 2 to 1.
        QCOMPARE(adLines(m_workspace->ads().ads()), (QStringList{u"1|До|Авто|"_s, u"1|После|Авто|"_s}));
        return;
    }
    QCOMPARE(outcome.document.message(), u"File not found"_s);
    // Only the ad before the orphan reached Авто.txt; the build stopped before "После".
    QCOMPARE(read(u"Авто.txt"_s), cp1251(u"До\r\n"_s));
    QCOMPARE(read(u"Снято.txt"_s), QByteArray("<missing>"));
    QVERIFY(!QFile::exists(u"Выпуск.doc"_s));
    QCOMPARE(adLines(m_workspace->ads().ads()), ads);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(ads));
    QCOMPARE(m_workspace->currentRow(), 2);
}

void TestIssueBuild::noAds()
{
    // An issue with no ads still prints every heading of the list, including the repeated Авто and
    // the empty line, and writes the ads file back empty.
    setUpFolder({});
    const Workspace::BuildOutcome outcome = build();
    QVERIFY2(outcome.document.ok(), qPrintable(outcome.document.message()));
    QStringList templateParagraphs, paragraphs;
    QString error;
    QVERIFY(WordTest::readParagraphs(u"docx"_s, WordTest::fixture(u"template.docx"_s), templateParagraphs,
                                     error));
    QVERIFY2(WordTest::readParagraphs(u"docx"_s, u"Выпуск.doc"_s, paragraphs, error), qPrintable(error));
    const QStringList headings = {u"Авто"_s, u"Работа"_s, u"Авто"_s, QString(), u"Пустая"_s};
    QCOMPARE(paragraphs, templateParagraphs + headings);
    QCOMPARE(read(u"x.txt"_s), QByteArray());
}

// Two rubric names that reach one file share one bucket, which receives the
// ads of both in list order, and each heading prints all of them.
void TestIssueBuild::oneFileUnderTwoNames()
{
    setUpFolder({u"1|a1|Авто|"_s, u"1|w1|Работа|"_s, u"1|a2|Авто|"_s});
    // Авто.txt is made empty, and Работа.txt is removed and then recreated as a link to it, since
    // QFile::link fails when its target name already exists.
    QVERIFY(write(u"Авто.txt"_s, QByteArray()));
    QVERIFY(QFile::remove(u"Работа.txt"_s) || !QFile::exists(u"Работа.txt"_s));
    QVERIFY(QFile::link(u"Авто.txt"_s, u"Работа.txt"_s));
    const Workspace::BuildOutcome outcome = build();
    QVERIFY2(outcome.document.ok(), qPrintable(outcome.document.message()));
    // The shared file ends up holding all three ads. That shows every bucket is emptied before any
    // ad is appended; emptying Работа after a1 had been written would have lost a1.
    QCOMPARE(read(u"Авто.txt"_s), QByteArray("a1\r\nw1\r\na2\r\n"));
    QStringList paragraphs;
    QString error;
    QVERIFY(WordTest::readParagraphs(u"docx"_s, u"Выпуск.doc"_s, paragraphs, error));
    // indexOf finds the first Авто heading. The next eight paragraphs show each of the two
    // headings printing the whole shared bucket.
    QCOMPARE(paragraphs.mid(paragraphs.indexOf(u"Авто"_s), 8),
             (QStringList{u"Авто"_s, u"a1"_s, u"w1"_s, u"a2"_s, u"Работа"_s, u"a1"_s, u"w1"_s, u"a2"_s}));
}

void TestIssueBuild::failedSteps_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message"); // the start of it
    // Each row breaks one input. The message column holds only the start of the expected message,
    // because the rest names a path or a reason.
    QTest::addRow("missing rubric list") << u"rubrics"_s << u"File not found"_s;
    QTest::addRow("missing template") << u"template"_s << u"Шаблон «"_s;
    QTest::addRow("template of an unknown kind") << u"bad template"_s << u"Файл «"_s;
    QTest::addRow("target in a missing folder") << u"target"_s << u"Не удалось сохранить документ"_s;
}

// A build that stops consumes no insertion: the list, the ads file and
// CurrentRow stay as they were, and the engine holds nothing.
void TestIssueBuild::failedSteps()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    setUpFolder(kAds);
    QString target = u"Выпуск.doc"_s;
    if (what == u"rubrics"_s)
        QVERIFY(QFile::remove(u"Рубрики.txt"_s));
    else if (what == u"template"_s)
        QVERIFY(QFile::remove(u"Шаблон.doc"_s));
    else if (what == u"bad template"_s)
        QVERIFY(write(u"Шаблон.doc"_s, "plain text"));
    else
        target = u"нет такой папки/Выпуск.doc"_s;
    m_workspace->setCurrentRow(2);

    const Workspace::BuildOutcome outcome = build(target);
    QVERIFY(!outcome.document.ok());
    QVERIFY2(outcome.document.message().startsWith(message), qPrintable(outcome.document.message()));
    QCOMPARE(adLines(m_workspace->ads().ads()), kAds);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds));
    QCOMPARE(m_workspace->currentRow(), 2);
    // No issue document is created, not even a partial one.
    QVERIFY(!QFile::exists(u"Выпуск.doc"_s));
    QVERIFY(!m_engine.isOpen());
    // The buckets were rebuilt before the engine was reached.
    if (what != u"rubrics"_s)
        QCOMPARE(read(u"Авто.txt"_s), cp1251(u"Продам «Ниву» 2010 г.\r\nКуплю гараж\r\n"_s));
}

void TestIssueBuild::refusedBucketNames_data()
{
    QTest::addColumn<QByteArray>("rubricLine"); // added to the rubric list
    QTest::addColumn<QString>("adRubric");      // an ad of this rubric is added
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<QString>("named"); // the message names this rubric
    // Each row makes a bucket name collide with a file the build uses, or point outside the
    // folder. Rubric "x" gives x.txt (the ads file), "Рубрики" gives the rubric list, "tpl" gives
    // the renamed template tpl.txt, "issue" gives the target issue.txt, and "Папка" names a
    // folder. The last two rows bring the rubric in through an ad instead of the list.
    QTest::addRow("the ads file") << QByteArray("x") << QString() << QString() << u"«x»"_s;
    QTest::addRow("the rubric list") << cp1251(u"Рубрики"_s) << QString() << QString() << u"«Рубрики»"_s;
    QTest::addRow("the template") << QByteArray("tpl") << QString() << u"tpl.txt"_s << u"«tpl»"_s;
    QTest::addRow("the target") << QByteArray("issue") << QString() << QString() << u"«issue»"_s;
    QTest::addRow("a parent folder") << cp1251(u"../Рубрики"_s) << QString() << QString()
                                     << u"«../Рубрики»"_s;
    QTest::addRow("an absolute path") << QByteArray("/home/x") << QString() << QString() << u"«/home/x»"_s;
    QTest::addRow("a folder") << cp1251(u"Папка"_s) << QString() << QString() << u"«Папка»"_s;
    QTest::addRow("an unlisted ad rubric: the ads file") << QByteArray() << u"x"_s << QString() << u"«x»"_s;
    QTest::addRow("an unlisted ad rubric with a slash")
        << QByteArray() << u"a/b"_s << QString() << u"«a/b»"_s;
}

// Such a rubric stops the build before any file is touched.
void TestIssueBuild::refusedBucketNames()
{
    QFETCH(QByteArray, rubricLine);
    QFETCH(QString, adRubric);
    QFETCH(QString, templatePath);
    QFETCH(QString, named);
    QStringList ads = kAds;
    if (!adRubric.isEmpty())
        ads << u"1|текст|"_s + adRubric + u'|';
    setUpFolder(ads);
    if (!rubricLine.isEmpty())
        QVERIFY(write(u"Рубрики.txt"_s, kRubrics + "\r\n" + rubricLine));
    if (!templatePath.isEmpty()) {
        QVERIFY(QFile::rename(u"Шаблон.doc"_s, templatePath));
        m_workspace->setTemplatePath(templatePath);
    }
    // Папка.txt is a folder, for the "a folder" row. It is made in every row and belongs to the
    // snapshot.
    QVERIFY(QDir().mkdir(u"Папка.txt"_s));
    QVERIFY(write(u"Авто.txt"_s, "old\r\n"));
    // The snapshot is taken after all setup, including Авто.txt with its old line. An equal
    // snapshot after the build shows that not even the listed buckets were emptied.
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());

    // The target issue.txt is what the rubric "issue" would collide with.
    const Workspace::BuildOutcome outcome = build(u"issue.txt"_s);
    QVERIFY(!outcome.document.ok());
    QVERIFY2(outcome.document.message().startsWith(u"Рубрику "_s + named),
             qPrintable(outcome.document.message()));
    QCOMPARE(snapshot(m_dir->path()), before);
    QCOMPARE(adLines(m_workspace->ads().ads()), ads);
}

void TestIssueBuild::refusedTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("why");
    QTest::addRow("empty") << QString() << u"Не задано имя файла выпуска"_s;
    QTest::addRow("the template") << u"Шаблон.doc"_s << u"это шаблон"_s;
    // sub is created below, so this spelling also resolves on disk, where it names Шаблон.doc.
    QTest::addRow("the template, spelt another way") << u"./sub/../Шаблон.doc"_s << u"это шаблон"_s;
    QTest::addRow("the ads file") << u"x.txt"_s << u"это файл объявлений"_s;
    QTest::addRow("the rubric list") << u"Рубрики.txt"_s << u"это список рубрик"_s;
}

void TestIssueBuild::refusedTargets()
{
    QFETCH(QString, target);
    QFETCH(QString, why);
    setUpFolder(kAds);
    QVERIFY(QDir().mkdir(u"sub"_s));
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());
    const Workspace::BuildOutcome outcome = build(target);
    QVERIFY(!outcome.document.ok());
    QVERIFY2(outcome.document.message().contains(why), qPrintable(outcome.document.message()));
    // A refused target leaves every file in the folder as it was.
    QCOMPARE(snapshot(m_dir->path()), before);
    QCOMPARE(adLines(m_workspace->ads().ads()), kAds);
}

// The issue document is written atomically: a failed save leaves an earlier
// file of that name whole.
void TestIssueBuild::failedSaveKeepsEarlierIssue()
{
    setUpFolder(kAds);
    QVERIFY(write(u"Выпуск.doc"_s, "the last issue"));
    // Injects ENOSPC into AtomicFile's writes, so the document's save fails after the earlier
    // steps have run.
    AtomicFile::injectWriteFailureForTests(10, ENOSPC);
    const Workspace::BuildOutcome outcome = build();
    QVERIFY(!outcome.document.ok());
    QCOMPARE(read(u"Выпуск.doc"_s), QByteArray("the last issue"));
    // The ads file stays uncharged because the document was never saved.
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds));
}

// The document is saved, expiry has run, but the ads file cannot be written:
// the list holds the charged ads and the file the old ones until a later save.
void TestIssueBuild::adsFileSaveFailsAfterTheBuild()
{
    setUpFolder(kAds);
    // With the ads file read-only for its owner, the build can save the document and then fail
    // only when it rewrites x.txt.
    QVERIFY(QFile::setPermissions(u"x.txt"_s, QFile::ReadOwner));
    const Workspace::BuildOutcome outcome = build();
    QVERIFY(outcome.document.ok());
    QCOMPARE(outcome.saved.message(), u"File access denied"_s);
    QCOMPARE(adLines(m_workspace->ads().ads()), kAfterExpiry);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds));
    QVERIFY(QFile::setPermissions(u"x.txt"_s, QFile::ReadOwner | QFile::WriteOwner));
    // Once write permission is back, a plain saveAds writes the charged list that the workspace
    // kept in memory.
    QVERIFY(m_workspace->saveAds().ok());
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAfterExpiry));
}

void TestIssueBuild::killedSaveClearedByTheNextBuild_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("kind"); // see TestFiles::leave
    QTest::addColumn<bool>("removed");
    const QString issue = u"Выпуск.doc"_s;
    const QString link = u"Ссылка.doc"_s; // to sub/Настоящий.doc
    const QString file = u"file"_s;
    // The temporary name is "." plus the document name plus "." plus exactly six letters or
    // digits. The five- and seven-character rows show that the length is checked.
    QTest::addRow("the document's") << issue << u".Выпуск.doc.a1B2c3"_s << file << true;
    QTest::addRow("digits only") << issue << u".Выпуск.doc.000000"_s << file << true;
    // When the target is a link, the temporary file lies beside the linked file in sub. The same
    // name beside the link itself belongs to no save of this build.
    QTest::addRow("the document's, through a link") << link << u"sub/.Настоящий.doc.Zz9Yy8"_s << file << true;
    // look-alikes, and what is not this build's to remove
    QTest::addRow("beside the link") << link << u".Ссылка.doc.Zz9Yy8"_s << file << false;
    QTest::addRow("five characters") << issue << u".Выпуск.doc.a1B2c"_s << file << false;
    QTest::addRow("seven characters") << issue << u".Выпуск.doc.a1B2c3d"_s << file << false;
    // A symbolic link or a folder carrying a matching name is not removed.
    QTest::addRow("a symbolic link") << issue << u".Выпуск.doc.a1B2c3"_s << u"link"_s << false;
    QTest::addRow("a folder") << issue << u".Выпуск.doc.a1B2c3"_s << u"folder"_s << false;
    QTest::addRow("another document's") << issue << u".Другой.doc.a1B2c3"_s << file << false;
    QTest::addRow("the ads file's") << issue << u".x.txt.AbCdEf"_s << file << false;
    QTest::addRow("another program's") << issue << u".фото.jpg.AbCdEf"_s << file << false;
}

// A build killed while saving the document left its temporary file beside
// it; the next build into that document removes it, and nothing else.
void TestIssueBuild::killedSaveClearedByTheNextBuild()
{
    QFETCH(QString, target);
    QFETCH(QString, left);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    setUpFolder(kAds);
    QVERIFY(QDir().mkdir(u"sub"_s));
    QVERIFY(write(u"sub/Настоящий.doc"_s, "the last issue"));
    QVERIFY(QFile::link(u"sub/Настоящий.doc"_s, u"Ссылка.doc"_s));
    QVERIFY(leave(left, kind));
    // The expected set is every hidden entry from before the build, minus the leftover when it
    // should go. Comparing it with the set afterwards shows the build removed nothing else and
    // left no temporary file of its own.
    auto expected = hiddenEntries();
    QVERIFY(expected.contains(left));
    if (removed)
        expected.remove(left);

    const Workspace::BuildOutcome outcome = build(target);
    QVERIFY2(outcome.document.ok(), qPrintable(outcome.document.message()));
    QCOMPARE(hiddenEntries(), expected);
    // "PK" begins every zip file, and so the saved DOCX. Ссылка.doc reads as a new issue only when
    // the build went through the link; otherwise it still shows "the last issue".
    QVERIFY(read(u"Ссылка.doc"_s).startsWith("PK") == (target == u"Ссылка.doc"_s));
}

// The preview is worked out by the build's own rules: what it shows per
// rubric is what the document prints, and what it marks as running out is
// what expiry removes.
void TestIssueBuild::previewAgreesWithTheBuild()
{
    // Adds an ad with an unlisted rubric that has a bucket (Снято.txt below) and a further Авто
    // ad, so the plan must cover both cases.
    const QStringList ads = kAds + QStringList{u"abc|Сирота|Снято|"_s, u"2|Ещё в Авто|Авто|"_s};
    setUpFolder(ads);
    QVERIFY(write(u"Снято.txt"_s, "old\r\n"));
    // make receives the ads and the names of the ads file, rubric list, template and target, and
    // writes nothing.
    const IssuePlan::Plan plan = IssuePlan::make(
        m_workspace->ads().ads(), {u"x.txt"_s, u"Рубрики.txt"_s, u"Шаблон.doc"_s, u"Выпуск.doc"_s});
    QStringList planned;
    for (const IssuePlan::Section &section : plan.sections) {
        planned << section.rubric;
        for (const int ad : section.ads)
            planned << m_workspace->ads().cell(ad, AdList::Text);
    }
    std::vector<int> marked;
    // lastInsertion holds one flag per ad row. The flagged indexes are the ads the preview says
    // run out.
    for (int i = 0; i < int(plan.lastInsertion.size()); ++i) {
        if (plan.lastInsertion[size_t(i)])
            marked.push_back(i);
    }

    const Workspace::BuildOutcome outcome = build();
    QVERIFY2(outcome.document.ok(), qPrintable(outcome.document.message()));
    QStringList templateParagraphs, paragraphs;
    QString error;
    QVERIFY(WordTest::readParagraphs(u"docx"_s, WordTest::fixture(u"template.docx"_s), templateParagraphs,
                                     error));
    QVERIFY2(WordTest::readParagraphs(u"docx"_s, u"Выпуск.doc"_s, paragraphs, error), qPrintable(error));
    // The planned headings and ad texts must equal, in order, everything the document prints after
    // the template.
    QCOMPARE(paragraphs.mid(templateParagraphs.size()), planned);
    QCOMPARE(marked, outcome.expiry.removed);
    QCOMPARE(plan.runningOut, int(marked.size()));
    // adsPrinted is the planned count minus one heading per section. A rubric listed twice counts
    // its ads twice.
    QCOMPARE(plan.adsPrinted, planned.size() - int(plan.sections.size()));
}

void TestIssueBuild::previewProblems_data()
{
    QTest::addColumn<QByteArray>("rubrics"); // "-" for no rubric list
    QTest::addColumn<QStringList>("ads");
    QTest::addColumn<bool>("hasTemplate");
    QTest::addColumn<QList<int>>("kinds");
    using P = IssuePlan::Problem;
    // Each row lists the problem kinds in the order the plan reports them.
    QTest::addRow("clean") << QByteArray("a\r\nb") << QStringList{u"1|t|a|"_s, u"1|u|b|"_s} << true
                           << QList<int>{};
    QTest::addRow("no rubric list") << QByteArray("-") << QStringList{} << true
                                    << QList<int>{P::MissingRubricList};
    QTest::addRow("no template") << QByteArray("a") << QStringList{u"1|t|a|"_s} << false
                                 << QList<int>{P::MissingTemplate};
    QTest::addRow("listed twice, empty line, no ads")
        << QByteArray("a\r\n\r\nb\r\na") << QStringList{u"1|t|a|"_s} << true
        << QList<int>{P::EmptyRubricLine, P::RubricWithoutAds, P::RubricListedTwice};
    QTest::addRow("unlisted rubric") << QByteArray("a") << QStringList{u"1|t|a|"_s, u"1|u|z|"_s} << true
                                     << QList<int>{P::UnlistedRubricStops};
    // The ad's rubric "old" is not listed but has the bucket old.txt laid down below, so it is
    // reported as not printed rather than as stopping the build. The listed "a" has no ads.
    QTest::addRow("unlisted rubric with a bucket")
        << QByteArray("a") << QStringList{u"1|u|old|"_s} << true
        << QList<int>{P::RubricWithoutAds, P::UnlistedRubricNotPrinted};
    // The listed rubric "x" would have the ads file as its bucket.
    QTest::addRow("refused bucket name") << QByteArray("a\r\nx") << QStringList{u"1|t|a|"_s} << true
                                         << QList<int>{P::RefusedBucketName, P::RubricWithoutAds};
}

void TestIssueBuild::previewProblems()
{
    QFETCH(QByteArray, rubrics);
    QFETCH(QStringList, ads);
    QFETCH(bool, hasTemplate);
    QFETCH(QList<int>, kinds);
    QVERIFY(write(u"x.txt"_s, adsFileBytes(ads)));
    if (rubrics != "-")
        QVERIFY(write(u"Рубрики.txt"_s, rubrics));
    // The template only needs to exist; its content is a minimal RTF text.
    if (hasTemplate)
        QVERIFY(write(u"Шаблон.doc"_s, "{\\rtf1 }"));
    QVERIFY(write(u"old.txt"_s, QByteArray()));
    QVERIFY(m_workspace->loadAds().ok());
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());
    const IssuePlan::Plan plan =
        IssuePlan::make(m_workspace->ads().ads(), {u"x.txt"_s, u"Рубрики.txt"_s, u"Шаблон.doc"_s, QString()});
    QList<int> found;
    for (const IssuePlan::Problem &problem : plan.problems) {
        found << problem.kind;
        QVERIFY(!problem.message.isEmpty());
    }
    QCOMPARE(found, kinds);
    QCOMPARE(snapshot(m_dir->path()), before); // the preview writes nothing
}

void TestIssueBuild::archiveRecordPerBuild()
{
    setUpFolder(kAds);
    const QByteArray adsBefore = read(u"x.txt"_s);
    const Workspace::BuildOutcome outcome = build();
    QVERIFY2(outcome.document.ok(), qPrintable(outcome.document.message()));
    // Each build's record is a folder inside Выпуски next to the ads file.
    QVERIFY(outcome.record.startsWith(QDir(m_dir->path()).filePath(u"Выпуски/"_s)));
    // The record keeps the ads file and the rubric list as they were before the build charged the
    // ads.
    QCOMPARE(read(outcome.record + u"/Объявления.txt"_s), adsBefore);
    QCOMPARE(read(outcome.record + u"/Рубрики.txt"_s), kRubrics);

    const auto records = IssueArchive::list(u"x.txt"_s);
    QVERIFY(records.ok());
    QCOMPARE(records->size(), 1);
    const IssueArchive::Record &record = records->first();
    QCOMPARE(record.target, QDir(m_dir->path()).filePath(u"Выпуск.doc"_s));
    QCOMPARE(record.format, u"docx"_s);
    QCOMPARE(record.adsBefore, kAds.size());
    // These rows count from 1; wholeBuild's expiry.removed gives {0, 3} for the same ads.
    QCOMPARE(record.removedRows, (QList<int>{1, 4}));
    // The order keeps the empty rubric but names Авто only once, although the list has it twice.
    QCOMPARE(record.rubricOrder, (QStringList{u"Авто"_s, u"Работа"_s, QString(), u"Пустая"_s}));
    QCOMPARE(record.adsPerRubric.value(u"Авто"_s), 4); // listed twice
    QCOMPARE(record.adsPerRubric.value(QString()), 1);
    QVERIFY(!record.takenBackAt);

    // A second build gets a record of its own; none is replaced.
    QVERIFY(build().document.ok());
    QCOMPARE(IssueArchive::list(u"x.txt"_s)->size(), 2);
    // The first record is not replaced: its ads file still holds the bytes from before the first
    // build.
    QCOMPARE(read(outcome.record + u"/Объявления.txt"_s), adsBefore);
}

void TestIssueBuild::failedArchiveConsumesNothing()
{
    setUpFolder(kAds);
    // A plain file named Выпуски stands where the archive folder would go, so the record cannot be
    // made.
    QVERIFY(write(u"Выпуски"_s, "a file where the archive would go"));
    m_workspace->setCurrentRow(2);
    const Workspace::BuildOutcome outcome = build();
    QVERIFY(!outcome.document.ok());
    QVERIFY2(outcome.document.message().contains(u"«Выпуски»"_s), qPrintable(outcome.document.message()));
    // When the record fails, the ads, the ads file and the current row stay as they were.
    QCOMPARE(adLines(m_workspace->ads().ads()), kAds);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds));
    QCOMPARE(m_workspace->currentRow(), 2);
}

void TestIssueBuild::buildFailsAtEveryCall_data()
{
    QTest::addColumn<int>("errnoValue");
    // When false, only the first fault point of each step is tried, which keeps those rows short.
    QTest::addColumn<bool>("everyCall"); // else the first call of each step
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("documentReason"); // how the engine words it
    QTest::addRow("disk full at every call") << int(ENOSPC) << true << u"Disk full"_s << u"диск заполнен"_s;
    QTest::addRow("I/O error at each step")
        << int(EIO) << false << u"I/O error 5"_s << u"ошибка ввода-вывода 5"_s;
    QTest::addRow("access denied at each step")
        << int(EACCES) << false << u"File access denied"_s
        << u"нет доступа к файлу (файл защищён от записи или открыт другой программой)"_s;
}

// A build whose writes fail at any call: the bucket files, the issue document,
// the archive record (its folder, its files, its rename) and the ads file's
// rewrite. Each shows its message; up to the record nothing is charged, the ads
// file and an earlier issue of the name are whole, no record and no temporary
// file is left, and the next build charges the issue once; a failed rewrite
// of the ads file keeps the old file and the next save writes the charged list.
void TestIssueBuild::buildFailsAtEveryCall()
{
    QFETCH(int, errnoValue);
    QFETCH(bool, everyCall);
    QFETCH(QString, message);
    QFETCH(QString, documentReason);
    const QByteArray lastIssue = "the last issue";
    // Each faulty build changes files, so every attempt starts over: a new folder, new files and a
    // new workspace. A QVERIFY inside the lambda returns only from the lambda.
    const auto setUp = [&] {
        cleanup();
        init();
        setUpFolder(kAds);
        QVERIFY(write(u"Выпуск.doc"_s, lastIssue));
    };
    QList<SystemCalls::Call> trace;
    // A whole build is run once with tracing. The trace lists each system call, and the points are
    // the calls where a fault can be injected.
    const QList<WriteFaults::Point> points = WriteFaults::pointsOf(
        [&] {
            setUp();
            QVERIFY(build().saved.ok());
        },
        false, &trace);
    // These call names are the ones the trace must contain.
    QCOMPARE(WriteFaults::namesOf(trace),
             (QSet<QString>{u"open"_s, u"write"_s, u"close"_s, u"mkostemp"_s, u"fchmod"_s, u"fsync"_s,
                            u"rename"_s, u"mkdir"_s, u"mkdtemp"_s}));
    // Everything a whole build leaves in the folder. A faulty build may leave only entries from
    // this list, so a half-made record or a stray temporary file fails the test.
    const QStringList everyEntry = WriteFaults::entries(m_dir->path()); // what a whole build leaves

    enum Step
    {
        Buckets,
        Document,
        Record,
        AdsRewrite,
        Steps
    };
    int failuresAt[Steps] = {};
    for (const WriteFaults::Point &point : points) {
        const QString path = QFile::decodeName(trace[point.at].path);
        const QString file = QFileInfo(path).fileName();
        // Each point is sorted by the path of its call: the document's temporary file, anything
        // under Выпуски, the ads file's temporary file, or otherwise the bucket files.
        const Step step = file.startsWith(u".Выпуск.doc."_s) ? Document
                          : path.contains(u"/Выпуски"_s)     ? Record
                          : file.startsWith(u".x.txt."_s)    ? AdsRewrite
                                                             : Buckets;
        if (!everyCall && failuresAt[step] > 0)
            continue;
        ++failuresAt[step];
        setUp();
        m_workspace->setCurrentRow(2);
        // The fault is armed only for this one build. stopForTests ends it before the checks, so
        // their own reads and the follow-up build run normally.
        point.inject(errnoValue);
        const Workspace::BuildOutcome outcome = build();
        SystemCalls::stopForTests();
        // The name is kept in a local QByteArray so that the pointer passed to QVERIFY2 stays
        // valid through every check.
        const QByteArray name = point.name.toUtf8();
        const char *at = name.constData();

        const QStringList left = WriteFaults::entries(m_dir->path());
        QVERIFY2(
            std::all_of(left.cbegin(), left.cend(), [&](const QString &e) { return everyEntry.contains(e); }),
            qPrintable(point.name + u": "_s + left.join(u", "_s)));
        // Right after the faulty build the ads file is always still the original.
        QVERIFY2(read(u"x.txt"_s) == adsFileBytes(kAds), at);
        const QStringList records =
            QDir(u"Выпуски"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // A failed rewrite comes after the document and the record succeeded, so exactly one
        // record exists and it is not a hidden temporary folder. The list in memory is already
        // charged, and saveAds then writes it.
        if (step == AdsRewrite) {
            QVERIFY2(outcome.document.ok() && outcome.saved.message() == message,
                     qPrintable(point.name + u": "_s + outcome.saved.message()));
            QVERIFY2(records.size() == 1 && !records[0].startsWith(u'.'), at);
            QVERIFY2(adLines(m_workspace->ads().ads()) == kAfterExpiry, at);
            QVERIFY2(m_workspace->saveAds().ok(), at);
        } else {
            // The message depends on the step. A bucket failure passes the system message through
            // unchanged. A document failure names the absolute path and the engine's wording of
            // the reason. A record failure says the issue was saved but nothing was charged.
            const QString expected =
                step == Buckets ? message
                : step == Document ? u"Не удалось сохранить документ «%1»: %2."_s.arg(
                                         QDir::current().absoluteFilePath(u"Выпуск.doc"_s), documentReason)
                                   : u"Выпуск сохранён, но запись о нём в папке «Выпуски» не удалась: %1. "
                                     u"Объявления не изменены; "
                                     u"повторите сборку."_s.arg(message);
            QVERIFY2(outcome.document.message() == expected,
                     qPrintable(point.name + u": "_s + outcome.document.message()));
            QVERIFY2(adLines(m_workspace->ads().ads()) == kAds && m_workspace->currentRow() == 2, at);
            QVERIFY2(records.isEmpty(), at);
            // A failed record comes after the document has been saved, so only the other steps
            // must leave the earlier issue in place.
            QVERIFY2(step == Record || read(u"Выпуск.doc"_s) == lastIssue, at);
            QVERIFY2(!m_engine.isOpen(), at);
            // The follow-up build must succeed and leave exactly one record, so the issue is
            // charged once and not twice.
            QVERIFY2(build().saved.ok(), at);
            QVERIFY2(IssueArchive::list(u"x.txt"_s)->size() == 1, at);
        }
        // Either way the run ends with the ads file charged exactly once, and a fresh load reads
        // the same list.
        QVERIFY2(read(u"x.txt"_s) == adsFileBytes(kAfterExpiry), at);
        QVERIFY2(m_workspace->loadAds().ok() && adLines(m_workspace->ads().ads()) == kAfterExpiry, at);
    }
    // Every one of the four steps was hit at least once, so the path sorting above reaches all of
    // them.
    for (const int failures : failuresAt)
        QVERIFY(failures > 0);
}

void TestIssueBuild::takeBack_data()
{
    QTest::addColumn<bool>("editSince");
    QTest::addColumn<bool>("restart");
    QTest::addRow("right after") << false << false;
    QTest::addRow("after edits") << true << false;
    QTest::addRow("after a restart") << false << true;
}

// Taking back restores the list and the file to the bytes before the issue;
// a second take-back goes one issue further back.
void TestIssueBuild::takeBack()
{
    QFETCH(bool, editSince);
    QFETCH(bool, restart);
    setUpFolder(kAds);
    // The ads file before the first build, and below, before the second. These are the bytes each
    // take-back must restore.
    const QByteArray beforeFirst = read(u"x.txt"_s);
    QVERIFY(build().document.ok());
    const QByteArray beforeSecond = read(u"x.txt"_s);
    QVERIFY(build(u"Выпуск 2.doc"_s).document.ok());
    // Adding an ad and then removing row 1 makes two changes after the second issue, which
    // changedSince must report.
    if (editSince) {
        QVERIFY(m_workspace->addAd({u"1"_s, u"новое"_s, u"Авто"_s}).ok());
        m_workspace->setCurrentRow(1);
        QVERIFY(m_workspace->removeCurrentAd().ok());
    }
    // A new workspace has only disk to go on, so lastIssue must find the issue from the archive
    // alone.
    if (restart) {
        m_workspace = std::make_unique<Workspace>();
        QVERIFY(m_workspace->loadAds().ok());
    }

    auto last = m_workspace->lastIssue();
    QVERIFY(last.ok() && last->has_value());
    QCOMPARE(last.value()->record.target, QDir(m_dir->path()).filePath(u"Выпуск 2.doc"_s));
    // The take-back restores as many ads as the ads file held before the second build.
    QCOMPARE(last.value()->adsToRestore, AdList::fromFileBytes(beforeSecond).count());
    QCOMPARE(last.value()->changedSince, editSince ? 2 : 0);
    QVERIFY(m_workspace->takeBack(last.value()->record).ok());
    QCOMPARE(read(u"x.txt"_s), beforeSecond);
    QVERIFY(!m_workspace->history().nextUndo()); // the edits were made on a list that is gone
    QCOMPARE(m_workspace->ads().ads().toFileBytes(), beforeSecond);

    last = m_workspace->lastIssue();
    QVERIFY(last.ok() && last->has_value());
    QCOMPARE(last.value()->record.target, QDir(m_dir->path()).filePath(u"Выпуск.doc"_s));
    QVERIFY(m_workspace->takeBack(last.value()->record).ok());
    QCOMPARE(read(u"x.txt"_s), beforeFirst);
    // After both issues are taken back, no earlier issue is left, and lastIssue returns an empty
    // value whose record folder is empty.
    QVERIFY(m_workspace->lastIssue()->value_or(Workspace::TakeBack{}).record.folder.isEmpty());
}

QTEST_GUILESS_MAIN(TestIssueBuild)
#include "test_issuebuild.moc"
