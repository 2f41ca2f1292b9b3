// One computer of a shared desk, for the tests of the order book on a server:
//
//   desk_process clerk URL NAME FIRST COUNT
//     accepts the orders FIRST .. FIRST+COUNT-1 of clerk NAME (each the same
//     every time: key "NAME-i"), saying "i" on a line before each; an accept
//     that fails (the server gone) is said on standard error and sent again
//     with the same key until it goes through (for a minute at most).
//   desk_process layout URL NAME ADSFILE STOPFILE
//     takes waiting orders into its own ads list, saved to ADSFILE with each
//     take, until STOPFILE exists and nothing waits; says "taken N" at the end.
//
// Exit status 0 when all went through, 1 otherwise (the message on standard
// error).

#include "DeskOrders.h"
#include "data/AdList.h"
#include "data/AdsFile.h"
#include "orders/OrderBook.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void say(FILE *stream, const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stream);
    std::fflush(stream);
}

int fail(const QString &message)
{
    say(stderr, message);
    return 1;
}

int clerk(const QString &url, const QString &name, int first, int count)
{
    QDeadlineTimer patience(60000);
    auto opened = OrderBook::open(url);
    while (!opened && !patience.hasExpired()) {
        say(stderr, opened.status().message());
        QThread::msleep(200);
        opened = OrderBook::open(url);
    }
    if (!opened)
        return fail(opened.status().message());
    OrderBook &book = *opened.value();
    for (int i = first; i < first + count; ++i) {
        say(stdout, QString::number(i));
        const OrderInput in = DeskOrders::order(name, i);
        patience = QDeadlineTimer(60000);
        Result<Order> accepted = book.accept(in);
        while (!accepted && !patience.hasExpired()) {
            say(stderr, accepted.status().message());
            QThread::msleep(200);
            accepted = book.accept(in);
        }
        if (!accepted)
            return fail(accepted.status().message());
        if (accepted->text != in.text || accepted->paid != in.paid)
            return fail(u"order %1 came back different"_s.arg(in.clientKey));
    }
    say(stdout, u"done"_s);
    return 0;
}

int layout(const QString &url, const QString &name, const QString &adsPath, const QString &stopPath)
{
    auto opened = OrderBook::open(url);
    if (!opened)
        return fail(opened.status().message());
    OrderBook &book = *opened.value();
    AdList list;
    AdsFile file;
    int taken = 0;
    for (;;) {
        const bool last = QFile::exists(stopPath); // everything was accepted before it appeared
        Result<QList<Order>> took = book.takeWaiting(
            name,
            [&](const QList<Order> &orders) {
                AdList next = DeskOrders::withAdsOf(list, orders);
                Status saved = file.save(adsPath, next);
                if (saved)
                    list = std::move(next);
                return saved;
            },
            200);
        if (!took)
            return fail(took.status().message());
        taken += int(took->size());
        if (took->isEmpty()) {
            if (last)
                break;
            QThread::msleep(20);
        }
    }
    say(stdout, u"taken %1"_s.arg(taken));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == u"clerk"_s)
        return clerk(args[2], args[3], args[4].toInt(), args[5].toInt());
    if (args.size() == 6 && args[1] == u"layout"_s)
        return layout(args[2], args[3], args[4], args[5]);
    return fail(u"usage: desk_process clerk URL NAME FIRST COUNT | layout URL NAME ADSFILE STOPFILE"_s);
}
