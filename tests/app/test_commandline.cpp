// The command-line build: exit statuses and messages, and that it builds what
// the window builds.

#include "app/CommandLine.h"
#include "files/FileLock.h"
#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "AdLines.h"
#include "CommandRun.h"
#include "TestFiles.h"
#include "word/WordTestSupport.h"

#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Three ads in the "Runs|Text|Rubric|" form: two in Авто, one in Работа. Going by buildSucceeds, a
// build lowers each first field by one and drops the ad that stands at 1. For example,
// "2|Требуется продавец|Работа|" becomes "1|…" and "1|Продам гараж|Авто|" is gone. In list order
// the garage ad comes before the tyres ad; alphabetically "Куплю" sorts before "Продам". The order
// tests rely on that.
const QStringList kAds = {u"1|Продам гараж|Авто|"_s, u"2|Требуется продавец|Работа|"_s,
                          u"3|Куплю шины|Авто|"_s};

using CommandRun::Run;

// Runs CommandLine::run inside the test process. So it shares the working folder that init set,
// and any FileLock this process holds. runProgram, by contrast, starts a separate process.
Run runCommand(const QStringList &arguments)
{
    return CommandRun::run(arguments);
}

// The environment of a start with no display at all.
QProcessEnvironment withoutDisplay()
{
    // Starts from the full system environment so that paths and locale stay as they are. Only the
    // three variables by which Qt could find or choose a display are removed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    return env;
}

// The installed program as a script starts it, with no display at all. A run
// that has not ended within a minute is killed: status -1, as for a crash.
Run runProgram(const QStringList &arguments)
{
    // QProcess starts the child in the test's current folder, which init made the scratch folder.
    // So the installed program sees the same files as runCommand would.
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(VERMATA_EXECUTABLE), arguments);
    Run run;
    // On a timeout the child is killed and waited for. status keeps its -1, and so does a crash,
    // because only a NormalExit copies the exit code.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
    } else if (program.exitStatus() == QProcess::NormalExit) {
        run.status = program.exitCode();
    }
    // Output is read after the process has ended, so anything written before a kill still shows up
    // in the result.
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

} // namespace

// Each test slot runs in a fresh temporary folder that init fills with an ads file, a rubric list
// and a template. cleanup removes the folder again.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void help();
    void buildSucceeds();
    void sameDocumentAsTheWindow();
    void failures_data();
    void failures();
    void preview();
    void pricedPreview_data();
    void pricedPreview();
    void issueCostReport();
    void issueCostReportRefused_data();
    void issueCostReportRefused();
    void buildThenPdf();
    void buildThenWeb();
    void otherPaths();
    void filesReadInPartWarned_data();
    void filesReadInPartWarned();
    void realProgramWithoutDisplay();
    void onlyPlainFilesRead_data();
    void onlyPlainFilesRead();
    void windowOptions_data();
    void windowOptions();
    void unknownOptions_data();
    void unknownOptions();
    void version();
    void orderOption_data();
    void orderOption();
    void orderFromTheSettingsFile_data();
    void orderFromTheSettingsFile();
    void buildInAlphabeticalOrder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

// The previous folder is remembered before the temporary one is made and entered, so cleanup can
// go back to it.
void TestCommandLine::init()
{
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // x.txt holds the three ads in Windows-1251 with CR LF line ends, as the program writes it.
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(u"Авто\r\nРабота"_s)));
    // The fixture is a docx but is copied under the name Шаблон.doc. The build tests only need a
    // file of that name.
    QVERIFY(QFile::copy(WordTest::fixture(u"template.docx"_s), u"Шаблон.doc"_s));
    // Gives the copy owner read and write and nothing else, whatever permissions the fixture file
    // had.
    QVERIFY(QFile::setPermissions(u"Шаблон.doc"_s, QFile::ReadOwner | QFile::WriteOwner));
}

// Leaves the temporary folder before its QTemporaryDir is reset and deletes it. Otherwise the
// process would be left standing in a removed folder.
void TestCommandLine::cleanup()
{
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

// wanted() decides between the command line and the window. --help and --build go to the command
// line; no arguments and Qt's -platform go to the window.
void TestCommandLine::help()
{
    QVERIFY(CommandLine::wanted({u"--help"_s}));
    QVERIFY(CommandLine::wanted({u"--build"_s, u"a.doc"_s}));
    QVERIFY(!CommandLine::wanted({}));
    QVERIFY(!CommandLine::wanted({u"-platform"_s, u"offscreen"_s}));
    const Run run = runCommand({u"--help"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    // The help text carries both a Russian and an English phrase, and both are checked.
    QVERIFY(run.out.contains(u"собрать выпуск"_s) && run.out.contains(u"build the issue"_s));
    QVERIFY(run.err.isEmpty());
}

void TestCommandLine::buildSucceeds()
{
    // A plain build: status Success, nothing on standard error, and the target's name is mentioned
    // on standard output.
    const Run run = runCommand({u"--build"_s, u"Выпуск.docx"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QVERIFY(run.out.contains(u"Выпуск.docx"_s));
    // After the build the first ad, which stood at 1, is gone. The other two are renumbered down
    // by one.
    QCOMPARE(read(u"x.txt"_s), adsFileBytes({u"1|Требуется продавец|Работа|"_s, u"2|Куплю шины|Авто|"_s}));
    // Exactly one record folder appears under Выпуски for one build.
    QCOMPARE(QDir(u"Выпуски"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

// The same folder built once from the command line and once as the window
// does it gives the same paragraphs.
void TestCommandLine::sameDocumentAsTheWindow()
{
    // The twin gets copies of the plain files only, and they are taken before the build rewrites
    // x.txt. That way both builds start from the same inputs.
    QTemporaryDir twin;
    for (const QString &name : QDir().entryList(QDir::Files))
        QVERIFY(QFile::copy(name, QDir(twin.path()).filePath(name)));

    QCOMPARE(runCommand({u"--build"_s, u"Выпуск.docx"_s}).status, int(CommandLine::Success));

    // Workspace works on the current folder, so the window's path is run from inside the twin.
    // Afterwards the test goes back so that later relative paths resolve in m_dir.
    QVERIFY(QDir::setCurrent(twin.path()));
    Workspace workspace;
    QVERIFY(workspace.loadAds().ok());
    DocumentAssembler engine;
    QVERIFY(workspace.buildIssue(u"Выпуск.docx"_s, engine, 1).document.ok());
    QVERIFY(QDir::setCurrent(m_dir->path()));

    QStringList fromCommandLine, fromWindow;
    QString error;
    QVERIFY2(WordTest::readParagraphs(u"docx"_s, u"Выпуск.docx"_s, fromCommandLine, error),
             qPrintable(error));
    QVERIFY2(
        WordTest::readParagraphs(u"docx"_s, QDir(twin.path()).filePath(u"Выпуск.docx"_s), fromWindow, error),
        qPrintable(error));
    // The paragraph texts read back from both documents are compared, not the files' bytes.
    QCOMPARE(fromCommandLine, fromWindow);
    QVERIFY(fromCommandLine.contains(u"Куплю шины"_s));
    // Both builds must also have rewritten their ads files to the same bytes.
    QCOMPARE(read(u"x.txt"_s), read(QDir(twin.path()).filePath(u"x.txt"_s)));
}

// Each row has the arguments and which of init's files to damage before the run. An empty value
// means none. It also has the expected status and the start of standard error.
void TestCommandLine::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("breakWhat");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // the start of standard error
    const QStringList build = {u"--build"_s, u"Выпуск.docx"_s};
    QTest::addRow("missing rubric list")
        << build << u"rubrics"_s << int(CommandLine::Failed) << u"File not found."_s;
    QTest::addRow("missing template") << build << u"template"_s << int(CommandLine::Failed) << u"Шаблон «"_s;
    QTest::addRow("missing ads file")
        << build << u"ads"_s << int(CommandLine::Failed) << u"Файл объявлений «x.txt»"_s;
    QTest::addRow("target is the template") << QStringList{u"--build"_s, u"Шаблон.doc"_s} << QString()
                                            << int(CommandLine::Failed) << u"Выпуск нельзя сохранить"_s;
    QTest::addRow("ads file write-protected")
        << build << u"protect"_s << int(CommandLine::AdsFileNotSaved) << u"File access denied."_s;
    // The lock is taken by this same process, through the FileLock in failures(). So the expected
    // message names this host and this test's own pid.
    QTest::addRow("another instance on the ads file")
        << build << u"locked"_s << int(CommandLine::Failed)
        << u"Файл объявлений «x.txt» открыт в другой копии программы (компьютер «%1», процесс %2"_s
               .arg(FileLock::thisHost())
               .arg(QCoreApplication::applicationPid());
    QTest::addRow("no target") << QStringList{u"--build"_s} << QString() << int(CommandLine::UsageError)
                               << u"Ключу --build нужно значение"_s;
    QTest::addRow("unknown option") << QStringList{u"--build"_s, u"a.doc"_s, u"--fast"_s} << QString()
                                    << int(CommandLine::UsageError) << u"Неизвестный ключ --fast"_s;
    QTest::addRow("PDF before any issue") << QStringList{u"--pdf"_s} << QString() << int(CommandLine::Failed)
                                          << u"В этой папке ещё не собран ни один выпуск"_s;
    QTest::addRow("PDF of a preview") << QStringList{u"--preview"_s, u"--pdf"_s} << QString()
                                      << int(CommandLine::UsageError) << u"Ключ --pdf можно дать"_s;
    QTest::addRow("web page before any issue")
        << QStringList{u"--web"_s, u"."_s} << QString() << int(CommandLine::Failed)
        << u"Выпуск для сайта не сохранён: В архиве выпусков нет ни одного выпуска"_s;
    QTest::addRow("web page of a preview") << QStringList{u"--preview"_s, u"--web"_s, u"."_s} << QString()
                                           << int(CommandLine::UsageError) << u"Ключ --web можно дать"_s;
    QTest::addRow("issue without web page") << QStringList{u"--issue"_s, u"1"_s} << QString()
                                            << int(CommandLine::UsageError) << u"Ключ --issue даётся"_s;
    QTest::addRow("issue of a build")
        << QStringList{u"--build"_s, u"a.doc"_s, u"--web"_s, u"."_s, u"--issue"_s, u"1"_s} << QString()
        << int(CommandLine::UsageError) << u"Ключ --issue даётся"_s;
    QTest::addRow("web without a folder") << QStringList{u"--web"_s} << QString()
                                          << int(CommandLine::UsageError) << u"Ключу --web нужно значение"_s;
    QTest::addRow("two commands") << QStringList{u"--preview"_s, u"--build"_s, u"a.doc"_s} << QString()
                                  << int(CommandLine::UsageError) << u"Можно выбрать только одно"_s;
}

// Damages one input, runs the command, and checks the status and the start of standard error. It
// also checks that x.txt kept its bytes.
void TestCommandLine::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, breakWhat);
    QFETCH(int, status);
    QFETCH(QString, message);
    if (breakWhat == u"rubrics"_s)
        QVERIFY(QFile::remove(u"Рубрики.txt"_s));
    else if (breakWhat == u"template"_s)
        QVERIFY(QFile::remove(u"Шаблон.doc"_s));
    else if (breakWhat == u"ads"_s)
        QVERIFY(QFile::remove(u"x.txt"_s));
    else if (breakWhat == u"protect"_s)
        QVERIFY(QFile::setPermissions(u"x.txt"_s, QFile::ReadOwner));
    // Declared outside the if so that it stays alive, and keeps its lock, through the run below.
    FileLock otherInstance;
    if (breakWhat == u"locked"_s)
        QCOMPARE(otherInstance.take(u"x.txt"_s), FileLock::State::Taken);
    // Taken after the damage. In the "ads" row this is "<missing>", so the later comparison also
    // checks that no x.txt was created.
    const QByteArray before = read(u"x.txt"_s);

    const Run run = runCommand(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
    QCOMPARE(read(u"x.txt"_s), before);
    // A failed run leaves no Выпуски folder. The one exception is AdsFileNotSaved, where the issue
    // was built but the ads file could not be rewritten.
    QVERIFY(!QFileInfo::exists(u"Выпуски"_s) || status == int(CommandLine::AdsFileNotSaved));
}

// --pdf beside --build makes the PDF of the new issue; alone, of the issue last
// built in the folder.
void TestCommandLine::buildThenPdf()
{
    // Skipped, not failed, when no soffice is found on the PATH.
    if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty())
        QSKIP("LibreOffice (soffice) is not installed; install libreoffice-writer-nogui to make PDFs");
    Run run = runCommand({u"--build"_s, u"Выпуск.docx"_s, u"--pdf"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QVERIFY(run.out.contains(u"PDF сохранён: "_s + QDir::current().filePath(u"Выпуск.pdf"_s)));
    // "%PDF" is the header every PDF file begins with.
    QVERIFY(read(u"Выпуск.pdf"_s).startsWith("%PDF"));

    QVERIFY(QFile::remove(u"Выпуск.pdf"_s));
    const QByteArray ads = read(u"x.txt"_s);
    // --pdf alone converts the issue last built in the folder. It must leave x.txt as it was and
    // add no second record.
    run = runCommand({u"--pdf"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY(read(u"Выпуск.pdf"_s).startsWith("%PDF"));
    QCOMPARE(read(u"x.txt"_s), ads); // nothing else changes
    QCOMPARE(QDir(u"Выпуски"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

// --web beside --build saves the new issue for a website; alone, the issue
// last built or the one --issue names; a folder that is not there fails after
// the build as a status of its own.
void TestCommandLine::buildThenWeb()
{
    // The target folder must exist before the run. The missing-folder case comes at the end of
    // this test.
    QVERIFY(QDir().mkdir(u"сайт"_s));
    Run run = runCommand({u"--build"_s, u"Выпуск.docx"_s, u"--web"_s, u"сайт"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // The page is named "Выпуск " plus today's date in ISO form (YYYY-MM-DD) plus ".html". A
    // ".json" file of the same name goes beside it.
    const QString page = u"сайт/Выпуск "_s + QDate::currentDate().toString(Qt::ISODate) + u".html"_s;
    QVERIFY2(run.out.contains(u"Выпуск для сайта сохранён: "_s), qPrintable(run.out));
    QVERIFY(read(page).contains("Продам гараж"));
    QVERIFY(QFile::exists(u"сайт/Выпуск "_s + QDate::currentDate().toString(Qt::ISODate) + u".json"_s));

    QVERIFY(QFile::remove(page));
    const QByteArray ads = read(u"x.txt"_s);
    // --issue 1 names the issue just built; "Куплю шины" was in it. Saving it again must not touch
    // the ads file.
    run = runCommand({u"--web"_s, u"сайт"_s, u"--issue"_s, u"1"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY(read(page).contains("Куплю шины"));
    QCOMPARE(read(u"x.txt"_s), ads); // nothing else changes

    // Only one issue exists, so number 2 is refused with Failed.
    run = runCommand({u"--web"_s, u"сайт"_s, u"--issue"_s, u"2"_s});
    QCOMPARE(run.status, int(CommandLine::Failed));
    QVERIFY2(run.err.startsWith(u"Выпуск для сайта не сохранён: Выпуска номер 2"_s), qPrintable(run.err));

    // The build itself succeeds, since Второй.docx exists. Only the web step fails, and it is
    // reported as WebNotSaved rather than Failed.
    run = runCommand({u"--build"_s, u"Второй.docx"_s, u"--web"_s, u"нет такой"_s});
    QCOMPARE(run.status, int(CommandLine::WebNotSaved));
    QVERIFY(QFile::exists(u"Второй.docx"_s));
    QVERIFY2(run.err.startsWith(u"Выпуск для сайта не сохранён: Папки «нет такой» нет"_s),
             qPrintable(run.err));
}

// The fourth ad names a rubric missing from Рубрики.txt. The preview still lists everything and
// marks that ad with "!".
void TestCommandLine::preview()
{
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds + QStringList{u"1|Сирота|Нет такой|"_s})));
    const QByteArray before = read(u"x.txt"_s);
    Run run = runCommand({u"--preview"_s});
    // Even so, the status is Failed, and the preview must neither change x.txt nor make a record.
    QCOMPARE(run.status, int(CommandLine::Failed)); // the unlisted rubric would stop the build
    QVERIFY(run.out.contains(u"== Авто ==  (объявлений: 2"_s));
    QVERIFY(run.out.contains(u"1. Продам гараж  [последний выход]"_s));
    QVERIFY(run.out.contains(u"! Рубрики «Нет такой» нет в списке рубрик"_s));
    QCOMPARE(read(u"x.txt"_s), before);
    QVERIFY(!QDir(u"Выпуски"_s).exists());

    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
    run = runCommand({u"--preview"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    // With the clean ads: three ads in the issue, and one, the garage ad at 1, is dropped after
    // it.
    QVERIFY(run.out.contains(u"Итого: объявлений в выпуске 3, снимается после выпуска 1"_s));
}

// The rows use the card format of Тарифы.txt. Авто has 22 characters: "Продам гараж" (12) plus
// "Куплю шины" (10). Работа has 18, and the total is 40.
void TestCommandLine::pricedPreview_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("expected"); // amounts written with a plain blank before "руб."
    const QString unpriced = u"== Авто ==  (объявлений: 2, слов: 4, знаков: 22)\n"
                             u"  1. Продам гараж  [последний выход]\n"
                             u"  3. Куплю шины\n"
                             u"== Работа ==  (объявлений: 1, слов: 2, знаков: 18)\n"
                             u"  2. Требуется продавец\n"_s;
    const QString unpricedTotals =
        u"\nИтого: объявлений в выпуске 3, снимается после выпуска 1, слов 6, знаков 40\n"_s;
    QTest::addRow("no card") << QString() << unpriced + unpricedTotals;
    // Two words: 6,75 as the minimum; in Работа 2,00 for the first word and
    // 1,00 for the second.
    QTest::addRow("card")
        << u"цена: 0,25\nминимум: 6,75 за 25\nрубрика Работа: цена 1,00, минимум 2,00 за 1\n"_s
        << u"== Авто ==  (объявлений: 2, слов: 4, знаков: 22, сумма: 13,50 руб.)\n"
           u"  1. Продам гараж  [6,75 руб.]  [последний выход]\n"
           u"  3. Куплю шины  [6,75 руб.]\n"
           u"== Работа ==  (объявлений: 1, слов: 2, знаков: 18, сумма: 3,00 руб.)\n"
           u"  2. Требуется продавец  [3,00 руб.]\n"
           u"\nИтого: объявлений в выпуске 3, снимается после выпуска 1, слов 6, знаков 40, "
           u"сумма 16,50 руб.\n"_s;
    // With no minimum, each two-word ad costs 2 × 0,25 = 0,50, which gives Авто 1,00, Работа 0,50
    // and a total of 1,50. Only ads over 11 characters get a note: 12 gives 1 extra, 18 gives 7.
    // "Куплю шины", at 10, gets none.
    QTest::addRow("ads over the length limit")
        << u"цена: 0,25\nпредел: 11 знаков\n"_s
        << u"== Авто ==  (объявлений: 2, слов: 4, знаков: 22, сумма: 1,00 руб.)\n"
           u"  1. Продам гараж  [0,50 руб.]  [последний выход]\n"
           u"  3. Куплю шины  [0,50 руб.]\n"
           u"== Работа ==  (объявлений: 1, слов: 2, знаков: 18, сумма: 0,50 руб.)\n"
           u"  2. Требуется продавец  [0,50 руб.]\n"
           u"\nЗамечания:\n"
           u"  - Объявление в строке 1 длиннее предела тарифов: знаков 12 при пределе 11, лишних 1\n"
           u"  - Объявление в строке 2 длиннее предела тарифов: знаков 18 при пределе 11, лишних 7\n"
           u"\nИтого: объявлений в выпуске 3, снимается после выпуска 1, слов 6, знаков 40, сумма 1,50 руб.\n"_s;
    // A price that cannot be read only adds a note. Everything else prints as with no card.
    QTest::addRow("bad card")
        << u"цена: дорого\n"_s
        << unpriced +
               u"\nЗамечания:\n  - Тарифы «Тарифы.txt», строка 1: цена «дорого» непонятна: ожидается сумма в "
               u"рублях, например 6,75 или 1 234,50\n"_s +
               unpricedTotals;
}

// The preview prices the issue by the working folder's rate card; neither a
// card that cannot be read nor an ad over its length limit stops the build,
// and the installed program prints the same.
void TestCommandLine::pricedPreview()
{
    QFETCH(QString, card);
    QFETCH(QString, expected);
    // The rows write a plain blank before "руб." to keep them readable. Here it becomes the
    // no-break space U+00A0 that the output actually holds.
    expected.replace(u" руб."_s, u"\u00A0руб."_s);
    if (!card.isEmpty())
        QVERIFY(write(u"Тарифы.txt"_s, cp1251(card)));
    // The in-process run and the installed program must both print exactly this text.
    for (const Run &run : {runCommand({u"--preview"_s}), runProgram({u"--preview"_s})}) {
        QCOMPARE(run.out, expected);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, int(CommandLine::Success));
    }
}

// Two issues built with a card, the report of today: a row each with its
// ads and sum, the totals, and the same rows in the CSV.
void TestCommandLine::issueCostReport()
{
    // The same card as the "card" preview row: the first build costs 16,50 for 3 ads.
    QVERIFY(
        write(u"Тарифы.txt"_s,
              cp1251(u"цена: 0,25\nминимум: 6,75 за 25\nрубрика Работа: цена 1,00, минимум 2,00 за 1\n"_s)));
    QCOMPARE(runCommand({u"--build"_s, u"1.docx"_s}).status, int(CommandLine::Success));
    // The second build sees what the first left: the Работа ad (3,00) and the tyres ad (6,75), so
    // 9,75 for 2 ads. Together that is 5 ads and 26,25.
    QCOMPARE(runCommand({u"--build"_s, u"2.docx"_s}).status, int(CommandLine::Success));
    const QString today = QDate::currentDate().toString(u"dd.MM.yyyy"_s);
    const QString isoToday = QDate::currentDate().toString(Qt::ISODate);
    for (const bool installed : {false, true}) {
        // The installed program gets the start date in ISO form and the in-process run gets
        // dd.MM.yyyy. Both must be accepted, and the heading shows dd.MM.yyyy either way.
        const QStringList arguments = {u"--report"_s, u"issues"_s, installed ? isoToday : today,
                                       today,         u"--csv"_s,  u"r.csv"_s};
        const Run run = installed ? runProgram(arguments) : runCommand(arguments);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, int(CommandLine::Success));
        const QStringList lines = run.out.split(u'\n');
        // Four lines of report and the save message. The final newline leaves an empty sixth
        // element after the split.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], u"Стоимость выпусков с %1 по %1"_s.arg(today));
        QVERIFY2(lines[1].startsWith(today) && lines[1].endsWith(u"объявлений: 3  сумма: 16,50\u00A0руб."_s),
                 qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(today) && lines[2].endsWith(u"объявлений: 2  сумма: 9,75\u00A0руб."_s),
                 qPrintable(lines[2]));
        QCOMPARE(lines[3], u"Итого: выпусков 2, объявлений 5, сумма 26,25\u00A0руб."_s);
        QCOMPARE(lines[4], u"Отчёт сохранён: r.csv"_s);
        const QByteArray bytes = read(u"r.csv"_s);
        // The CSV starts with the UTF-8 byte order mark EF BB BF. It is sliced off before
        // decoding.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Fields are separated by ';' and rows end in CR LF. The trailing CR LF gives the empty
        // fourth element.
        const QStringList csv = QString::fromUtf8(bytes.sliced(3)).split(u"\r\n"_s);
        QCOMPARE(csv.size(), 4);
        QCOMPARE(csv[0], u"Дата;Время;Объявлений;Сумма"_s);
        QVERIFY2(csv[1].startsWith(today + u';') && csv[1].endsWith(u";3;16,50"_s), qPrintable(csv[1]));
        QVERIFY2(csv[2].startsWith(today + u';') && csv[2].endsWith(u";2;9,75"_s), qPrintable(csv[2]));
        QCOMPARE(csv[3], QString());
        // Removed so that the next pass must write the file anew.
        QVERIFY(QFile::remove(u"r.csv"_s));
    }
    // Another range holds neither issue.
    const Run before = runCommand({u"--report"_s, u"issues"_s, u"01.01.2000"_s, u"31.12.2000"_s});
    QCOMPARE(before.status, int(CommandLine::Success));
    QCOMPARE(
        before.out,
        u"Стоимость выпусков с 01.01.2000 по 31.12.2000\nИтого: выпусков 0, объявлений 0, сумма 0,00\u00A0руб.\n"_s);
}

// Each row is refused before any report is made. Only "csv into a folder" gets as far as saving,
// and so its status is Failed rather than a usage error.
void TestCommandLine::issueCostReportRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const int usage = CommandLine::UsageError;
    QTest::addRow("no dates") << QStringList{u"--report"_s, u"issues"_s} << usage
                              << u"Ключу --report нужны вид отчёта и две даты"_s;
    QTest::addRow("other report") << QStringList{u"--report"_s, u"ads"_s, u"01.12.2026"_s, u"02.12.2026"_s}
                                  << usage << u"Неизвестный отчёт ads"_s;
    QTest::addRow("bad date") << QStringList{u"--report"_s, u"issues"_s, u"32.12.2026"_s, u"02.12.2026"_s}
                              << usage << u"«32.12.2026» — не дата"_s;
    QTest::addRow("reversed") << QStringList{u"--report"_s, u"issues"_s, u"03.12.2026"_s, u"02.12.2026"_s}
                              << usage << u"Дата ПО (02.12.2026) раньше даты С (03.12.2026)"_s;
    QTest::addRow("csv alone") << QStringList{u"--csv"_s, u"r.csv"_s} << usage
                               << u"Ключ --csv даётся вместе с --report"_s;
    QTest::addRow("csv into a folder")
        << QStringList{u"--report"_s, u"issues"_s, u"01.12.2026"_s, u"02.12.2026"_s, u"--csv"_s, u"."_s}
        << int(CommandLine::Failed) << u"Отчёт в «.» не сохранён"_s;
}

void TestCommandLine::issueCostReportRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Snapshots before and after must match: no r.csv and no other file may appear, even when the
    // refusal comes from the save.
    const auto before = snapshot(QDir::currentPath());
    const Run run = runCommand(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(snapshot(QDir::currentPath()), before);
}

void TestCommandLine::otherPaths()
{
    // Moves all three inputs under other names into data/, so only the --ads, --rubrics and
    // --template options can find them.
    QVERIFY(QDir().mkdir(u"data"_s));
    QVERIFY(QFile::rename(u"x.txt"_s, u"data/ads.txt"_s));
    QVERIFY(QFile::rename(u"Рубрики.txt"_s, u"data/rubrics.txt"_s));
    QVERIFY(QFile::rename(u"Шаблон.doc"_s, u"data/template.docx"_s));
    const Run run = runCommand({u"--ads"_s, u"data/ads.txt"_s, u"--rubrics"_s, u"data/rubrics.txt"_s,
                                u"--template"_s, u"data/template.docx"_s, u"--build"_s, u"out.docx"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY(QFile::exists(u"out.docx"_s));
    QCOMPARE(read(u"data/ads.txt"_s),
             adsFileBytes({u"1|Требуется продавец|Работа|"_s, u"2|Куплю шины|Авто|"_s}));
    // The record folder is made beside the ads file, in data/, not in the working folder.
    QVERIFY(QDir(u"data/Выпуски"_s).exists());
}

void TestCommandLine::filesReadInPartWarned_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status"); // as for the files read whole
    // The expected status is what the run would give with both files read whole; the warnings must
    // not change it.
    QTest::addRow("build") << QStringList{u"--build"_s, u"Выпуск.docx"_s} << int(CommandLine::Success);
    QTest::addRow("preview") << QStringList{u"--preview"_s} << int(CommandLine::Success);
    QTest::addRow("build, ads file write-protected")
        << QStringList{u"--build"_s, u"Выпуск.docx"_s} << int(CommandLine::AdsFileNotSaved);
}

// Bytes the reading left out are reported on standard error as the window
// reports them; the exit status stays what it would be, and an ads file the
// build rewrites is kept as it was.
void TestCommandLine::filesReadInPartWarned()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    // Ctrl+Z (1Ah) ends the reading. After it come CR LF, the 18 bytes of "9|Потерянное|Авто|" and
    // CR LF, 22 bytes in all in Windows-1251. So only the first three ads load.
    const QByteArray ads = adsFileBytes(kAds) + cp1251(u"\x1a\r\n9|Потерянное|Авто|\r\n"_s);
    QVERIFY(write(u"x.txt"_s, ads));
    // A lone CR inside a rubric name is the one character of the list left unread.
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(u"Авто\r\nРа\rбота"_s)));
    if (status == CommandLine::AdsFileNotSaved)
        QVERIFY(QFile::setPermissions(u"x.txt"_s, QFile::ReadOwner));

    const Run run = runCommand(arguments);
    QCOMPARE(run.status, status);
    // The rubric list's warning comes first and the ads file's second.
    const QStringList lines = run.err.split(u'\n');
    QVERIFY2(lines.size() >= 2, qPrintable(run.err));
    QVERIFY2(
        lines[0].startsWith(u"Предупреждение: Список рубрик «Рубрики.txt» прочитан не целиком. Не прочитано: "
                            u"1 символ CR (0Dh)"_s),
        qPrintable(run.err));
    QVERIFY2(
        lines[1].startsWith(u"Предупреждение: Файл объявлений «x.txt» прочитан не целиком. Не прочитано: "
                            u"22 байта после символа конца файла Ctrl+Z (1Ah). Загружено объявлений: 3."_s),
        qPrintable(run.err));
    // A build that succeeds keeps the old ads file as x.txt.bak byte for byte, unread tail
    // included. A preview makes no .bak, so read gives "<missing>".
    if (status == CommandLine::Success)
        QCOMPARE(read(u"x.txt.bak"_s), arguments.contains(u"--build"_s) ? ads : QByteArray("<missing>"));
}

// The installed program builds with no display at all.
void TestCommandLine::realProgramWithoutDisplay()
{
    // Started directly, not through runProgram, so that a timeout fails the test on its own.
    QProcess program;
    program.setProcessEnvironment(withoutDisplay());
    program.start(QStringLiteral(VERMATA_EXECUTABLE), {u"--build"_s, u"Выпуск.docx"_s});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(QFile::exists(u"Выпуск.docx"_s));

    program.start(QStringLiteral(VERMATA_EXECUTABLE), {u"--build"_s, u"Шаблон.doc"_s});
    QVERIFY(program.waitForFinished(60000));
    // Saving over the template is refused with exit code 1 and the same message as in
    // failures_data.
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(QString::fromUtf8(program.readAllStandardError()).startsWith(u"Выпуск нельзя сохранить"_s));
}

// For each kind of entry there are four rows: the ads file or the rubric list, with build or
// preview. Standard error must match exactly.
void TestCommandLine::onlyPlainFilesRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("err"); // all of standard error
    const QStringList build = {u"--build"_s, u"Выпуск.docx"_s};
    const QStringList preview = {u"--preview"_s};
    // For a folder both messages are the generic "File access denied". The other kinds name what
    // the entry is.
    const struct
    {
        const char *name;
        QString kind;
        QString ads;     // what the ads file's message says it is
        QString rubrics; // what the rubric list's message says it is
    } kinds[] = {
        {"named pipe", u"pipe"_s, u"«x.txt» — именованный канал (FIFO), а не обычный файл"_s,
         u"«Рубрики.txt» — именованный канал (FIFO), а не обычный файл"_s},
        {"link to /dev/zero", u"zero"_s, u"«x.txt» — символьное устройство, а не обычный файл"_s,
         u"«Рубрики.txt» — символьное устройство, а не обычный файл"_s},
        {"folder", u"folder"_s, u"File access denied"_s, u"File access denied"_s},
    };
    for (const auto &kind : kinds) {
        const QString adsErr = u"Файл объявлений «x.txt»: %1.\n"_s.arg(kind.ads);
        QTest::addRow("ads file a %s, build", kind.name) << u"x.txt"_s << kind.kind << build << adsErr;
        QTest::addRow("ads file a %s, preview", kind.name) << u"x.txt"_s << kind.kind << preview << adsErr;
        // For a build the rubric list's message is two lines: the reason, then that the list
        // cannot be read. The preview puts both in one line.
        QTest::addRow("rubric list a %s, build", kind.name)
            << u"Рубрики.txt"_s << kind.kind << build
            << u"%1.\nСписок рубрик «Рубрики.txt» не читается.\n"_s.arg(kind.rubrics);
        QTest::addRow("rubric list a %s, preview", kind.name)
            << u"Рубрики.txt"_s << kind.kind << preview
            << u"Список рубрик «Рубрики.txt» не читается: %1.\n"_s.arg(kind.rubrics);
    }
}

// An ads file or rubric list that is no plain file stops either command at
// once with a message naming it, and nothing in the folder changes: in the
// real program first, so that a run that waits or dies fails the test instead
// of stopping it, then here.
void TestCommandLine::onlyPlainFilesRead()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QStringList, arguments);
    QFETCH(QString, err);
    // The file laid down by init is removed first, so the pipe, link or folder can take its name.
    QVERIFY(QFile::remove(file));
    // A FIFO with no writer, or a link to /dev/zero, would leave a program that opens and reads it
    // waiting or reading without end.
    if (kind == u"pipe"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else if (kind == u"zero"_s)
        QVERIFY(QFile::link(u"/dev/zero"_s, file));
    else
        QVERIFY(QDir().mkdir(file));
    // Taken after the odd entry is in place. The comparisons below then check that neither run
    // added, removed or changed anything.
    const QMap<QString, QByteArray> before = listing(m_dir->path());

    const Run program = runProgram(arguments);
    QCOMPARE(program.err, err);
    QCOMPARE(program.status, int(CommandLine::Failed));
    QCOMPARE(listing(m_dir->path()), before);

    const Run run = runCommand(arguments);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, int(CommandLine::Failed));
    // The in-process run must print the same standard output as the installed program.
    QCOMPARE(run.out, program.out);
    QCOMPARE(listing(m_dir->path()), before);
}

// Every row here must leave wanted() false, so that the window starts.
void TestCommandLine::windowOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("none") << QStringList();
    QTest::addRow("the menu entry's") << QStringList{u"--desktop"_s};
    QTest::addRow("Qt's platform") << QStringList{u"-platform"_s, u"offscreen"_s};
    QTest::addRow("Qt's platform, two dashes") << QStringList{u"--platform"_s, u"offscreen"_s};
    QTest::addRow("Qt's style in one argument") << QStringList{u"-style=fusion"_s};
    QTest::addRow("Qt's flag") << QStringList{u"-reverse"_s};
    // -qwindowtitle takes a value, so the --build after it is that value and not a command.
    QTest::addRow("a value like an option") << QStringList{u"-qwindowtitle"_s, u"--build"_s};
    QTest::addRow("Qt's and the menu's") << QStringList{u"-style"_s, u"fusion"_s, u"--desktop"_s};
    // A bare name is no option, so it does not call for the command line either.
    QTest::addRow("a name, no option") << QStringList{u"x.txt"_s};
}

// What the menu entry and Qt take start the window, as ever.
void TestCommandLine::windowOptions()
{
    QFETCH(QStringList, arguments);
    QVERIFY(!CommandLine::wanted(arguments));
}

// Every row names the first unknown option. The message must name exactly that option, wherever it
// stands among the others.
void TestCommandLine::unknownOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option"); // the one named
    QTest::addRow("misspelt, alone") << QStringList{u"--buidl"_s} << u"--buidl"_s;
    QTest::addRow("one dash") << QStringList{u"-x"_s} << u"-x"_s;
    QTest::addRow("a dash alone") << QStringList{u"-"_s} << u"-"_s;
    QTest::addRow("--version with a value") << QStringList{u"--version=1"_s} << u"--version=1"_s;
    QTest::addRow("--build with its value joined")
        << QStringList{u"--build=Выпуск.docx"_s} << u"--build=Выпуск.docx"_s;
    QTest::addRow("first, a command after")
        << QStringList{u"--fast"_s, u"--build"_s, u"Выпуск.docx"_s} << u"--fast"_s;
    QTest::addRow("after --build FILE")
        << QStringList{u"--build"_s, u"Выпуск.docx"_s, u"--fast"_s} << u"--fast"_s;
    QTest::addRow("after --help") << QStringList{u"--help"_s, u"--verbose"_s} << u"--verbose"_s;
    QTest::addRow("after --version") << QStringList{u"--version"_s, u"-v"_s} << u"-v"_s;
    QTest::addRow("after Qt's option") << QStringList{u"-style"_s, u"fusion"_s, u"--buidl"_s} << u"--buidl"_s;
    QTest::addRow("before the menu entry's") << QStringList{u"--buidl"_s, u"--desktop"_s} << u"--buidl"_s;
    // Known to the window, not to the command line.
    QTest::addRow("the menu entry's, with a command")
        << QStringList{u"--desktop"_s, u"--preview"_s} << u"--desktop"_s;
}

// An option the program does not know is refused, whatever comes before or
// after it, and nothing is done: in the real program without a display too,
// where starting the window instead would end in Qt's abort.
void TestCommandLine::unknownOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    const QString message = u"Неизвестный ключ %1. Справка: vermata --help\n"_s.arg(option);
    const QMap<QString, QByteArray> before = listing(m_dir->path());
    // wanted() must be true, so the command line handles the refusal and the window is never
    // started.
    QVERIFY(CommandLine::wanted(arguments));

    const Run run = runCommand(arguments);
    QCOMPARE(run.err, message);
    QCOMPARE(run.status, int(CommandLine::UsageError));
    // A refusal prints nothing on standard output.
    QCOMPARE(run.out, QString());

    const Run program = runProgram(arguments);
    QCOMPARE(program.err, message);
    QCOMPARE(program.status, int(CommandLine::UsageError));
    QCOMPARE(program.out, QString());
    QCOMPARE(listing(m_dir->path()), before);
}

// --version as Debian's programs give it, with no display needed.
void TestCommandLine::version()
{
    // One line: program name, Russian name, the version from VERMATA_VERSION and a newline.
    const QString version = u"vermata (Вермата) "_s + QStringLiteral(VERMATA_VERSION) + u'\n';
    const QMap<QString, QByteArray> before = listing(m_dir->path());
    const Run run = runCommand({u"--version"_s});
    QCOMPARE(run.out, version);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, int(CommandLine::Success));

    const Run program = runProgram({u"--version"_s});
    QCOMPARE(program.out, version);
    QCOMPARE(program.err, QString());
    QCOMPARE(program.status, int(CommandLine::Success));
    QCOMPARE(listing(m_dir->path()), before);

    // The help mentions --version, and --version counts as one of the mutually exclusive commands.
    // Combining it with --preview or --pdf is a usage error.
    QVERIFY(runCommand({u"--help"_s}).out.contains(u"vermata --version "_s));
    const Run twoCommands = runCommand({u"--version"_s, u"--preview"_s});
    QCOMPARE(twoCommands.status, int(CommandLine::UsageError));
    QVERIFY2(
        twoCommands.err.startsWith(u"Можно выбрать только одно из --build, --preview, --help, --version"_s),
        qPrintable(twoCommands.err));
    const Run withPdf = runCommand({u"--version"_s, u"--pdf"_s});
    QCOMPARE(withPdf.status, int(CommandLine::UsageError));
    QVERIFY2(withPdf.err.startsWith(u"Ключ --pdf можно дать"_s), qPrintable(withPdf.err));
}

namespace {

// Where the preview prints the two ads of "Авто": "list" or "alpha".
QString autoOrderIn(const QString &preview)
{
    // Finds where the garage ad (number 1) and the tyres ad (number 3) of Авто appear in the
    // output.
    const qsizetype garage = preview.indexOf(u"1. Продам гараж"_s);
    const qsizetype tyres = preview.indexOf(u"3. Куплю шины"_s);
    // Either ad missing, as in empty output, gives "<missing>", which matches neither expected
    // order.
    if (garage < 0 || tyres < 0)
        return u"<missing>"_s;
    return garage < tyres ? u"list"_s : u"alpha"_s;
}

// %1 takes the refused value. Both lists and alpha, and their meanings, are spelled out in the
// message.
const QString kBadOrder =
    u"Ключ --order принимает list (как в списке) или alpha (по алфавиту), а не «%1». Справка: vermata --help\n"_s;

} // namespace

// Status 0 rows must show the preview in the expected order. Status 2 rows must print only the
// error, and their empty order means no output is expected.
void TestCommandLine::orderOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("order"); // of the preview's ads; empty: no preview

    QTest::addRow("none") << QStringList{u"--preview"_s} << 0 << u""_s << u"list"_s;
    QTest::addRow("alpha") << QStringList{u"--preview"_s, u"--order"_s, u"alpha"_s} << 0 << u""_s
                           << u"alpha"_s;
    QTest::addRow("list") << QStringList{u"--preview"_s, u"--order"_s, u"list"_s} << 0 << u""_s << u"list"_s;
    QTest::addRow("before the command")
        << QStringList{u"--order"_s, u"alpha"_s, u"--preview"_s} << 0 << u""_s << u"alpha"_s;
    // When --order is given twice, the later value wins wherever the command stands.
    QTest::addRow("the last one counts")
        << QStringList{u"--order"_s, u"alpha"_s, u"--preview"_s, u"--order"_s, u"list"_s} << 0 << u""_s
        << u"list"_s;
    QTest::addRow("misspelt") << QStringList{u"--preview"_s, u"--order"_s, u"alphabet"_s} << 2
                              << kBadOrder.arg(u"alphabet"_s) << u""_s;
    QTest::addRow("another case") << QStringList{u"--preview"_s, u"--order"_s, u"Alpha"_s} << 2
                                  << kBadOrder.arg(u"Alpha"_s) << u""_s;
    // The settings file's Russian word is not accepted on the command line.
    QTest::addRow("the settings file's word")
        << QStringList{u"--build"_s, u"Выпуск.docx"_s, u"--order"_s, u"алфавит"_s} << 2
        << kBadOrder.arg(u"алфавит"_s) << u""_s;
    QTest::addRow("empty") << QStringList{u"--preview"_s, u"--order"_s, u""_s} << 2 << kBadOrder.arg(u""_s)
                           << u""_s;
    QTest::addRow("no value") << QStringList{u"--preview"_s, u"--order"_s} << 2
                              << u"Ключу --order нужно значение. Справка: vermata --help\n"_s << u""_s;
    // The bad order value is reported, not the missing issue that --pdf alone would fail on.
    QTest::addRow("with --pdf and a bad value")
        << QStringList{u"--pdf"_s, u"--order"_s, u"abc"_s} << 2 << kBadOrder.arg(u"abc"_s) << u""_s;
}

// --order for this run: the preview follows it; a bad value is a usage error
// that does nothing, in the real program too.
void TestCommandLine::orderOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, err);
    QFETCH(QString, order);
    const QMap<QString, QByteArray> before = listing(m_dir->path());
    // Both runs go through the same checks. The in-process run comes first, before the installed
    // program.
    for (const Run &run : {runCommand(arguments), runProgram(arguments)}) {
        QCOMPARE(run.status, status);
        QCOMPARE(run.err, err);
        if (order.isEmpty())
            QCOMPARE(run.out, QString());
        else
            QCOMPARE(autoOrderIn(run.out), order);
    }
    QCOMPARE(listing(m_dir->path()), before); // no settings file made
    // The help shows the option with both of its values.
    QVERIFY(runCommand({u"--help"_s}).out.contains(u"--order list|alpha"_s));
}

// Settings rows cover Вермата.ini with its key порядок and values список or алфавит. Other keys, a
// bad value and a line without "=" leave the order at list.
void TestCommandLine::orderFromTheSettingsFile_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("err");

    QTest::addRow("алфавит") << u"порядок = алфавит\r\n"_s << QStringList() << u"alpha"_s << u""_s;
    QTest::addRow("список") << u"порядок = список\r\n"_s << QStringList() << u"list"_s << u""_s;
    QTest::addRow("other keys only") << u"; позже\r\nсервер = http://x\r\n"_s << QStringList() << u"list"_s
                                     << u""_s;
    QTest::addRow("overridden by list")
        << u"порядок = алфавит\r\n"_s << QStringList{u"--order"_s, u"list"_s} << u"list"_s << u""_s;
    QTest::addRow("overridden by alpha")
        << u"порядок = список\r\n"_s << QStringList{u"--order"_s, u"alpha"_s} << u"alpha"_s << u""_s;
    QTest::addRow("bad value") << u"; настройки\r\nпорядок = по алфавиту\r\n"_s << QStringList() << u"list"_s
                               << u"Предупреждение: Файл настроек «Вермата.ini», строка 2: у ключа «порядок» "
                                  u"значение «по алфавиту», "
                                  u"а должно быть «список» или «алфавит». Пока используется «список».\n"_s;
    // With --order given, the bad file value is never used, and no warning is printed.
    QTest::addRow("bad value, overridden")
        << u"порядок = по алфавиту\r\n"_s << QStringList{u"--order"_s, u"alpha"_s} << u"alpha"_s << u""_s;
    QTest::addRow("a line that sets nothing")
        << u"порядок алфавит\r\n"_s << QStringList() << u"list"_s
        << u"Предупреждение: Файл настроек «Вермата.ini», строка 1: «порядок алфавит» — не настройка вида "
           u"«ключ = значение»; строка пропущена.\n"_s;
}

// The settings file of the working folder sets the order; --order overrides
// it for the run and leaves the file as it was.
void TestCommandLine::orderFromTheSettingsFile()
{
    QFETCH(QString, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QString, order);
    QFETCH(QString, err);
    // Written in Windows-1251 with CR LF, like the other files the program reads.
    QVERIFY(write(u"Вермата.ini"_s, cp1251(settings)));
    // Taken after the settings file is written. Neither run may rewrite it, even when --order
    // overrides it.
    const QMap<QString, QByteArray> before = listing(m_dir->path());
    for (const Run &run : {runCommand(QStringList{u"--preview"_s} + arguments),
                           runProgram(QStringList{u"--preview"_s} + arguments)}) {
        QCOMPARE(run.status, int(CommandLine::Success));
        QCOMPARE(autoOrderIn(run.out), order);
        QCOMPARE(run.err, err);
    }
    QCOMPARE(listing(m_dir->path()), before);
}

// --build --order alpha prints the document in that order, records it, and
// writes the rubric files and the ads file as a list-order build does.
void TestCommandLine::buildInAlphabeticalOrder()
{
    // The twin gets the same inputs before the alphabetical build changes them. It is built later
    // in list order for comparison.
    QTemporaryDir twin;
    for (const QString &name : QDir().entryList(QDir::Files))
        QVERIFY(QFile::copy(name, QDir(twin.path()).filePath(name)));

    const Run run = runProgram({u"--build"_s, u"Выпуск.docx"_s, u"--order"_s, u"alpha"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QStringList paragraphs;
    QString error;
    QVERIFY2(WordTest::readParagraphs(u"docx"_s, u"Выпуск.docx"_s, paragraphs, error), qPrintable(error));
    // From the heading "Авто" on, rubrics keep their order. Within Авто the ads follow the
    // alphabet, so the tyres ad comes before the garage ad.
    QCOMPARE(
        paragraphs.mid(paragraphs.indexOf(u"Авто"_s)),
        (QStringList{u"Авто"_s, u"Куплю шины"_s, u"Продам гараж"_s, u"Работа"_s, u"Требуется продавец"_s}));
    const QStringList records = QDir(u"Выпуски"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(records.size(), 1);
    // The build's record notes the order it used, and --order leaves no settings file behind.
    QVERIFY(read(u"Выпуски/"_s + records[0] + u"/manifest.json"_s).contains("\"order\": \"alpha\""));
    QVERIFY(!QFile::exists(u"Вермата.ini"_s));

    QVERIFY(QDir::setCurrent(twin.path()));
    const Run inList = runProgram({u"--build"_s, u"Выпуск.docx"_s});
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QCOMPARE(inList.status, int(CommandLine::Success));
    // The files a build writes must be the same in both orders: x.txt and the per-rubric files
    // Авто.txt and Работа.txt.
    for (const QString &name : {u"x.txt"_s, u"Авто.txt"_s, u"Работа.txt"_s})
        QCOMPARE(read(name), read(QDir(twin.path()).filePath(name)));
    // Авто.txt keeps list order, garage ad first, in Windows-1251 with CR LF, even after an
    // alphabetical build.
    QCOMPARE(read(u"Авто.txt"_s), cp1251(u"Продам гараж\r\nКуплю шины\r\n"_s));
}

// Runs with a QCoreApplication and no GUI, so this test itself needs no display either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
