// The order book with other processes: a clerk's program SIGKILLed at random
// moments while it accepts orders leaves a whole book, every order with its
// payment or not there at all, and a retry of the interrupted order records it
// once; two programs accepting orders at once into one book lose none and
// never give a number twice.
//
// VERMATA_KILL_RUNS (default 60) kills, VERMATA_KILL_SEED the random start,
// VERMATA_WRITER_ORDERS (default 300) orders of each of the two writers.

#include "orders/OrderBook.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "ChildProcess.h"
#include "OrderBookTestSupport.h"

using namespace Qt::StringLiterals;
using namespace OrderBookTest;

namespace {

int setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The order a key stands for: the same every time it is sent; every third is unpaid.
OrderInput keyedOrder(const QString &key, int i)
{
    OrderInput in = input(u"912%1"_s.arg(i % 500, 7, 10, QChar(u'0')), u"Объявление "_s + key, 1000 + i,
                          i % 3 == 0 ? 0 : 1000 + i, at(2026, 10, 1 + i % 28, 9, i % 60));
    in.clientKey = key;
    in.advertiserName = u"Рекламодатель %1"_s.arg(i % 500);
    in.form = PaymentForm(i % 3);
    return in;
}

} // namespace

class TestOrderBookProcesses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWhileAccepting();
    void twoWriters();
};

void TestOrderBookProcesses::killedWhileAccepting()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(OrderBook::fileName());
    const int runs = setting("VERMATA_KILL_RUNS", 60);
    QRandomGenerator random(quint32(setting("VERMATA_KILL_SEED", 20261213)));
    QVERIFY(OrderBook::open(path)); // made before, so that every kill falls among orders
    int sent = 0;
    int interrupted = 0; // kills that fell inside an accept that then had not recorded it
    for (int run = 0; run < runs; ++run) {
        // The child says which key it sends before each accept.
        ChildProcess::Child child = ChildProcess::start([&](int toParent) {
            auto book = OrderBook::open(path);
            if (!book) {
                ChildProcess::tell(toParent, "failed " + book.status().message().toUtf8() + '\n');
                return;
            }
            for (int i = 0;; ++i) {
                ChildProcess::tell(toParent, QByteArray::number(i) + '\n');
                const QString key = u"run%1-%2"_s.arg(run).arg(i);
                if (!book.value()->accept(keyedOrder(key, i))) {
                    ChildProcess::tell(toParent, "accept failed\n");
                    return;
                }
            }
        });
        QVERIFY(child.pid > 0);
        QThread::usleep(2000 + random.bounded(60000));
        ::kill(child.pid, SIGKILL);
        const QList<QByteArray> lines = ChildProcess::read(child).split('\n');
        ChildProcess::wait(child);
        QVERIFY2(!lines.join().contains("failed"), lines.join().constData());

        QCOMPARE(sqlite3(path, u"PRAGMA integrity_check;"_s), u"ok"_s);
        QCOMPARE(sqlite3(path, u"PRAGMA foreign_key_check;"_s), QString());
        // Every paid order has exactly its payment; nothing else is paid.
        QCOMPARE(sqlite3(path, u"SELECT count(*) FROM orders o WHERE (SELECT count(*) FROM payments p WHERE "
                               "p.order_id = o.id AND p.amount_kopecks = o.paid_kopecks AND p.form = "
                               "o.payment_form) != (o.paid_kopecks > 0);"_s),
                 u"0"_s);
        QCOMPARE(sqlite3(path, u"SELECT count(*) FROM payments p LEFT JOIN orders o ON o.id = p.order_id "
                               "WHERE o.id IS NULL OR p.amount_kopecks != o.paid_kopecks;"_s),
                 u"0"_s);

        // Every order the child finished is there once; the one it was in may be there or not.
        int started = -1;
        for (const QByteArray &line : lines)
            if (!line.isEmpty())
                started = line.toInt();
        const QString runKeys = u"SELECT count(*) FROM orders WHERE client_key LIKE 'run%1-%';"_s.arg(run);
        const int recorded = sqlite3(path, runKeys).toInt();
        QVERIFY2(recorded == started || recorded == started + 1 || (started < 0 && recorded == 0),
                 qPrintable(u"started %1, recorded %2"_s.arg(started).arg(recorded)));
        if (started < 0)
            continue;
        sent += started + 1;

        // The clerk's program sends the interrupted order again: recorded once.
        {
            auto book = OrderBook::open(path);
            QVERIFY2(book, qPrintable(book.status().message()));
            const QString key = u"run%1-%2"_s.arg(run).arg(started);
            const OrderInput again = keyedOrder(key, started);
            interrupted += recorded == started;
            auto accepted = book.value()->accept(again);
            QVERIFY2(accepted, qPrintable(accepted.status().message()));
            QCOMPARE(accepted->text, again.text);
            QCOMPARE(accepted->paid, again.paid);
            QVERIFY(book.value()->accept(again));
        }
        QCOMPARE(sqlite3(path, runKeys), QString::number(started + 1));
        QCOMPARE(sqlite3(path, u"SELECT count(*) - count(DISTINCT client_key) FROM orders;"_s), u"0"_s);
    }
    QCOMPARE(sqlite3(path, u"SELECT count(*) FROM orders;"_s), QString::number(sent));
    QCOMPARE(sqlite3(path, u"SELECT count(DISTINCT number) FROM orders;"_s), QString::number(sent));
    qInfo("%d kills, %d orders, %d kills inside an unfinished accept", runs, sent, interrupted);
}

void TestOrderBookProcesses::twoWriters()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(OrderBook::fileName());
    const int count = setting("VERMATA_WRITER_ORDERS", 300);
    const QString go = dir.filePath(u"go"_s);
    QVERIFY(OrderBook::open(path)); // made before, so that both only write orders
    QList<ChildProcess::Child> writers;
    for (int writer = 0; writer < 2; ++writer)
        writers << ChildProcess::start([&, writer](int toParent) {
            auto book = OrderBook::open(path);
            if (!book) {
                ChildProcess::tell(toParent, book.status().message().toUtf8());
                return;
            }
            while (!QFile::exists(go)) // both begin together
                QThread::usleep(500);
            for (int i = 0; i < count; ++i) {
                OrderInput in = keyedOrder(u"writer%1-%2"_s.arg(writer).arg(i), i);
                in.clerk = u"Касса %1"_s.arg(writer);
                if (auto accepted = book.value()->accept(in); !accepted) {
                    ChildProcess::tell(toParent, accepted.status().message().toUtf8());
                    return;
                }
            }
            ChildProcess::tell(toParent, "done");
        });
    QThread::msleep(200);
    QVERIFY(QFile(go).open(QIODevice::WriteOnly));
    for (ChildProcess::Child &writer : writers) {
        QVERIFY(writer.pid > 0);
        const QByteArray said = ChildProcess::read(writer);
        ChildProcess::wait(writer);
        QCOMPARE(QString::fromUtf8(said), u"done"_s);
    }
    QCOMPARE(
        sqlite3(path, u"SELECT count(*), count(DISTINCT number), count(DISTINCT client_key) FROM orders;"_s),
        u"%1|%1|%1"_s.arg(2 * count));
    QCOMPARE(sqlite3(path, u"SELECT clerk, count(*) FROM orders GROUP BY clerk ORDER BY clerk;"_s),
             u"Касса 0|%1\nКасса 1|%1"_s.arg(count));
    // Numbered 1 to 2N without a gap.
    QCOMPARE(sqlite3(path, u"SELECT min(number), max(number), last FROM orders, number_counters;"_s),
             u"2026-000001|2026-%1|%2"_s.arg(2 * count, 6, 10, QChar(u'0')).arg(2 * count));
    // How often the writers took turns: how much they overlapped depends on
    // the machine's load, so it is told, not required.
    qInfo("the writers took turns %s times",
          qPrintable(sqlite3(path, u"SELECT count(*) FROM orders a JOIN orders b ON b.id = a.id + 1 "
                                   "WHERE a.clerk != b.clerk;"_s)));
    QCOMPARE(sqlite3(path, u"PRAGMA integrity_check;"_s), u"ok"_s);
}

QTEST_GUILESS_MAIN(TestOrderBookProcesses)
#include "test_orderbookprocesses.moc"
