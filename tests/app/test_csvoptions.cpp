// The ad list to and from spreadsheets on the command line: --export and --import.

#include "CommandRun.h"
#include "app/CommandLine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "AdLines.h"
#include "TestFiles.h"
#include "files/Cp1251.h"
#include "files/FileLock.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

using CommandRun::Run;

// Runs the program's command line with the given arguments and returns its exit status together
// with what it printed to out and err.
Run runCommand(const QStringList &arguments)
{
    return CommandRun::run(arguments);
}

// Seed ads in the ads-file form runs|text|rubric|; the first text holds a semicolon and the second
// holds double quotes, so export must quote both.
const QStringList kAds = {u"1|Продам гараж; срочно|Авто|"_s, u"2|Фирма \"Ёлка\" ищет продавца|Работа|"_s};

} // namespace

// Each test runs with a fresh temporary folder as the current directory, so relative names such as
// x.txt, Рубрики.txt and t.csv all resolve inside it.
class TestCsvOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void exportWritesTheTable();
    void exportRefused_data();
    void exportRefused();
    void importAddsEveryRow();
    void importRefusedRowStopsAll();
    void importSkipsBadRows();
    void importOptions_data();
    void importOptions();
    void importWaitsForNoOtherInstance();

private:
    // Parses x.txt from the current folder and returns its ad lines, which compares content rather
    // than exact bytes.
    static QStringList adLinesOfFile() { return adLines(AdList::fromFileBytes(read(u"x.txt"_s))); }

    // Owns the temporary folder; the folder is removed when this is reset in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

void TestCsvOptions::init()
{
    // Saved before switching so cleanup can return to it.
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // x.txt starts with the two seed ads; Рубрики.txt lists only Авто and Работа in Windows-1251
    // with CRLF, so Недвижимость later draws a warning.
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(u"Авто\r\nРабота"_s)));
}

void TestCsvOptions::cleanup()
{
    // The previous directory is restored first, so the temporary folder is no longer current when
    // it is removed.
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestCsvOptions::exportWritesTheTable()
{
    const Run run = runCommand({u"--export"_s, u"Объявления.csv"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QVERIFY(run.out.contains(u"Объявлений в таблице: 2"_s));
    // Expected bytes: a UTF-8 byte order mark, a header, then ';'-separated CRLF rows. Fields
    // holding ';' or '"' are quoted and inner quotes are doubled, so Фирма "Ёлка" becomes "Фирма
    // ""Ёлка"" ищет продавца".
    QCOMPARE(read(u"Объявления.csv"_s),
             "\xEF\xBB\xBF"_ba + u"Выходы;Текст;Рубрика\r\n"
                                 u"1;\"Продам гараж; срочно\";Авто\r\n"
                                 u"2;\"Фирма \"\"Ёлка\"\" ищет продавца\";Работа\r\n"_s.toUtf8());
    // The ads file is only read.
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds));
    // The help text must also document the option.
    QVERIFY(runCommand({u"--help"_s}).out.contains(u"--export ФАЙЛ"_s));
}

void TestCsvOptions::exportRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Every row here is refused, and exportRefused also checks that nothing in the folder changes.
    QTest::newRow("no file") << QStringList{u"--export"_s} << int(CommandLine::UsageError)
                             << u"нужно значение"_s;
    QTest::newRow("with a build") << QStringList{u"--export"_s, u"a.csv"_s, u"--build"_s, u"a.docx"_s}
                                  << int(CommandLine::UsageError) << u"только одно из"_s;
    QTest::newRow("with --csv") << QStringList{u"--export"_s, u"a.csv"_s, u"--csv"_s, u"b.csv"_s}
                                << int(CommandLine::UsageError) << u"--csv"_s;
    // "./x.txt" names the ads file by a different spelling, yet export must still refuse to
    // overwrite it.
    QTest::newRow("over the ads file")
        << QStringList{u"--export"_s, u"./x.txt"_s} << int(CommandLine::Failed) << u"файл самой программы"_s;
    QTest::newRow("over the rubric list") << QStringList{u"--export"_s, u"Рубрики.txt"_s}
                                          << int(CommandLine::Failed) << u"файл самой программы"_s;
    QTest::newRow("folder missing") << QStringList{u"--export"_s, u"нет/a.csv"_s} << int(CommandLine::Failed)
                                    << u"не сохранена"_s;
    QTest::newRow("no ads file") << QStringList{u"--export"_s, u"a.csv"_s, u"--ads"_s, u"нет.txt"_s}
                                 << int(CommandLine::Failed) << u"нет.txt"_s;
}

void TestCsvOptions::exportRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Comparing whole-folder snapshots shows that a refused export leaves no new or partial file
    // behind.
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());
    const Run run = runCommand(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(snapshot(m_dir->path()), before);
}

namespace {

// A header line, then two rows: explicit runs 3 with quoted text, and an empty runs cell that
// takes a default (1 here, 4 under --runs 4).
const QString kTable = u"К/В;Текст;Рубрика\r\n3;\"Сдам дом; дёшево\";Недвижимость\r\n;Куплю шины;Авто\r\n"_s;

} // namespace

void TestCsvOptions::importAddsEveryRow()
{
    QVERIFY(write(u"t.csv"_s, kTable.toUtf8()));
    const Run run = runCommand({u"--import"_s, u"t.csv"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QCOMPARE(run.out, u"Строка 2: принята; предупреждение: рубрики «Недвижимость» нет в списке рубрик\n"
                      u"Строка 3: принята\n"
                      u"Добавлено объявлений: 2, не принято строк: 0\n"_s);
    // New ads are appended after the existing ones in table order, with the empty runs cell stored
    // as 1.
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds + QStringList{u"3|Сдам дом; дёшево|Недвижимость|"_s,
                                                               u"1|Куплю шины|Авто|"_s}));
}

void TestCsvOptions::importRefusedRowStopsAll()
{
    // The fourth line puts '|', the ads file's own separator, into the text, so that row is
    // refused.
    QVERIFY(write(u"t.csv"_s, (kTable + u"1;а|б;Авто\r\n"_s).toUtf8()));
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());
    const Run run = runCommand({u"--import"_s, u"t.csv"_s});
    QCOMPARE(run.status, int(CommandLine::Failed));
    QVERIFY(run.out.contains(u"Строка 4: не принята: Символ «|»"_s));
    QVERIFY2(run.err.contains(u"не добавлены: строк не принято 1"_s) && run.err.contains(u"--skip-bad"_s),
             qPrintable(run.err));
    // One refused row blocks the whole import: even the two good rows are not written.
    QCOMPARE(snapshot(m_dir->path()), before);
}

void TestCsvOptions::importSkipsBadRows()
{
    QVERIFY(write(u"t.csv"_s, (kTable + u"x;плохо;Авто\r\n"_s).toUtf8()));
    // With --skip-bad, the row with runs "x" is dropped and the rest are added. --runs 4 fills
    // only the empty cell, while the explicit 3 is kept.
    const Run run = runCommand({u"--import"_s, u"t.csv"_s, u"--skip-bad"_s, u"--runs"_s, u"4"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY(run.out.contains(u"Строка 4: не принята: число выходов «x»"_s));
    QVERIFY(run.out.contains(u"Добавлено объявлений: 2, не принято строк: 1"_s));
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds + QStringList{u"3|Сдам дом; дёшево|Недвижимость|"_s,
                                                               u"4|Куплю шины|Авто|"_s}));
}

void TestCsvOptions::importOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Forcing Windows-1251 on a UTF-8 file yields the UTF-8 bytes read as Windows-1251. This shows
    // the option overrides however the file would otherwise be read.
    QTest::newRow("Windows-1251 given")
        << QStringList{u"--import"_s, u"t.csv"_s, u"--encoding"_s, u"windows-1251"_s}
        << int(CommandLine::Success)
        << u"4|"_s + Cp1251::decode(u"ёа"_s.toUtf8()) + u'|' + Cp1251::decode(u"Авто"_s.toUtf8()) + u'|';
    QTest::newRow("UTF-8 given") << QStringList{u"--import"_s, u"t.csv"_s, u"--encoding"_s, u"UTF-8"_s}
                                 << int(CommandLine::Success) << u"4|ёа|Авто|"_s;
    QTest::newRow("unknown encoding") << QStringList{u"--import"_s, u"t.csv"_s, u"--encoding"_s, u"koi8-r"_s}
                                      << int(CommandLine::UsageError) << u"«koi8-r»"_s;
    // A run count of zero is a usage error rather than a failed import.
    QTest::newRow("runs zero") << QStringList{u"--import"_s, u"t.csv"_s, u"--runs"_s, u"0"_s}
                               << int(CommandLine::UsageError) << u"--runs"_s;
    QTest::newRow("skip-bad alone") << QStringList{u"--skip-bad"_s} << int(CommandLine::UsageError)
                                    << u"вместе с --import"_s;
    QTest::newRow("runs with a build") << QStringList{u"--build"_s, u"a.docx"_s, u"--runs"_s, u"2"_s}
                                       << int(CommandLine::UsageError) << u"вместе с --import"_s;
    QTest::newRow("no table") << QStringList{u"--import"_s, u"нет.csv"_s} << int(CommandLine::Failed)
                              << u"нет.csv"_s;
    QTest::newRow("a folder") << QStringList{u"--import"_s, u"."_s} << int(CommandLine::Failed) << QString();
}

void TestCsvOptions::importOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Every row imports the same one-line table with explicit runs 4.
    QVERIFY(write(u"t.csv"_s, u"4;ёа;Авто\r\n"_s.toUtf8()));
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());
    const Run run = runCommand(arguments);
    QCOMPARE(run.status, status);
    // On success, message holds the expected new ad line instead of an error fragment.
    if (status == int(CommandLine::Success)) {
        QCOMPARE(adLinesOfFile(), kAds + QStringList{message});
    } else {
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(snapshot(m_dir->path()), before);
    }
}

void TestCsvOptions::importWaitsForNoOtherInstance()
{
    QVERIFY(write(u"t.csv"_s, kTable.toUtf8()));
    // A lock held on x.txt stands in for another running instance.
    FileLock otherInstance;
    QCOMPARE(otherInstance.take(u"x.txt"_s), FileLock::State::Taken);
    const QByteArray ads = read(u"x.txt"_s);
    const Run run = runCommand({u"--import"_s, u"t.csv"_s});
    QCOMPARE(run.status, int(CommandLine::Failed));
    QVERIFY(!run.err.isEmpty());
    // Nothing reaches out, so no row was reported before the import gave up.
    QVERIFY(run.out.isEmpty());
    // The ads file keeps its bytes exactly as they were before the run.
    QCOMPARE(read(u"x.txt"_s), ads);
}

QTEST_GUILESS_MAIN(TestCsvOptions)
#include "test_csvoptions.moc"
