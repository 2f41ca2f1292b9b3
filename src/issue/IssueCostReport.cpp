/*
 * Builds a cost summary of archived issues over an inclusive date range and renders it as text or
 * CSV. read fetches the records with IssueArchive::list and hands them to make. make drops records
 * that were taken back or lie outside the range, adds up their ads, and adds up money only for
 * rows that have a sum, counting the others in withoutSum. toText and toCsv only format a finished
 * Report, and parseDate turns typed input into the dates make takes.
 */
#include "issue/IssueCostReport.h"

#include "files/Csv.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace IssueCostReport {

Report make(const QList<IssueArchive::Record> &records, QDate from, QDate to)
{
    Report report;
    report.from = from;
    report.to = to;
    for (const IssueArchive::Record &record : records) {
        const QDate day = record.builtAt.date();
        // Only the date part of builtAt is compared, so both ends are whole days: with from = to =
        // 13.12.2026, an issue built at 23:59 that day is kept.
        if (record.takenBackAt || day < from || day > to)
            continue;
        Row row{record.builtAt, record.adsPrinted(), record.sum};
        report.ads += row.ads;
        // A row without a sum adds nothing to the total but is counted, so the total line can say
        // how many issues it leaves out.
        if (row.sum)
            report.sum += *row.sum;
        else
            ++report.withoutSum;
        report.rows.push_back(row);
    }
    return report;
}

Result<Report> read(const QString &adsPath, QDate from, QDate to)
{
    const Result<QList<IssueArchive::Record>> records = IssueArchive::list(adsPath);
    if (!records)
        return records.status();
    return make(records.value(), from, to);
}

Result<QDate> parseDate(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    QDate date;
    static const QRegularExpression iso(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    static const QRegularExpression russian(u"^\\d{1,2}\\.\\d{1,2}\\.\\d{4}$"_s);
    // The patterns admit only these two shapes before parsing. A matching but impossible date such
    // as 31.02.2026, or text of neither shape, leaves date invalid and falls through to the
    // failure.
    if (iso.match(trimmed).hasMatch())
        date = QDate::fromString(trimmed, u"yyyy-MM-dd"_s);
    else if (russian.match(trimmed).hasMatch())
        date = QDate::fromString(trimmed, u"d.M.yyyy"_s);
    if (!date.isValid())
        return Status::failure(
            u"«%1» — не дата. Дату пишут так: 13.12.2026 или 2026-12-13."_s.arg(text.toString()));
    return date;
}

QString toText(const Report &report)
{
    QString text = u"Стоимость выпусков с %1 по %2\n"_s.arg(report.from.toString(u"dd.MM.yyyy"_s),
                                                            report.to.toString(u"dd.MM.yyyy"_s));
    for (const Row &row : report.rows)
        text += u"%1  объявлений: %2  сумма: %3\n"_s.arg(row.builtAt.toString(u"dd.MM.yyyy HH:mm"_s))
                    .arg(row.ads)
                    .arg(row.sum ? row.sum->toDisplayString() : u"нет тарифов"_s);
    text += u"Итого: выпусков %1, объявлений %2, сумма %3"_s.arg(report.rows.size())
                .arg(report.ads)
                .arg(report.sum.toDisplayString());
    if (report.withoutSum > 0)
        text += u" (без суммы выпусков: %1)"_s.arg(report.withoutSum);
    text += u'\n';
    return text;
}

QString csvField(const QString &text, QChar separator)
{
    return Csv::field(text, separator);
}

QByteArray toCsv(const Report &report)
{
    QString text;
    Csv::appendRow(text, {u"Дата"_s, u"Время"_s, u"Объявлений"_s, u"Сумма"_s});
    for (const Row &row : report.rows) {
        Csv::appendRow(text, {row.builtAt.toString(u"dd.MM.yyyy"_s), row.builtAt.toString(u"HH:mm"_s),
                              QString::number(row.ads), row.sum ? row.sum->toString() : QString()});
    }
    // The byte order mark goes before the UTF-8 bytes of all rows.
    return Csv::kUtf8Bom + text.toUtf8();
}

} // namespace IssueCostReport
