#pragma once

// The orders the clerks of the shared desk's tests and benchmark send: order i
// of a clerk is the same every time it is made (so a retry sends it again
// unchanged), keyed "CLERK-i", on one of the 28 days of October 2026, every
// third unpaid, the paid ones in the three forms. And the ads list a layout
// computer takes them into.

#include "data/AdList.h"
#include "orders/OrderBook.h"

namespace DeskOrders {

using namespace Qt::StringLiterals;

inline QDate day(int i)
{
    return QDate(2026, 10, 1 + i % 28);
}

inline OrderInput order(const QString &clerk, int i)
{
    OrderInput in;
    in.clientKey = clerk + u'-' + QString::number(i);
    in.telephone = u"8912%1"_s.arg(i % 400, 7, 10, QChar(u'0'));
    in.advertiserName = u"Рекламодатель %1"_s.arg(i % 400);
    in.clerk = clerk;
    in.text = u"Продам, заказ "_s + in.clientKey;
    in.rubric = i % 2 ? u"Авто"_s : u"Недвижимость"_s;
    in.runs = 1 + i % 4;
    in.price = Money::fromKopecks(1000 + (i * 37) % 5000);
    in.paid = i % 3 == 0 ? Money::fromKopecks(0) : in.price;
    in.form = PaymentForm(i % 3);
    in.at = QDateTime(day(i), QTime(9 + i % 8, i % 60));
    return in;
}

// The list with the ads of the orders taken appended, as a layout computer
// appends them.
inline AdList withAdsOf(const AdList &list, const QList<Order> &orders)
{
    AdList next = list;
    for (const Order &order : orders) {
        next.appendEmpty();
        const int row = next.count() - 1;
        next.setField(row, AdList::Runs, QString::number(order.runs));
        next.setField(row, AdList::Text, order.text);
        next.setField(row, AdList::Rubric, order.rubric);
    }
    return next;
}

} // namespace DeskOrders
