// The shared desk on a PostgreSQL server (a private one, started by
// tests/orders/pg_server.sh with its durable defaults, on a Unix socket):
//
// 1. Eight clerks accepting orders at once, each a thread with its own
//    connection (as eight computers would have), 250 orders each into a fresh
//    book: the orders per second of the whole desk, and the 99th percentile of
//    one accept's wait.
// 2. The layout computer taking 10,000 waiting orders into an ads list of
//    100,000 ads: the take (orders chosen and locked, marked taken) with the
//    ads appended and the ads file saved through AdsFile, as the editor does.
//
//   VERMATA_BUILD_DIR=build bash scripts/build.sh desk_bench && build/bench/desk_bench [runs]
//
// Printed are the median, the minimum and the maximum over the runs (5 by default).

#include "data/AdList.h"
#include "data/AdsFile.h"
#include "orders/OrderBook.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DeskOrders.h"
#include "ServerTestSupport.h"

using namespace Qt::StringLiterals;
using namespace ServerTest;

namespace {

const QString kDatabase = u"vermata_bench"_s;

// The private server, stopped and removed however the benchmark ends.
struct PrivateServer
{
    PrivateServer() { up = run(u"start"_s); }
    ~PrivateServer() { run(u"stop"_s); }
    static bool run(const QString &command)
    {
        return QProcess::execute(u"bash"_s,
                                 {QString::fromUtf8(VERMATA_SOURCE_DIR) + u"/tests/orders/pg_server.sh"_s,
                                  command, QString::fromUtf8(VERMATA_PG_STATE)}) == 0;
    }
    bool up = false;
};

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::exit(1);
}

struct DeskRun
{
    double ordersPerSecond = 0;
    double p99Ms = 0;
    double maxMs = 0;
};

DeskRun clerksAtOnce(int clerks, int each)
{
    if (!freshDatabase(kDatabase))
        die(u"no database"_s);
    if (!OrderBook::open(url(kDatabase)))
        die(u"no schema"_s);
    std::vector<std::vector<double>> waits(clerks);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> failed{false};
    std::vector<QThread *> threads;
    for (int c = 0; c < clerks; ++c)
        threads.push_back(QThread::create([&, c] {
            auto book = OrderBook::open(url(kDatabase));
            if (!book) {
                failed = true;
                ++ready;
                return;
            }
            ++ready;
            while (!go)
                QThread::yieldCurrentThread();
            for (int i = 0; i < each; ++i) {
                const OrderInput in = DeskOrders::order(u"Касса %1"_s.arg(c), i);
                QElapsedTimer timer;
                timer.start();
                if (!book.value()->accept(in)) {
                    failed = true;
                    return;
                }
                waits[c].push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }));
    for (QThread *thread : threads)
        thread->start();
    while (ready < clerks)
        QThread::msleep(1);
    QElapsedTimer wall;
    wall.start();
    go = true;
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    if (failed)
        die(u"an accept failed"_s);
    std::vector<double> all;
    for (const auto &w : waits)
        all.insert(all.end(), w.begin(), w.end());
    std::sort(all.begin(), all.end());
    return {double(all.size()) / seconds, all[size_t(double(all.size()) * 0.99)], all.back()};
}

struct TakeRun
{
    double totalMs = 0;
    double listMs = 0; // of which the ads appended and the file saved
};

TakeRun takeIntoList(int waiting, int listSize, const QString &folder)
{
    if (!freshDatabase(kDatabase))
        die(u"no database"_s);
    auto opened = OrderBook::open(url(kDatabase, u"postgres"_s));
    if (!opened)
        die(opened.status().message());
    OrderBook &book = *opened.value();
    // The waiting orders, laid down by the server itself.
    const QString made = psql(
        kDatabase,
        u"INSERT INTO orders (number, created_at, clerk, text, rubric, runs, price_kopecks, paid_kopecks, "
        "payment_form, client_key) SELECT '2026-' || lpad(i::text, 6, '0'), '2026-10-01T09:' || "
        "lpad((i % 60)::text, 2, '0') || ':00', 'Касса', 'Продам, заказ ' || i, 'Авто', 1 + i % 4, 1000, 0, "
        "'наличные', 'k' || i FROM generate_series(1, %1) AS i; ANALYZE orders;"_s.arg(waiting));
    if (!made.isEmpty())
        die(made);
    AdList list;
    AdsFile file;
    const QString path = folder + u"/x.txt"_s;
    for (int i = 0; i < listSize; ++i) {
        list.appendEmpty();
        list.setField(i, AdList::Runs, QString::number(1 + i % 4));
        list.setField(i, AdList::Text, u"Объявление номер %1, тел. 8-912-345-67-89, недорого"_s.arg(i));
        list.setField(i, AdList::Rubric, i % 2 ? u"Авто"_s : u"Недвижимость"_s);
    }
    if (!file.save(path, list))
        die(u"ads file not saved"_s);
    QElapsedTimer timer;
    timer.start();
    double listMs = 0;
    auto taken = book.takeWaiting(u"Вёрстка"_s, [&](const QList<Order> &orders) {
        QElapsedTimer inList;
        inList.start();
        AdList next = DeskOrders::withAdsOf(list, orders);
        Status saved = file.save(path, next);
        if (saved)
            list = std::move(next);
        listMs = double(inList.nsecsElapsed()) / 1e6;
        return saved;
    });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!taken || taken->size() != waiting || list.count() != listSize + waiting)
        die(u"take failed: "_s + taken.status().message());
    return {ms, listMs};
}

void print(const char *what, std::vector<double> values, const char *unit, int decimals)
{
    std::sort(values.begin(), values.end());
    std::printf("%-48s median %9.*f %s  min %9.*f  max %9.*f\n", what, decimals, values[values.size() / 2],
                unit, decimals, values.front(), decimals, values.back());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    PrivateServer server;
    if (!server.up)
        die(u"the private server did not start"_s);
    QTemporaryDir folder;

    std::vector<double> rates, p99s, maxes;
    for (int run = 0; run < runs; ++run) {
        const DeskRun r = clerksAtOnce(8, 250);
        rates.push_back(r.ordersPerSecond);
        p99s.push_back(r.p99Ms);
        maxes.push_back(r.maxMs);
    }
    print("8 clerks x 250 orders: orders per second", rates, "/s", 0);
    print("8 clerks: one accept's wait, 99th percentile", p99s, "ms", 1);
    print("8 clerks: the longest wait", maxes, "ms", 1);

    std::vector<double> takes, lists;
    for (int run = 0; run < runs; ++run) {
        const TakeRun r = takeIntoList(10000, 100000, folder.path());
        takes.push_back(r.totalMs);
        lists.push_back(r.listMs);
    }
    print("take 10,000 waiting into 100,000 ads, file saved", takes, "ms", 0);
    print("  of which the ads appended and the file saved", lists, "ms", 0);
    return 0;
}
