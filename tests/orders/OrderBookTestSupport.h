#pragma once

// What the order book's tests share: an order to accept, and the book read by
// the sqlite3 command-line tool, as another program would read it.

#include "orders/OrderBook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace OrderBookTest {

using namespace Qt::StringLiterals;

inline OrderInput input(const QString &telephone, const QString &text, qint64 priceKopecks,
                        qint64 paidKopecks, const QDateTime &at)
{
    OrderInput in;
    in.telephone = telephone;
    in.advertiserName = u"Иванов"_s;
    in.clerk = u"Петрова"_s;
    in.text = text;
    in.rubric = u"Авто"_s;
    in.price = Money::fromKopecks(priceKopecks);
    in.paid = Money::fromKopecks(paidKopecks);
    in.at = at;
    return in;
}

// The hostile texts both kinds of book must store verbatim, as rows of a
// "hostile" column; each test adds those of its own database.
inline void addHostileRows()
{
    QTest::addColumn<QString>("hostile");
    QTest::newRow("quotes") << u"O'Brien \"кавычки\" «ёлочки» `back`"_s;
    QTest::newRow("statement") << u"'); DROP TABLE orders;--"_s;
    QTest::newRow("like wildcards") << u"100% _скидка_ %_%"_s;
    QTest::newRow("lines and tabs") << u"строка 1\r\nстрока 2\n\tтаб"_s;
    QTest::newRow("unicode") << u"Ёжик 𝄞 emoji 😀 арабский مرحبا "_s + QChar(0x202E) + u"обратно"_s;
}

// An order with hostile in every field a clerk types, and as its key.
inline OrderInput hostileInput(const QString &hostile, const QDateTime &at)
{
    OrderInput in = input(u"9123456789 "_s + hostile, hostile, 500, 200, at);
    in.advertiserName = hostile;
    in.clerk = hostile;
    in.rubric = hostile;
    in.clientKey = hostile;
    return in;
}

inline QDateTime at(int year, int month, int day, int hour = 10, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// What sqlite3 prints for sql (statements separated by ";"), or "<failed: …>".
inline QString sqlite3(const QString &path, const QString &sql, const QStringList &options = {})
{
    QProcess process;
    process.start(u"sqlite3"_s, QStringList{u"-batch"_s, u"-bail"_s} + options + QStringList{path});
    process.waitForStarted();
    process.write(sql.toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return u"<failed: "_s + QString::fromUtf8(process.readAllStandardError()) + u'>';
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The rows of a query as sqlite3 gives them in JSON.
inline QJsonArray sqlite3Rows(const QString &path, const QString &query)
{
    const QString out = sqlite3(path, query, {u"-json"_s});
    return QJsonDocument::fromJson(out.toUtf8()).array();
}

} // namespace OrderBookTest
