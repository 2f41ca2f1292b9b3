// "Заказы > Стоимость выпусков…": the issues of the archive between two dates
// with their ads and sums, the totals, and the table saved as CSV.

#include "issue/IssueCostReport.h"
#include "ui/FileDialog.h"
#include "ui/IssueCostWindow.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "WindowTestSupport.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;
using namespace WindowTest;

namespace {

// A record of the archive as a build leaves it, built at builtAt.
void archiveIssue(const QDateTime &builtAt, int ads, std::optional<qint64> kopecks, bool takenBack = false)
{
    // The folder name carries the build time to the second, so each call in one test needs a
    // distinct builtAt or two records share one folder.
    const QString folder = u"Выпуски/"_s + builtAt.toString(u"yyyy-MM-dd HH-mm-ss"_s);
    QVERIFY(QDir().mkpath(folder));
    // The manifest is written as raw JSON text with a single rubric entry holding the ad count;
    // the closing brace is left off here so the optional keys below can still be appended.
    QByteArray manifest = "{\"builtAt\": \"" + builtAt.toString(Qt::ISODateWithMs).toUtf8() +
                          "\", \"rubrics\": [{\"rubric\": \"Авто\", \"ads\": " + QByteArray::number(ads) +
                          "}]";
    // Without kopecks the key is left out entirely, which is the record the window shows as «нет
    // тарифов» and counts apart in the totals.
    if (kopecks)
        manifest += ", \"sumKopecks\": " + QByteArray::number(*kopecks);
    // A takenBackAt stamp one minute after the build marks the issue as taken back, and the window
    // leaves such issues out.
    if (takenBack)
        manifest += ", \"takenBackAt\": \"" + builtAt.addSecs(60).toString(Qt::ISODateWithMs).toUtf8() + "\"";
    QVERIFY(write(folder + u"/manifest.json"_s, manifest + "}"));
}

IssueCostWindow *costWindow()
{
    return IssueCostWindow1;
}

// Reads the text of every column of one row of the issue table; each cell of that row must have an
// item.
QStringList tableRow(int row)
{
    auto *table = namedChild<QTableWidget>(costWindow(), "IssueTable");
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells << table->item(row, c)->text();
    return cells;
}

} // namespace

// Each slot builds its own archive in a fresh WorkingFolder, starts the program there and opens
// the window from the menu.
class TestIssueCostWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsThisMonth();
    void datesChosen();
    void savesCsv();
};

// Opened from the menu: this month's issues up to today, taken-back ones left
// out, and the totals.
void TestIssueCostWindow::showsThisMonth()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    // The month's first day at 9:30: the record a day earlier falls before the default range, the
    // taken-back one is dropped, and the one without a sum stays.
    const QDate today = QDate::currentDate();
    const QDateTime first(QDate(today.year(), today.month(), 1), QTime(9, 30));
    archiveIssue(first.addDays(-1), 50, 99999);
    archiveIssue(first, 12, 123450);
    archiveIssue(first.addSecs(3600), 4, 700, true);
    archiveIssue(first.addSecs(7200), 3, std::nullopt);
    WorkingFolder::start({u"1|Продам гараж|Авто|"_s}, u"Авто"_s);

    mainWindow().IssueCostItem->trigger();
    QVERIFY(costWindow()->isVisible());
    QCOMPARE(namedChild<QDateEdit>(costWindow(), "FromEdit")->date(), first.date());
    QCOMPARE(namedChild<QDateEdit>(costWindow(), "ToEdit")->date(), today);
    auto *table = namedChild<QTableWidget>(costWindow(), "IssueTable");
    // Only the 9:30 and 11:30 records are left, in build order.
    QCOMPARE(table->rowCount(), 2);
    // 123450 kopecks shows as 1 234,50 with non-breaking spaces as the group separator and before
    // «руб.».
    QCOMPARE(tableRow(0),
             (QStringList{first.toString(u"dd.MM.yyyy HH:mm"_s), u"12"_s, u"1\u00A0234,50\u00A0руб."_s}));
    QCOMPARE(tableRow(1),
             (QStringList{first.addSecs(7200).toString(u"dd.MM.yyyy HH:mm"_s), u"3"_s, u"нет тарифов"_s}));
    // Ads add up over both rows, 12 + 3 = 15, but the sum comes only from the first; the record
    // without a sum is counted in the bracket instead.
    QCOMPARE(namedChild<QLabel>(costWindow(), "TotalLabel")->text(),
             u"Итого: выпусков 2, объявлений 15, сумма 1\u00A0234,50\u00A0руб. (без суммы выпусков: 1)"_s);
    QVERIFY(folder.messages.isEmpty());
}

// Another range read again as soon as a date changes; a reversed range says so.
void TestIssueCostWindow::datesChosen()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    // Three records: the first and last day of one month, and midnight of the next month's first
    // day.
    archiveIssue(QDateTime(QDate(2025, 3, 1), QTime(10, 0)), 7, 1000);
    archiveIssue(QDateTime(QDate(2025, 3, 31), QTime(23, 0)), 8, 2000);
    archiveIssue(QDateTime(QDate(2025, 4, 1), QTime(0, 0)), 9, 4000);
    WorkingFolder::start({u"1|Продам гараж|Авто|"_s}, u"Авто"_s);
    mainWindow().IssueCostItem->trigger();
    auto *from = namedChild<QDateEdit>(costWindow(), "FromEdit");
    auto *to = namedChild<QDateEdit>(costWindow(), "ToEdit");
    auto *table = namedChild<QTableWidget>(costWindow(), "IssueTable");
    auto *total = namedChild<QLabel>(costWindow(), "TotalLabel");
    // With «по» still at today, all three records fall in the range.
    from->setDate(QDate(2025, 3, 1));
    QCOMPARE(table->rowCount(), 3);
    // A «по» of the 31st keeps its 23:00 record but drops the next day's midnight one: ads 7 + 8 =
    // 15, sum 1000 + 2000 = 3000 kopecks, shown as 30,00.
    to->setDate(QDate(2025, 3, 31));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(total->text(), u"Итого: выпусков 2, объявлений 15, сумма 30,00\u00A0руб."_s);
    QCOMPARE(total->accessibleName(), total->text());
    // «с» after «по» empties the table, and the label says why instead of giving totals.
    from->setDate(QDate(2025, 4, 1));
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(total->text(), u"Дата «по» раньше даты «с»: выпусков нет."_s);
}

// "Сохранить в CSV…" writes the table shown; a file that cannot be written is
// a message, and a cancelled dialog writes nothing.
void TestIssueCostWindow::savesCsv()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    // Built a minute ago, so the record lies inside the window's default range.
    const QDateTime built = QDateTime::currentDateTime().addSecs(-60);
    archiveIssue(built, 5, 2550);
    WorkingFolder::start({u"1|Продам гараж|Авто|"_s}, u"Авто"_s);
    mainWindow().IssueCostItem->trigger();
    auto *save = namedChild<QPushButton>(costWindow(), "SaveCsvButton");

    // The seam captures answer by reference, so each later assignment changes what the next click
    // gets back; an empty answer stands for a cancel.
    QString answer = QDir::current().filePath(u"отчёт.csv"_s);
    FileDialog::answerForTests([&](const FileDialog &dialog) -> std::optional<FileDialog::Answer> {
        if (answer.isEmpty())
            return std::nullopt;
        return FileDialog::Answer{answer, dialog.filters().first()};
    });
    save->click();
    QCOMPARE(read(answer), IssueCostReport::toCsv(costWindow()->report()));
    // A row is date;time;ads;sum with a comma decimal and a CRLF ending, so 2550 kopecks appears
    // as 25,50.
    QVERIFY(
        read(answer).contains(QByteArray(built.toString(u"dd.MM.yyyy;HH:mm"_s).toUtf8() + ";5;25,50\r\n")));
    QVERIFY(folder.messages.isEmpty());

    // A folder path cannot be written as a file, so this save fails with one message naming the
    // path.
    answer = QDir::currentPath(); // a folder
    save->click();
    QCOMPARE(folder.messages.size(), 1);
    QVERIFY2(folder.messages[0].startsWith(u"Отчёт в «%1» не сохранён"_s.arg(answer)),
             qPrintable(folder.messages[0]));

    // The folder listing before a cancelled save must match the one after it, and no second
    // message may appear.
    const auto before = listing(QDir::currentPath());
    answer.clear();
    save->click();
    QCOMPARE(listing(QDir::currentPath()), before);
    QCOMPARE(folder.messages.size(), 1);
    // Clears the dialog seam.
    FileDialog::answerForTests({});
}

QTEST_MAIN(TestIssueCostWindow)
#include "test_issuecostwindow.moc"
