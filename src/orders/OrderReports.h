#pragma once

#include "orders/OrderBook.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The order book's reports as tables: what the window shows, what the
// command line prints, and what is saved for spreadsheets (files/Csv: UTF-8
// with a byte order mark, ";" between fields, CR LF). Amounts are plain
// numbers with a decimal comma ("1234,50"), so that Russian spreadsheets read
// them as numbers; the total row ("Итого") sums the rows.
namespace OrderReports {

struct Table
{
    QString title;
    QStringList header;
    QList<QStringList> rows;
    QStringList total; // as long as the header, its first cell "Итого"
};

// "Кассир;Форма оплаты;Заказов;Оплачено"
Table takings(const TakingsReport &report);
// "Дата;Рубрика;Заказов;Цена;Оплачено"
Table period(const PeriodReport &report, const QDate &from, const QDate &to);
// "Телефон;Рекламодатель;Заказов;Цена;Оплачено"
Table advertisers(const QList<AdvertiserTotal> &advertisers, const QDate &from, const QDate &to);

// The header, the rows and the total row.
QByteArray toCsv(const Table &table);
// The title, then a line per row: its first two cells, then each other one
// after its column's name ("заказов: 3"); then the total the same way.
QString toText(const Table &table);

// A telephone the book keeps (digits, "79123456789") as people read it:
// "+7 912 345-67-89"; other numbers as they are.
QString displayTelephone(const QString &normalized);

} // namespace OrderReports
