// The order book at a year's size: 1,000,000 orders of about 100,000
// advertisers over the 365 days of 2026 (two in three paid, with their
// payments), laid down in one transaction in the order they were taken; then,
// on that book, the clerk's three steps timed: accepting one order (advertiser
// upserted, number allocated, order and payment written, fsync), finding an
// advertiser by a typed telephone, and the day's takings. Also an
// advertiser's newest orders, the period report of a month and the advertisers
// of 1,000 ads for the renewal list.
//
//   VERMATA_BUILD_DIR=build bash scripts/build.sh orderbook_bench
//   build/bench/orderbook_bench [runs] [folder]
//
// Printed are the median, the minimum and the maximum over the runs (21 by
// default; a quarter as many for the two long reports), in milliseconds. The
// book is made in a temporary folder, or in folder (so that it can be on the
// disk the books live on); with the variable VERMATA_KEEP_BOOK set it is left
// there.

#include "orders/OrderBook.h"
#include "orders/OrderBookSchema.h"

#include "BenchTiming.h"
#include "OrderBookFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

using OrderBookFixture::kAdvertisers;
using OrderBookFixture::kOrders;
using OrderBookFixture::layDown;

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    QTemporaryDir temporary(argc > 2 ? QString::fromLocal8Bit(argv[2]) + u"/orderbook-XXXXXX"_s : QString());
    if (!temporary.isValid())
        return 1;
    temporary.setAutoRemove(!qEnvironmentVariableIsSet("VERMATA_KEEP_BOOK"));
    const QString path = temporary.filePath(OrderBook::fileName());
    QElapsedTimer timer;
    timer.start();
    if (!layDown(path))
        return 1;
    std::printf("laid down %d orders, %d advertisers in %.1f s (%.0f MiB)\n", kOrders, kAdvertisers,
                double(timer.elapsed()) / 1000, double(QFileInfo(path).size()) / (1 << 20));

    timer.restart();
    auto opened = OrderBook::open(path);
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.status().message()));
        return 1;
    }
    std::printf("opened in %.2f ms\n", double(timer.nsecsElapsed()) / 1e6);
    OrderBook &book = *opened.value();
    QRandomGenerator random(20261213);

    int taken = 0;
    Bench::report(
        "accept one order (fsync)", runs,
        [&] {
            const int advertiser = int(random.bounded(kAdvertisers + 1000)); // some new ones
            OrderInput in;
            in.telephone = u"8 912 %1"_s.arg(advertiser, 7, 10, QChar(u'0'));
            in.advertiserName = u"Рекламодатель %1"_s.arg(advertiser);
            in.clerk = u"Касса 1"_s;
            in.text = u"Продам гараж, новый, недорого. Тел. 2-14-%1"_s.arg(taken);
            in.rubric = u"Рубрика 3"_s;
            in.runs = 2;
            in.price = Money::fromKopecks(2500);
            in.paid = Money::fromKopecks(2500);
            in.at = QDateTime(QDate(2026, 6, 15), QTime(12, 0));
            in.clientKey = u"bench-%1"_s.arg(taken++);
            return book.accept(in).ok();
        },
        2);
    Bench::report(
        "findAdvertiser (typed telephone)", runs,
        [&] {
            const int advertiser = 1 + int(random.bounded(kAdvertisers));
            auto found = book.findAdvertiser(u"+7 (912) %1"_s.arg(advertiser, 7, 10, QChar(u'0')));
            return found.ok() && found.value().has_value();
        },
        2);
    Bench::report(
        "takings of a day (~2,700 orders)", runs,
        [&] {
            auto takings = book.takings(QDate(2026, 1, 1).addDays(int(random.bounded(365))));
            return takings.ok() && !takings->rows.isEmpty();
        },
        2);
    Bench::report(
        "ordersOf an advertiser (newest 20)", runs,
        [&] {
            auto orders = book.ordersOf(1 + random.bounded(kAdvertisers));
            return orders.ok() && !orders->isEmpty();
        },
        2);
    Bench::report(
        "period of a month (~83,000 orders)", std::max(3, runs / 4),
        [&] {
            auto period = book.period(QDate(2026, 3, 1), QDate(2026, 3, 31));
            return period.ok() && !period->byDayAndRubric.isEmpty();
        },
        2);
    QList<AdKey> keys;
    for (int i = 0; i < 1000; ++i)
        keys.append({u"Объявление номер %1, текст средней длины для газеты"_s.arg(i * 97),
                     u"Рубрика %1"_s.arg((i * 97) % 12)});
    Bench::report(
        "advertisersOfAds (1,000 ads)", std::max(3, runs / 4),
        [&] {
            auto owners = book.advertisersOfAds(keys);
            return owners.ok() && owners->size() == keys.size();
        },
        2);
    return 0;
}
