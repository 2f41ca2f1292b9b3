#pragma once

#include "files/Status.h"
#include "issue/IssueArchive.h"
#include "pricing/Money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// What the issues built between two dates were worth: one row per issue in
// the archive («Выпуски»), with the ads it printed and its sum by the rate
// card in force when it was built. Issues taken back are not listed: they
// were not charged to the ads.
namespace IssueCostReport {

struct Row
{
    QDateTime builtAt;
    int ads = 0;
    std::optional<Money> sum; // nothing for an issue built without a rate card
};

struct Report
{
    QDate from;
    QDate to;
    std::vector<Row> rows; // oldest first
    int ads = 0;           // over all rows
    Money sum;             // over the rows that have one
    int withoutSum = 0;    // rows without a sum
};

// The issues of records built on a day from `from` to `to`, both included.
Report make(const QList<IssueArchive::Record> &records, QDate from, QDate to);

// The report of the archive beside adsPath.
Result<Report> read(const QString &adsPath, QDate from, QDate to);

// A date as people type it: "13.12.2026" or "2026-12-13". Fails with a
// message naming the text.
Result<QDate> parseDate(QStringView text);

// The report as lines of text: a heading, a line per issue, the total.
QString toText(const Report &report);

// The report for spreadsheets: UTF-8 with a byte order mark, fields separated
// by ";" and quoted where RFC 4180 asks, lines ended by CR LF, a header row
// ("Дата;Время;Объявлений;Сумма"), then a row per issue with the date as
// 13.12.2026, the time as 14:05, the sum as 1234,50 (empty without one).
// Russian spreadsheets open it as a table of numbers.
QByteArray toCsv(const Report &report);

// One field of a CSV row as RFC 4180 writes it (Csv::field): quoted when it holds the
// separator, a quote, CR or LF, with its quotes doubled.
QString csvField(const QString &text, QChar separator = u';');

} // namespace IssueCostReport
