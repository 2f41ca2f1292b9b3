// The working folder of a start from the desktop's menu: what the first start
// makes, that later starts make only what is missing, that nothing there is
// replaced, and what the operator is told.

#include "workspace/DesktopFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Any distinctive bytes will do; the tests compare the copied template with them byte for byte.
const QByteArray kSample = "{\\rtf1\\ansi sample template}\r\n";

// A documents folder that does not exist yet, and an installed sample template.
struct Desktop
{
    // Members initialise in declaration order, so dir must come first. The paths below are built
    // from its path, and moving it down would build them on a directory not yet made.
    QTemporaryDir dir;
    // The documents folder is never made here, so prepare has to create it along with the working
    // folder.
    QString documents = dir.filePath(u"Документы"_s);
    QString sample = dir.filePath(u"share/Шаблон.doc"_s);
    QString folder = documents + u"/Вермата"_s;

    // Only share is created, so that the sample has a folder to be written into.
    Desktop()
    {
        QDir(dir.path()).mkdir(u"share"_s);
        write(sample, kSample);
    }
    QString file(const QString &name) const { return folder + u'/' + name; }
};

// Reduces failures to their messages so that QCOMPARE can print them when a check fails.
QStringList messages(const QList<Status> &failures)
{
    QStringList texts;
    for (const Status &failure : failures)
        texts.append(failure.message());
    return texts;
}

} // namespace

class TestDesktopFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStartMakesFolderAndFiles();
    void laterStartMakesNothingAndSaysNothing();
    void onlyWhatIsMissingIsMade_data();
    void onlyWhatIsMissingIsMade();
    void failures_data();
    void failures();
    void enterMakesRelativeNamesResolveThere();
};

void TestDesktopFolder::firstStartMakesFolderAndFiles()
{
    Desktop desktop;
    const DesktopFolder::Setup setup = DesktopFolder::prepare(desktop.documents, desktop.sample);
    QCOMPARE(messages(setup.failures), QStringList());
    QCOMPARE(setup.folder, desktop.folder);
    QVERIFY(setup.folderCreated);
    // The files are reported in a fixed order, template first. The template is a byte copy of the
    // sample, and the other two files are empty.
    QCOMPARE(setup.createdFiles, (QStringList{u"Шаблон.doc"_s, u"Рубрики.txt"_s, u"x.txt"_s}));
    QCOMPARE(read(desktop.file(u"Шаблон.doc"_s)), kSample);
    QCOMPARE(read(desktop.file(u"Рубрики.txt"_s)), QByteArray());
    QCOMPARE(read(desktop.file(u"x.txt"_s)), QByteArray());
    // Counting hidden entries as well checks that nothing beyond the three files, such as a
    // leftover temporary file, stays in the folder.
    QCOMPARE(QDir(desktop.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             3);

    const QString notice = DesktopFolder::notice(setup);
    // Only the start of the notice is fixed, so more text may follow it.
    QVERIFY2(
        notice.startsWith(u"Создана рабочая папка «%1». В ней: образец шаблона «Шаблон.doc», пустой список "
                          u"рубрик «Рубрики.txt» и пустой файл объявлений «x.txt»."_s.arg(desktop.folder)),
        qPrintable(notice));
}

void TestDesktopFolder::laterStartMakesNothingAndSaysNothing()
{
    Desktop desktop;
    QVERIFY(DesktopFolder::prepare(desktop.documents, desktop.sample).failures.isEmpty());
    // The operator's own work since.
    QVERIFY(write(desktop.file(u"x.txt"_s), "2|ad|Авто|\r\n"));
    QVERIFY(write(desktop.file(u"Рубрики.txt"_s), "Auto"));
    QVERIFY(write(desktop.file(u"Шаблон.doc"_s), "own template"));

    // A second prepare over the operator's changed files must create nothing, report no failure,
    // keep every byte and give an empty notice.
    const DesktopFolder::Setup again = DesktopFolder::prepare(desktop.documents, desktop.sample);
    QCOMPARE(messages(again.failures), QStringList());
    QCOMPARE(again.folder, desktop.folder);
    QVERIFY(!again.folderCreated);
    QCOMPARE(again.createdFiles, QStringList());
    QCOMPARE(DesktopFolder::notice(again), QString());
    QCOMPARE(read(desktop.file(u"x.txt"_s)), QByteArray("2|ad|Авто|\r\n"));
    QCOMPARE(read(desktop.file(u"Рубрики.txt"_s)), QByteArray("Auto"));
    QCOMPARE(read(desktop.file(u"Шаблон.doc"_s)), QByteArray("own template"));
}

void TestDesktopFolder::onlyWhatIsMissingIsMade_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("said");
    // In each row the created list keeps the same fixed order, whatever was present. The notice
    // names only what was made, joined the same way as on a first start.
    QTest::addRow("folder of the operator's own, empty")
        << QStringList() << QStringList{u"Шаблон.doc"_s, u"Рубрики.txt"_s, u"x.txt"_s}
        << u"добавлено: образец шаблона «Шаблон.doc», пустой список рубрик «Рубрики.txt» и пустой файл "
           u"объявлений «x.txt»."_s;
    QTest::addRow("ads file removed")
        << QStringList{u"Шаблон.doc"_s, u"Рубрики.txt"_s} << QStringList{u"x.txt"_s}
        << u"добавлено: пустой файл объявлений «x.txt»."_s;
    QTest::addRow("own template only")
        << QStringList{u"Шаблон.doc"_s} << QStringList{u"Рубрики.txt"_s, u"x.txt"_s}
        << u"добавлено: пустой список рубрик «Рубрики.txt» и пустой файл объявлений «x.txt»."_s;
    QTest::addRow("own data, no template")
        << QStringList{u"Рубрики.txt"_s, u"x.txt"_s} << QStringList{u"Шаблон.doc"_s}
        << u"добавлено: образец шаблона «Шаблон.doc»."_s;
}

void TestDesktopFolder::onlyWhatIsMissingIsMade()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, made);
    QFETCH(QString, said);
    Desktop desktop;
    // The folder exists beforehand, so folderCreated must stay false even when all three files are
    // made.
    QVERIFY(QDir().mkpath(desktop.folder));
    for (const QString &name : present)
        QVERIFY(write(desktop.file(name), "operator's " + name.toUtf8()));

    const DesktopFolder::Setup setup = DesktopFolder::prepare(desktop.documents, desktop.sample);
    QCOMPARE(messages(setup.failures), QStringList());
    QVERIFY(!setup.folderCreated);
    QCOMPARE(setup.createdFiles, made);
    for (const QString &name : present)
        QCOMPARE(read(desktop.file(name)), "operator's " + name.toUtf8());
    const QString notice = DesktopFolder::notice(setup);
    QVERIFY2(notice.startsWith(u"В рабочую папку «%1» %2"_s.arg(desktop.folder, said)), qPrintable(notice));
}

void TestDesktopFolder::failures_data()
{
    QTest::addColumn<QString>("inTheWay");   // a file of that name, relative to the documents folder
    QTest::addColumn<bool>("sampleMissing"); // the installed sample is gone
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("said"); // the failures, %1 the working folder, %2 the sample
    QTest::addRow("sample template missing")
        << QString() << true << QStringList{u"Рубрики.txt"_s, u"x.txt"_s}
        << QStringList{u"Не удалось прочитать образец шаблона «%2»: File not found"_s};
    QTest::addRow("folder name taken by a file")
        << u"Вермата"_s << false << QStringList()
        << QStringList{u"Не удалось создать рабочую папку «%1»: Invalid filename"_s};
    QTest::addRow("documents folder is a file")
        << u"."_s << false << QStringList()
        << QStringList{u"Не удалось создать рабочую папку «%1»: Invalid filename"_s};
}

void TestDesktopFolder::failures()
{
    QFETCH(QString, inTheWay);
    QFETCH(bool, sampleMissing);
    QFETCH(QStringList, made);
    QFETCH(QStringList, said);
    Desktop desktop;
    // For "Вермата" the blocker lands on the working folder's path. For "." cleanPath drops the
    // dot, so the documents folder itself becomes a file.
    const QString blocker = QDir::cleanPath(desktop.documents + u'/' + inTheWay);
    if (!inTheWay.isEmpty()) {
        // Makes the blocker's parent: the documents folder in the first case and the temporary
        // directory in the second.
        QVERIFY(QDir().mkpath(QFileInfo(blocker).absolutePath()));
        QVERIFY(write(blocker, "in the way"));
    }
    if (sampleMissing)
        QVERIFY(QFile::remove(desktop.sample));

    const DesktopFolder::Setup setup = DesktopFolder::prepare(desktop.documents, desktop.sample);
    QStringList expected;
    for (const QString &text : said)
        expected.append(QString(text).replace(u"%1"_s, desktop.folder).replace(u"%2"_s, desktop.sample));
    QCOMPARE(messages(setup.failures), expected);
    QCOMPARE(setup.createdFiles, made);
    // The folder is reported empty exactly when a file stands in its way. A missing sample alone
    // still lets the other two files be made.
    QCOMPARE(setup.folder.isEmpty(), !inTheWay.isEmpty());
    if (!inTheWay.isEmpty())
        QCOMPARE(read(blocker), QByteArray("in the way"));
    // What was made is still said; a failure alone is no news.
    QCOMPARE(DesktopFolder::notice(setup).isEmpty(), !setup.folderCreated && made.isEmpty());
}

void TestDesktopFolder::enterMakesRelativeNamesResolveThere()
{
    Desktop desktop;
    const QString started = QDir::currentPath();
    const DesktopFolder::Setup setup = DesktopFolder::prepare(desktop.documents, desktop.sample);
    const Status entered = DesktopFolder::enter(setup.folder);
    // A relative name read after enter resolves inside the working folder.
    const QByteArray template_ = read(u"Шаблон.doc"_s);
    const QString current = QDir::currentPath();
    // A failed enter must leave the current directory where the successful one put it.
    const Status missing = DesktopFolder::enter(desktop.dir.filePath(u"nowhere"_s));
    const QString afterFailure = QDir::currentPath();
    // The starting directory is restored before any check, because a failing QVERIFY returns at
    // once and would leave the process inside a temporary directory that is about to be deleted.
    QDir::setCurrent(started);

    QVERIFY(entered.ok());
    QCOMPARE(current, desktop.folder);
    QCOMPARE(template_, kSample);
    QCOMPARE(missing.message(), u"Не удалось перейти в рабочую папку «%1»: File not found"_s.arg(
                                    desktop.dir.filePath(u"nowhere"_s)));
    QCOMPARE(afterFailure, desktop.folder);
}

QTEST_GUILESS_MAIN(TestDesktopFolder)
#include "test_desktopfolder.moc"
