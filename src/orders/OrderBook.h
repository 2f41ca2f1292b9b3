#pragma once

#include "files/Status.h"
#include "pricing/Money.h"
#include "pricing/RateCard.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// The order book: the orders the clerks take at the counter, who placed them
// (advertisers by telephone), what was paid and how, and the reports made
// from them (the day's takings, a period by day and rubric, the advertisers of
// a period). A desk of one computer keeps it in «Заказы.sqlite», an SQLite
// database beside the ads file (it can be opened with the sqlite3 tool); a
// desk of several computers keeps it on a PostgreSQL server, given by a URL
// "postgresql://user@host:port/dbname?sslmode=…" (libpq's form; the password
// comes from ~/.pgpass or a service file, never from the URL).
//
// Every change is one transaction (BEGIN IMMEDIATE on SQLite, so two programs
// writing the same book take turns); an accepted order is stored when
// accept() returns, with its payment, or not at all.
//
// An accepted order waits until the layout computer takes it into its ads
// list (takeWaiting); an order accepted with its ad put into the list at once
// (accept with alongside, on a one-computer desk) is taken when accepted.

// How an order was paid.
enum class PaymentForm
{
    Cash,    // "наличные"
    Card,    // "карта"
    Invoice, // "счёт"
};
// "наличные", "карта", "счёт": the names the book stores and the windows show.
QString paymentFormName(PaymentForm form);
// The form a name gives (also "счет" without the dots); nothing for any other text.
std::optional<PaymentForm> paymentFormFromName(QStringView name);

// A telephone number as the book keys advertisers by: its digits only; a
// Russian 11-digit number beginning with 8 begins with 7 instead; a 10-digit
// number gets 7 in front. "+7 (912) 345-67-89", "8 912 345 67 89" and
// "9123456789" all give "79123456789". Empty when it has fewer than 5 digits.
QString normalizedTelephone(QStringView typed);

struct Advertiser
{
    qint64 id = 0;
    QString telephone; // normalised
    QString name;
};

// An order as the clerk takes it.
//
// accept() refuses it, recording nothing, with a Russian message, when:
// runs is outside 1..kMaxRuns; price or paid is negative or beyond Money's
// range; paid is more than price ("Оплачено больше цены"); at is not a valid
// time; text or rubric is empty.
// A telephone with fewer than 5 digits (or none) is allowed: the order has no
// advertiser (advertiserName is then not kept).
struct OrderInput
{
    QString telephone;
    QString advertiserName; // empty: the advertiser's recorded name is kept
    QString clerk;
    QString text;
    QString rubric;
    int runs = 1;
    Enhancements enhancements;
    Money price;
    Money paid;
    PaymentForm form = PaymentForm::Cash;
    QDateTime at;      // when taken (the caller passes the clock); stored to the second, local time
    QString clientKey; // optional; an accept with a key already recorded returns that order, records nothing
    QString takenBy;   // the list an accept with alongside takes the order into ("" for the desk's one list)
};

enum class OrderState
{
    Accepted,
    Cancelled,
};

struct Order
{
    qint64 id = 0;
    QString number; // "2026-000123"
    QDateTime at;
    QString clerk;
    Advertiser advertiser; // id 0 when the order has none
    QString text;
    QString rubric;
    int runs = 1;
    Enhancements enhancements;
    Money price;
    Money paid;
    PaymentForm form = PaymentForm::Cash;
    OrderState state = OrderState::Accepted;
    QDateTime takenAt; // when its ad went into an ads list; invalid while it waits
    QString takenBy;   // which list took it ("" for the list of a one-computer desk)
};

// The payments of one day for the accepted orders, by clerk and form.
struct TakingsRow
{
    QString clerk;
    PaymentForm form = PaymentForm::Cash;
    int orders = 0;
    Money paid;
};
struct TakingsReport
{
    QDate day;
    QList<TakingsRow> rows; // by clerk, then form
    Money total;
};

// The accepted orders taken between two days, by day and rubric.
struct PeriodRow
{
    QDate day;
    QString rubric;
    int orders = 0;
    Money price;
    Money paid;
};
struct PeriodReport
{
    QList<PeriodRow> byDayAndRubric; // by day, then rubric
    Money totalPrice;
    Money totalPaid;
};

// One advertiser's accepted orders of a period.
struct AdvertiserTotal
{
    Advertiser advertiser;
    int orders = 0;
    Money price;
    Money paid;
};

// An ad as the renewal list knows it.
struct AdKey
{
    QString text;
    QString rubric;
};

// One OrderBook is one connection to the file or the server, used from the
// thread that opened it (as Qt SQL requires); several may be open on one
// book, in this program or others. After a failure of the server (down, the
// network cut) the same object reconnects at its next call.
class OrderBook
{
public:
    static constexpr int kSchemaVersion = 3;
    static constexpr const char *kFileName = "Заказы.sqlite"; // UTF-8
    static QString fileName() { return QString::fromUtf8(kFileName); }
    static constexpr int kMaxRuns = RateCard::kMaxCount;

    struct OpenOptions
    {
        int busyTimeoutMs = 5000; // how long to wait for another program's transaction
    };

    // Opens (creating when absent) and migrates the book at location: a
    // server URL when it begins with "postgresql://" or "postgres://", else
    // the path of an SQLite file. Failures name the file: not an SQLite file,
    // a newer schema, locked beyond the busy timeout, a read-only folder or
    // file, I/O; or the server (host and database, never a password):
    // unreachable, refused, a newer schema, a URL with a password. A refused
    // file is left untouched.
    static Result<std::unique_ptr<OrderBook>> open(const QString &location);
    static Result<std::unique_ptr<OrderBook>> open(const QString &location, const OpenOptions &options);
    // Whether location names a server rather than a file.
    static bool isServerLocation(QStringView location);
    ~OrderBook();
    OrderBook(const OrderBook &) = delete;
    OrderBook &operator=(const OrderBook &) = delete;

    // The file's path, or the server's URL (it never holds a password).
    QString path() const;
    QString location() const;
    // Whether the book is on a server, shared by several computers.
    bool isShared() const;

    // Upserts the advertiser (its name updated when one is given), allocates
    // the next number of the year of input.at, records the order and, when
    // paid > 0, its payment. With a clientKey already recorded: that order,
    // nothing recorded.
    Result<Order> accept(const OrderInput &input);
    // The same, with alongside called once the order is written but before
    // it is committed: the order is committed only when alongside succeeds
    // (the ads file saved with its ad), else nothing is recorded and its
    // failure returned. With a clientKey already recorded alongside is not
    // called. An order accepted with alongside is taken at once (by
    // input.takenBy, at its time); without, it waits for takeWaiting().
    Result<Order> accept(const OrderInput &input, const std::function<Status(const Order &)> &alongside);
    // Marks the order cancelled (never deletes it; its number is never given
    // again); cancelling a cancelled order changes nothing. An unknown number
    // is a failure.
    // With alongside, as for accept(): the change is committed only when
    // alongside succeeds.
    Status cancel(const QString &number, const QDateTime &at, const std::function<Status()> &alongside = {});
    // Marks a cancelled order accepted again (the undo of a cancellation).
    Status reinstate(const QString &number, const std::function<Status()> &alongside = {});
    Result<std::optional<Advertiser>> findAdvertiser(QStringView typedTelephone);
    Result<QList<Order>> ordersOf(qint64 advertiserId, int limit = 20); // newest first
    Result<std::optional<Order>> order(const QString &number);
    Result<TakingsReport> takings(const QDate &day);
    Result<PeriodReport> period(const QDate &from, const QDate &to);                // both included
    Result<QList<AdvertiserTotal>> advertisers(const QDate &from, const QDate &to); // by name, then telephone
    // For the renewal list: for each key, the advertiser of the newest
    // accepted order with that exact text and rubric (nothing if none).
    Result<QList<std::optional<Advertiser>>> advertisersOfAds(const QList<AdKey> &ads);

    // Accepted orders not yet taken into an ads list.
    Result<int> waitingCount();
    // Takes up to limit (-1: all) waiting orders, oldest first, in one
    // transaction that locks them (on the server SELECT … FOR UPDATE SKIP
    // LOCKED, so two layout computers pressing at once take disjoint orders);
    // calls alongside with them (it adds their ads to the list and saves the
    // ads file) and marks them taken by takenBy only when alongside succeeds;
    // otherwise they stay waiting and alongside's failure is returned.
    // Returns the orders taken (possibly none; alongside is then not called).
    Result<QList<Order>> takeWaiting(const QString &takenBy,
                                     const std::function<Status(const QList<Order> &)> &alongside,
                                     int limit = -1);
    // Marks taken orders waiting again (the undo of a take), with alongside as
    // above. An unknown number is a failure; a waiting one is left as it is.
    Status returnToWaiting(const QStringList &numbers, const std::function<Status()> &alongside = {});
    // Takes the orders with these numbers again (the redo of a take undone),
    // with alongside as for takeWaiting(); refused, changing nothing, when
    // any of them is no longer waiting (another list took it meanwhile) or
    // was cancelled.
    Status takeAgain(const QStringList &numbers, const QString &takenBy,
                     const std::function<Status()> &alongside = {});

private:
    OrderBook();
    static Result<std::unique_ptr<OrderBook>> openServer(const QString &location);
    Status setState(const QString &number, OrderState state, const QVariant &cancelledAt,
                    const std::function<Status()> &alongside);
    struct Private;
    std::unique_ptr<Private> d;
};
