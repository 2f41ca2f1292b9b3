// A shared desk of several computers, as processes against the private
// server: eight clerks accepting orders while two layout computers take the
// waiting ones into their own ads lists (every order in exactly one list
// once, numbers never twice, the reports equal to the sums sent); a clerk
// SIGKILLed at random moments that sends the interrupted order again (never
// half an order, recorded once); the server stopped and started under the
// clerks (they are told, send again, and nothing is lost or doubled).
//
// VERMATA_DESK_ORDERS (default 250) orders of each of the eight clerks;
// VERMATA_KILL_RUNS (default 50; 500 for the long run of docs/performance.md)
// kills, VERMATA_KILL_SEED the random start.

#include "data/AdsFile.h"
#include "orders/OrderBook.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <map>

#include "DeskOrders.h"
#include "ServerTestSupport.h"

using namespace Qt::StringLiterals;
using namespace ServerTest;

namespace {

const QString kDatabase = u"vermata_desk"_s;

int setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

std::unique_ptr<QProcess> startDesk(const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->start(QString::fromUtf8(VERMATA_DESK_PROCESS), arguments);
    return process;
}

// What a finished process said, standard error after "|".
QString finish(QProcess &process, int ms = 300000)
{
    process.waitForFinished(ms);
    return QString::fromUtf8(process.readAllStandardOutput()) + u'|' +
           QString::fromUtf8(process.readAllStandardError());
}

// Orders that the book holds other than once with their payment: paid ones
// without exactly their payment, payments without their order's sum.
QString halfOrders()
{
    return psql(
        kDatabase,
        u"SELECT (SELECT count(*) FROM orders o WHERE (SELECT count(*) FROM payments p WHERE p.order_id "
        "= o.id AND p.amount_kopecks = o.paid_kopecks AND p.form = o.payment_form) <> "
        "(CASE WHEN o.paid_kopecks > 0 THEN 1 ELSE 0 END)) + (SELECT count(*) FROM payments p JOIN "
        "orders o ON o.id = p.order_id WHERE p.amount_kopecks <> o.paid_kopecks);"_s);
}

} // namespace

class TestDeskProcesses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void clerksAndTwoLayouts();
    void killedClerk();
    void serverRestarted();
};

void TestDeskProcesses::init()
{
    QVERIFY(!socketFolder().isEmpty());
    QVERIFY(freshDatabase(kDatabase));
    QVERIFY(OrderBook::open(url(kDatabase))); // the schema, made before the clerks start
}

void TestDeskProcesses::clerksAndTwoLayouts()
{
    const int clerks = 8;
    const int each = setting("VERMATA_DESK_ORDERS", 250);
    QTemporaryDir dir;
    const QString stop = dir.filePath(u"stop"_s);
    std::vector<std::unique_ptr<QProcess>> layouts;
    for (int l = 0; l < 2; ++l)
        layouts.push_back(startDesk(
            {u"layout"_s, url(kDatabase), u"Вёрстка %1"_s.arg(l), dir.filePath(u"x%1.txt"_s.arg(l)), stop}));
    std::vector<std::unique_ptr<QProcess>> desk;
    for (int c = 0; c < clerks; ++c)
        desk.push_back(
            startDesk({u"clerk"_s, url(kDatabase), u"Касса %1"_s.arg(c), u"0"_s, QString::number(each)}));
    for (auto &clerk : desk) {
        const QString said = finish(*clerk);
        QVERIFY2(clerk->exitStatus() == QProcess::NormalExit && clerk->exitCode() == 0, qPrintable(said));
        QVERIFY2(said.contains(u"\ndone\n"_s), qPrintable(said.right(500)));
    }
    QFile(stop).open(QIODevice::WriteOnly);
    int taken = 0;
    std::map<QString, int> inLists; // every ad's text, with how many times the lists hold it
    for (int l = 0; l < 2; ++l) {
        const QString said = finish(*layouts[l]);
        QVERIFY2(layouts[l]->exitCode() == 0 && said.startsWith(u"taken "_s), qPrintable(said));
        const int tookHere = said.section(u' ', 1, 1).section(u'\n', 0, 0).toInt();
        taken += tookHere;
        AdsFile file;
        Result<AdList> list = AdsFile().load(dir.filePath(u"x%1.txt"_s.arg(l)));
        QVERIFY2(list || tookHere == 0, qPrintable(list.status().message()));
        if (!list)
            continue;
        QCOMPARE(list->count(), tookHere);
        for (int row = 0; row < list->count(); ++row)
            ++inLists[list->field(row, AdList::Text)];
        QCOMPARE(psql(kDatabase, u"SELECT count(*) FROM orders WHERE taken_by = 'Вёрстка %1';"_s.arg(l)),
                 QString::number(tookHere));
        qInfo("layout %d took %d orders", l, tookHere);
    }
    QCOMPARE(taken, clerks * each);
    QCOMPARE(int(inLists.size()), clerks * each);
    qint64 price = 0;
    qint64 paid = 0;
    for (int c = 0; c < clerks; ++c)
        for (int i = 0; i < each; ++i) {
            const OrderInput in = DeskOrders::order(u"Касса %1"_s.arg(c), i);
            QCOMPARE(inLists[in.text], 1);
            price += in.price.kopecks();
            paid += in.paid.kopecks();
        }
    QCOMPARE(psql(kDatabase, u"SELECT count(*), count(DISTINCT number), count(DISTINCT client_key), "
                             "count(taken_at) FROM orders;"_s),
             u"%1|%1|%1|%1"_s.arg(clerks * each));
    QCOMPARE(halfOrders(), u"0"_s);

    // The reports give the sums sent.
    auto book = OrderBook::open(url(kDatabase));
    QVERIFY(book);
    const PeriodReport period = book.value()->period(QDate(2026, 10, 1), QDate(2026, 10, 31)).value();
    QCOMPARE(period.totalPrice.kopecks(), price);
    QCOMPARE(period.totalPaid.kopecks(), paid);
    qint64 takings = 0;
    for (int d = 1; d <= 31; ++d)
        takings += book.value()->takings(QDate(2026, 10, d)).value().total.kopecks();
    QCOMPARE(takings, paid);
    QCOMPARE(book.value()->waitingCount().value(), 0);
}

void TestDeskProcesses::killedClerk()
{
    const int runs = setting("VERMATA_KILL_RUNS", 50);
    QRandomGenerator random(quint32(setting("VERMATA_KILL_SEED", 20261213)));
    auto book = OrderBook::open(url(kDatabase));
    QVERIFY(book);
    int sent = 0;
    int interrupted = 0;
    for (int run = 0; run < runs; ++run) {
        const QString name = u"kill%1"_s.arg(run);
        auto clerk = startDesk({u"clerk"_s, url(kDatabase), name, u"0"_s, u"1000000"_s});
        QVERIFY(clerk->waitForStarted());
        QThread::usleep(10000 + random.bounded(90000));
        clerk->kill();
        const QString said = finish(*clerk);
        QVERIFY2(!said.contains(u"недоступен"_s), qPrintable(said));
        int started = -1;
        for (const QString &line : said.section(u'|', 0, 0).split(u'\n', Qt::SkipEmptyParts))
            started = line.toInt();
        const QString keys = u"SELECT count(*) FROM orders WHERE client_key LIKE '%1-%';"_s.arg(name);
        const int recorded = psql(kDatabase, keys).toInt();
        QVERIFY2(recorded == started || recorded == started + 1 || (started < 0 && recorded == 0),
                 qPrintable(u"started %1, recorded %2"_s.arg(started).arg(recorded)));
        if (started < 0)
            continue;
        interrupted += recorded == started;
        // The clerk's program sends the interrupted order again: recorded once.
        const OrderInput again = DeskOrders::order(name, started);
        auto accepted = book.value()->accept(again);
        QVERIFY2(accepted, qPrintable(accepted.status().message()));
        QCOMPARE(accepted->text, again.text);
        QCOMPARE(accepted->paid, again.paid);
        QCOMPARE(psql(kDatabase, keys), QString::number(started + 1));
        sent += started + 1;
    }
    QCOMPARE(psql(kDatabase,
                  u"SELECT count(*), count(DISTINCT number), count(DISTINCT client_key) FROM orders;"_s),
             u"%1|%1|%1"_s.arg(sent));
    QCOMPARE(halfOrders(), u"0"_s);
    qInfo("%d kills, %d orders, %d kills inside an unfinished accept", runs, sent, interrupted);
}

void TestDeskProcesses::serverRestarted()
{
    const int clerks = 4;
    const int each = 500; // more than they send before the server stops
    std::vector<std::unique_ptr<QProcess>> desk;
    for (int c = 0; c < clerks; ++c)
        desk.push_back(
            startDesk({u"clerk"_s, url(kDatabase), u"Касса %1"_s.arg(c), u"0"_s, QString::number(each)}));
    // Stopped once the clerks are under way, started again a second later.
    QVERIFY(desk[0]->waitForReadyRead(30000));
    QThread::msleep(100);
    QVERIFY(server(u"halt"_s));
    QThread::msleep(1000);
    QVERIFY(server(u"resume"_s));
    int told = 0;
    for (auto &clerk : desk) {
        const QString said = finish(*clerk);
        QVERIFY2(clerk->exitStatus() == QProcess::NormalExit && clerk->exitCode() == 0,
                 qPrintable(said.right(2000)));
        told += said.contains(u"Сервер книги заказов «%1/%2» недоступен: "_s.arg(socketFolder(), kDatabase));
    }
    QVERIFY(told > 0);
    QCOMPARE(psql(kDatabase,
                  u"SELECT count(*), count(DISTINCT number), count(DISTINCT client_key) FROM orders;"_s),
             u"%1|%1|%1"_s.arg(clerks * each));
    QCOMPARE(halfOrders(), u"0"_s);
    qInfo("%d of %d clerks were told the server was unreachable", told, clerks);
}

QTEST_GUILESS_MAIN(TestDeskProcesses)
#include "test_deskprocesses.moc"
