/*
 * Turns the order book's report results into titled tables and renders them for a spreadsheet or
 * as plain text. takings, period and advertisers each fill the title, header, rows and a total
 * row. The total's order count is always summed from the rows. The money totals of takings and
 * period come from the report itself, while advertisers sums them here. toCsv writes the header,
 * rows and total but no title. toText writes the title and then one labelled line per row.
 */
#include "orders/OrderReports.h"

#include "files/Csv.h"

using namespace Qt::Literals::StringLiterals;

namespace OrderReports {

namespace {

QString day(const QDate &date)
{
    return date.toString(u"dd.MM.yyyy"_s);
}

} // namespace

QString displayTelephone(const QString &normalized)
{
    // Only eleven digits starting with 7 are split as 3-3-2-2 after the country code. Any other
    // string, such as a short local number or an empty one, comes back unchanged.
    if (normalized.size() != 11 || !normalized.startsWith(u'7'))
        return normalized;
    return u"+7 %1 %2-%3-%4"_s.arg(normalized.mid(1, 3), normalized.mid(4, 3), normalized.mid(7, 2),
                                   normalized.mid(9, 2));
}

Table takings(const TakingsReport &report)
{
    Table table;
    table.title = u"Выручка за %1"_s.arg(day(report.day));
    table.header = {u"Кассир"_s, u"Форма оплаты"_s, u"Заказов"_s, u"Оплачено"_s};
    int orders = 0;
    for (const TakingsRow &row : report.rows) {
        table.rows.append(
            {row.clerk, paymentFormName(row.form), QString::number(row.orders), row.paid.toString()});
        orders += row.orders;
    }
    // The second cell stays empty because a total has no form. Paid is the report's own total, not
    // a sum of the rows shown.
    table.total = {u"Итого"_s, QString(), QString::number(orders), report.total.toString()};
    return table;
}

Table period(const PeriodReport &report, const QDate &from, const QDate &to)
{
    Table table;
    table.title = u"Заказы с %1 по %2"_s.arg(day(from), day(to));
    table.header = {u"Дата"_s, u"Рубрика"_s, u"Заказов"_s, u"Цена"_s, u"Оплачено"_s};
    int orders = 0;
    for (const PeriodRow &row : report.byDayAndRubric) {
        table.rows.append({day(row.day), row.rubric, QString::number(row.orders), row.price.toString(),
                           row.paid.toString()});
        orders += row.orders;
    }
    table.total = {u"Итого"_s, QString(), QString::number(orders), report.totalPrice.toString(),
                   report.totalPaid.toString()};
    return table;
}

Table advertisers(const QList<AdvertiserTotal> &advertisers, const QDate &from, const QDate &to)
{
    Table table;
    table.title = u"Рекламодатели с %1 по %2"_s.arg(day(from), day(to));
    table.header = {u"Телефон"_s, u"Рекламодатель"_s, u"Заказов"_s, u"Цена"_s, u"Оплачено"_s};
    int orders = 0;
    // An advertiser list carries no totals of its own, so price and paid are summed from the rows
    // as they are added.
    Money price;
    Money paid;
    for (const AdvertiserTotal &row : advertisers) {
        table.rows.append({displayTelephone(row.advertiser.telephone), row.advertiser.name,
                           QString::number(row.orders), row.price.toString(), row.paid.toString()});
        orders += row.orders;
        price += row.price;
        paid += row.paid;
    }
    table.total = {u"Итого"_s, QString(), QString::number(orders), price.toString(), paid.toString()};
    return table;
}

QByteArray toCsv(const Table &table)
{
    QString text;
    Csv::appendRow(text, table.header);
    for (const QStringList &row : table.rows)
        Csv::appendRow(text, row);
    Csv::appendRow(text, table.total);
    // The byte order mark goes before the UTF-8 text so spreadsheets detect the encoding; the
    // title is not written.
    return Csv::kUtf8Bom + text.toUtf8();
}

namespace {

QString line(const Table &table, const QStringList &row)
{
    QStringList parts;
    // Stops at the shorter of row and header, so cells without a column name are dropped.
    for (qsizetype c = 0; c < row.size() && c < table.header.size(); ++c) {
        // The first two cells are written without a label, and empty ones are skipped. That way
        // the total's blank second cell leaves no extra gap.
        if (c < 2) {
            if (!row[c].isEmpty())
                parts << row[c];
        } else {
            parts << table.header[c].toLower() + u": "_s + row[c];
        }
    }
    return parts.join(u"  "_s).trimmed();
}

} // namespace

QString toText(const Table &table)
{
    QString text = table.title + u'\n';
    for (const QStringList &row : table.rows)
        text += line(table, row) + u'\n';
    text += line(table, table.total) + u'\n';
    return text;
}

} // namespace OrderReports
