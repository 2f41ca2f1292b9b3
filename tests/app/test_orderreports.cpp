// The order book's reports on the command line: the day's takings, a period
// and the advertisers, printed and saved as CSV whose totals Python's csv
// module finds equal to the sums of the orders taken; no book, no report.

#include "orders/OrderBook.h"

#include <QProcess>
#include <QTest>

#include "CommandRun.h"
#include "TestFiles.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;
using CommandRun::run;

namespace {

// The rows of a CSV file as Python's csv module reads them, one line a row
// with the fields joined by "|".
QStringList csvRows(const QString &path)
{
    // Python's csv.reader runs in strict mode, so it raises on bad quoting; utf-8-sig drops a
    // leading BOM, and ';' is the field separator.
    QProcess python;
    python.start(u"python3"_s, {u"-c"_s,
                                u"import csv,sys\n"
                                u"for row in csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),"
                                u"delimiter=';',strict=True): print('|'.join(row))"_s,
                                path});
    // A timeout or an error gives a single marker row that matches no expected list, so the
    // comparison fails and shows it.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {u"<python failed>"_s};
    // SkipEmptyParts drops the empty piece after the final newline, and with it any row that has
    // no fields.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestOrderReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reports();
    void refused_data();
    void refused();
};

void TestOrderReports::reports()
{
    ScratchWorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(write(u"x.txt"_s, QByteArray()));
    {
        // The book is opened in an inner block so that it is released before the command-line runs
        // open the same file.
        Result<std::unique_ptr<OrderBook>> book = OrderBook::open(OrderBook::fileName());
        QVERIFY(book);
        struct Taken
        {
            const char16_t *clerk;
            PaymentForm form;
            qint64 price;
            qint64 paid;
            QDate day;
        };
        // Amounts are in kopecks (12150 is 121,50). The clerk name with ';' and quotes tests CSV
        // quoting, and the last order is on the 12th, outside the takings day.
        const Taken orders[] = {
            {u"Анна", PaymentForm::Cash, 12150, 12150, QDate(2026, 12, 13)},
            {u"Анна", PaymentForm::Card, 5000, 2575, QDate(2026, 12, 13)},
            {u"Олег; \"старший\"", PaymentForm::Cash, 700, 700, QDate(2026, 12, 13)},
            {u"Олег; \"старший\"", PaymentForm::Cash, 9999, 9999, QDate(2026, 12, 12)},
        };
        int n = 0;
        for (const Taken &taken : orders) {
            OrderInput input;
            // n alternates the advertiser: orders 1 and 3 go to ООО «Дом» at 22-33-44, orders 2
            // and 4 to Иван at 8 912 345 67 89.
            input.telephone = n % 2 ? u"8 912 345 67 89"_s : u"22-33-44"_s;
            input.advertiserName = n % 2 ? u"Иван"_s : u"ООО «Дом»"_s;
            input.clerk = QString::fromUtf16(taken.clerk);
            input.text = u"Объявление %1"_s.arg(++n);
            input.rubric = u"Авто"_s;
            input.price = Money::fromKopecks(taken.price);
            input.paid = Money::fromKopecks(taken.paid);
            input.form = taken.form;
            // n has already been incremented, so the orders are timed 10:01 to 10:04.
            input.at = QDateTime(taken.day, QTime(10, n));
            QVERIFY(book.value()->accept(input));
        }
    }

    const CommandRun::Run takings =
        run({u"--report"_s, u"takings"_s, u"13.12.2026"_s, u"--csv"_s, u"t.csv"_s});
    QCOMPARE(takings.status, 0);
    QVERIFY2(takings.out.startsWith(u"Выручка за 13.12.2026\n"_s), qPrintable(takings.out));
    // Takings count what was paid, not the price: 121,50 + 25,75 + 7,00 = 154,25 over the three
    // orders of the 13th.
    QCOMPARE(
        csvRows(u"t.csv"_s),
        (QStringList{u"Кассир|Форма оплаты|Заказов|Оплачено"_s, u"Анна|наличные|1|121,50"_s,
                     u"Анна|карта|1|25,75"_s, u"Олег; \"старший\"|наличные|1|7,00"_s, u"Итого||3|154,25"_s}));

    // One date in ISO form and one as dd.mm.yyyy; both must be accepted. The 13th totals price
    // 121,50 + 50,00 + 7,00 = 178,50; adding 99,99 from the 12th gives 278,49 priced and 254,24
    // paid.
    const CommandRun::Run period =
        run({u"--report"_s, u"period"_s, u"2026-12-01"_s, u"31.12.2026"_s, u"--csv"_s, u"p.csv"_s});
    QCOMPARE(period.status, 0);
    QCOMPARE(csvRows(u"p.csv"_s),
             (QStringList{u"Дата|Рубрика|Заказов|Цена|Оплачено"_s, u"12.12.2026|Авто|1|99,99|99,99"_s,
                          u"13.12.2026|Авто|3|178,50|154,25"_s, u"Итого||4|278,49|254,24"_s}));

    const CommandRun::Run advertisers =
        run({u"--report"_s, u"advertisers"_s, u"01.12.2026"_s, u"31.12.2026"_s, u"--csv"_s, u"a.csv"_s});
    QCOMPARE(advertisers.status, 0);
    // The telephones come out rewritten, "8 912 345 67 89" as "+7 912 345-67-89" and "22-33-44" as
    // "223344". Иван's two orders are priced 50,00 + 99,99 = 149,99 and paid 25,75 + 99,99 =
    // 125,74.
    QCOMPARE(csvRows(u"a.csv"_s),
             (QStringList{u"Телефон|Рекламодатель|Заказов|Цена|Оплачено"_s,
                          u"+7 912 345-67-89|Иван|2|149,99|125,74"_s, u"223344|ООО «Дом»|2|128,50|128,50"_s,
                          u"Итого||4|278,49|254,24"_s}));
    QVERIFY2(advertisers.out.endsWith(
                 u"Итого  заказов: 4  цена: 278,49  оплачено: 254,24\nОтчёт сохранён: a.csv\n"_s),
             qPrintable(advertisers.out));
}

void TestOrderReports::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Without an order book the report fails with status 1; the rows below are usage errors with
    // status 2.
    QTest::addRow("no book") << QStringList{u"--report"_s, u"takings"_s, u"13.12.2026"_s} << 1
                             << u"Книги заказов «"_s;
    QTest::addRow("takings without a day")
        << QStringList{u"--report"_s, u"takings"_s} << 2 << u"Ключу --report takings нужна дата"_s;
    QTest::addRow("period with one date") << QStringList{u"--report"_s, u"period"_s, u"13.12.2026"_s} << 2
                                          << u"Ключу --report нужны вид отчёта и две даты"_s;
    // --orders given a file name instead of a server address is refused.
    QTest::addRow("no server") << QStringList{u"--orders"_s, u"Заказы.sqlite"_s, u"--report"_s, u"takings"_s,
                                              u"13.12.2026"_s}
                               << 2 << u"Ключ --orders принимает адрес сервера"_s;
}

void TestOrderReports::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    ScratchWorkingFolder folder;
    QVERIFY(folder.isValid());
    const CommandRun::Run refused = run(arguments);
    QCOMPARE(refused.status, status);
    QVERIFY2(refused.err.contains(message), qPrintable(refused.err));
    // No refused run may create the order book file.
    QVERIFY(!QFileInfo::exists(OrderBook::fileName()));
}

QTEST_GUILESS_MAIN(TestOrderReports)
#include "test_orderreports.moc"
