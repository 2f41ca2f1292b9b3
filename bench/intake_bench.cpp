// "Принять" at the counter at a year's size: an ads list of 100,000 ads and
// an order book of 1,000,000 orders in one working folder; each run takes one
// order through the workspace as the intake window does (the ad checked, the
// order written in its transaction, the ad appended and the ads file saved
// and synced, then the order committed and synced). Beside it, the plain
// "Добавить" of one ad (the ads file's save alone) on the same list, for
// comparison.
//
//   VERMATA_BUILD_DIR=build bash scripts/build.sh intake_bench
//   build/bench/intake_bench [runs] [folder]
//
// Printed are the median, the minimum and the maximum over the runs (21 by
// default), in milliseconds. The folder is made in a temporary folder, or in
// folder (so that it can be on the disk the files live on).

#include "workspace/Workspace.h"

#include "BenchSupport.h"
#include "BenchTiming.h"
#include "OrderBookFixture.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    QTemporaryDir temporary(argc > 2 ? QString::fromLocal8Bit(argv[2]) + u"/intake-XXXXXX"_s : QString());
    if (!temporary.isValid() || !QDir::setCurrent(temporary.path()))
        return 1;
    constexpr int kAds = 100'000;
    QFile ads(u"x.txt"_s);
    if (!ads.open(QIODevice::WriteOnly) || ads.write(Bench::makeAdsFile(kAds)) < 0)
        return 1;
    ads.close();
    if (!OrderBookFixture::layDown(QDir::current().filePath(OrderBook::fileName())))
        return 1;
    std::printf("%d ads, %d orders\n", kAds, OrderBookFixture::kOrders);

    Workspace workspace;
    if (!workspace.lockAds() || !workspace.loadAds() || !workspace.orderBook())
        return 1;
    int taken = 0;
    Bench::report("Принять: order and ad, ads file saved", runs, [&] {
        OrderInput in;
        in.telephone = u"8 912 %1"_s.arg(taken % 150'000, 7, 10, QChar(u'0'));
        in.advertiserName = u"Рекламодатель %1"_s.arg(taken);
        in.clerk = u"Касса 1"_s;
        in.text = u"Продам гараж, новый, недорого. Тел. 2-14-%1"_s.arg(taken);
        in.rubric = u"Авто"_s;
        in.runs = 2;
        in.price = Money::fromKopecks(2500);
        in.paid = Money::fromKopecks(2500);
        in.at = QDateTime::currentDateTime();
        in.clientKey = u"intake-bench-%1"_s.arg(taken++);
        const Result<Order> accepted = workspace.acceptOrder(in);
        if (!accepted)
            std::fprintf(stderr, "%s\n", qPrintable(accepted.status().message()));
        return accepted.ok();
    });
    Bench::report("Добавить: one ad, ads file saved", runs, [&] {
        return workspace
            .addAd({u"2"_s, u"Продам гараж, новый, недорого. Тел. 2-14-%1"_s.arg(taken++), u"Авто"_s})
            .ok();
    });
    return 0;
}
