// The ad list to and from spreadsheets on the command line: --export.

#include "CommandRun.h"
#include "app/CommandLine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

using CommandRun::Run;

Run runCommand(const QStringList &arguments)
{
    return CommandRun::run(arguments);
}

const QStringList kAds = {u"1|Продам гараж; срочно|Авто|"_s, u"2|Фирма \"Ёлка\" ищет продавца|Работа|"_s};

} // namespace

class TestCsvOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void exportWritesTheTable();
    void exportRefused_data();
    void exportRefused();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

void TestCsvOptions::init()
{
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(u"Авто\r\nРабота"_s)));
}

void TestCsvOptions::cleanup()
{
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestCsvOptions::exportWritesTheTable()
{
    const Run run = runCommand({u"--export"_s, u"Объявления.csv"_s});
    QCOMPARE(run.status, int(CommandLine::Success));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QVERIFY(run.out.contains(u"Объявлений в таблице: 2"_s));
    QCOMPARE(read(u"Объявления.csv"_s),
             "\xEF\xBB\xBF"_ba + u"Выходы;Текст;Рубрика\r\n"
                                 u"1;\"Продам гараж; срочно\";Авто\r\n"
                                 u"2;\"Фирма \"\"Ёлка\"\" ищет продавца\";Работа\r\n"_s.toUtf8());
    // The ads file is only read.
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds));
    QVERIFY(runCommand({u"--help"_s}).out.contains(u"--export ФАЙЛ"_s));
}

void TestCsvOptions::exportRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no file") << QStringList{u"--export"_s} << int(CommandLine::UsageError)
                             << u"нужно значение"_s;
    QTest::newRow("with a build") << QStringList{u"--export"_s, u"a.csv"_s, u"--build"_s, u"a.docx"_s}
                                  << int(CommandLine::UsageError) << u"только одно из"_s;
    QTest::newRow("with --csv") << QStringList{u"--export"_s, u"a.csv"_s, u"--csv"_s, u"b.csv"_s}
                                << int(CommandLine::UsageError) << u"--csv"_s;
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
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());
    const Run run = runCommand(arguments);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(snapshot(m_dir->path()), before);
}

QTEST_GUILESS_MAIN(TestCsvOptions)
#include "test_csvoptions.moc"
