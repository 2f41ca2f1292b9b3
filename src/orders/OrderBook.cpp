#include "orders/OrderBook.h"

#include "orders/OrderBookSchema.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <initializer_list>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kTimeFormat = u"yyyy-MM-ddTHH:mm:ss"_s;
const QString kAccepted = u"accepted"_s;
const QString kCancelled = u"cancelled"_s;

// SQLite's primary result codes that the messages tell apart.
enum SqliteCode
{
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    NotADatabase = 26,
};

QString timeText(const QDateTime &at)
{
    return at.toLocalTime().toString(kTimeFormat);
}

QDateTime timeFromText(const QString &text)
{
    return QDateTime::fromString(text, kTimeFormat);
}

QString dayStart(const QDate &day)
{
    return day.toString(u"yyyy-MM-dd"_s) + u"T00:00:00"_s;
}

QString quoted(const QString &path)
{
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

bool folderWritable(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

} // namespace

struct OrderBook::Private
{
    QString path;
    QString connection;
    QSqlDatabase db;

    QString notABook() const { return u"Файл %1 не является книгой заказов"_s.arg(quoted(path)); }

    // The failure for an error of the database, naming the file.
    Status failure(const QSqlError &error) const
    {
        bool numeric = false;
        const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
        const QString file = quoted(path);
        if (numeric) {
            switch (code) {
            case Busy:
            case Locked:
                return Status::failure(u"Книга заказов %1 занята другой программой"_s.arg(file));
            case ReadOnly:
                return Status::failure(u"Книга заказов %1 доступна только для чтения"_s.arg(file));
            case NotADatabase:
                return Status::failure(notABook());
            case Corrupt:
                return Status::failure(u"Книга заказов %1 повреждена"_s.arg(file));
            case Full:
                return Status::failure(u"Нет места на диске для книги заказов %1"_s.arg(file));
            case CantOpen:
                if (!folderWritable(path))
                    return Status::failure(u"Книга заказов %1 доступна только для чтения"_s.arg(file));
                break;
            default:
                break;
            }
        }
        QString detail = error.databaseText();
        if (detail.isEmpty())
            detail = error.driverText();
        return Status::failure(u"Ошибка книги заказов %1: %2"_s.arg(file, detail));
    }

    // A prepared statement with its values bound in order, run.
    Status run(QSqlQuery &query, const QString &sql, std::initializer_list<QVariant> values = {}) const
    {
        query = QSqlQuery(db);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            return failure(query.lastError());
        int i = 0;
        for (const QVariant &value : values)
            query.bindValue(i++, value);
        if (!query.exec())
            return failure(query.lastError());
        return {};
    }

    Status run(const QString &sql, std::initializer_list<QVariant> values = {}) const
    {
        QSqlQuery query;
        return run(query, sql, values);
    }

    Result<QVariant> single(const QString &sql, std::initializer_list<QVariant> values = {}) const
    {
        QSqlQuery query;
        if (Status status = run(query, sql, values); !status)
            return status;
        if (!query.next())
            return QVariant();
        return query.value(0);
    }

    Result<std::optional<Order>> orderWhere(const QString &condition, const QVariant &value) const;

    // One write transaction: BEGIN IMMEDIATE takes the write lock at once, so two
    // programs writing the book wait for each other (up to the busy timeout)
    // instead of both reading and then failing to write. Rolled back unless
    // committed.
    class WriteTransaction
    {
    public:
        explicit WriteTransaction(const Private &book) : m_book(book) {}
        ~WriteTransaction()
        {
            if (m_open)
                (void)m_book.run(u"ROLLBACK"_s);
        }
        Status begin()
        {
            Status status = m_book.run(u"BEGIN IMMEDIATE"_s);
            m_open = status.ok();
            return status;
        }
        Status commit()
        {
            Status status = m_book.run(u"COMMIT"_s);
            if (status)
                m_open = false;
            return status;
        }

    private:
        const Private &m_book;
        bool m_open = false;
    };
};

namespace {

const QString kOrderColumns =
    u"SELECT o.id, o.number, o.created_at, o.clerk, a.id, a.telephone, a.name, o.text, o.rubric, "
    "o.runs, o.first_word_set_off, o.frame, o.price_kopecks, o.paid_kopecks, o.payment_form, o.state "
    "FROM orders o LEFT JOIN advertisers a ON a.id = o.advertiser_id "_s;

Order orderFrom(const QSqlQuery &q)
{
    Order order;
    order.id = q.value(0).toLongLong();
    order.number = q.value(1).toString();
    order.at = timeFromText(q.value(2).toString());
    order.clerk = q.value(3).toString();
    if (!q.value(4).isNull())
        order.advertiser = {q.value(4).toLongLong(), q.value(5).toString(), q.value(6).toString()};
    order.text = q.value(7).toString();
    order.rubric = q.value(8).toString();
    order.runs = q.value(9).toInt();
    order.enhancements.firstWordSetOff = q.value(10).toInt() != 0;
    order.enhancements.frame = q.value(11).toInt() != 0;
    order.price = Money::fromKopecks(q.value(12).toLongLong());
    order.paid = Money::fromKopecks(q.value(13).toLongLong());
    order.form = paymentFormFromName(q.value(14).toString()).value_or(PaymentForm::Cash);
    order.state = q.value(15).toString() == kCancelled ? OrderState::Cancelled : OrderState::Accepted;
    return order;
}

Status checkInput(const OrderInput &input)
{
    if (input.runs < 1 || input.runs > OrderBook::kMaxRuns)
        return Status::failure(u"Число выходов должно быть от 1 до %1"_s.arg(OrderBook::kMaxRuns));
    if (input.price.kopecks() < 0 || !input.price.isInRange())
        return Status::failure(
            u"Цена должна быть от 0 до %1"_s.arg(Money::fromKopecks(Money::kMaxKopecks).toDisplayString()));
    if (input.paid.kopecks() < 0 || !input.paid.isInRange())
        return Status::failure(
            u"Оплата должна быть от 0 до %1"_s.arg(Money::fromKopecks(Money::kMaxKopecks).toDisplayString()));
    if (input.paid > input.price)
        return Status::failure(u"Оплачено больше цены"_s);
    if (!input.at.isValid())
        return Status::failure(u"Не указано время приёма заказа"_s);
    if (input.text.trimmed().isEmpty())
        return Status::failure(u"Текст объявления пуст"_s);
    if (input.rubric.trimmed().isEmpty())
        return Status::failure(u"Не указана рубрика"_s);
    return {};
}

QString orderNumber(int year, qint64 serial)
{
    return QString::number(year) + u'-' + QString::number(serial).rightJustified(6, u'0');
}

} // namespace

Result<std::optional<Order>> OrderBook::Private::orderWhere(const QString &condition,
                                                            const QVariant &value) const
{
    QSqlQuery q;
    if (Status status = run(q, kOrderColumns + u"WHERE "_s + condition, {value}); !status)
        return status;
    if (!q.next())
        return std::optional<Order>();
    return std::optional<Order>(orderFrom(q));
}

OrderBook::OrderBook() : d(std::make_unique<Private>()) {}

OrderBook::~OrderBook()
{
    d->db.close();
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(d->connection);
}

QString OrderBook::path() const
{
    return d->path;
}

Result<std::unique_ptr<OrderBook>> OrderBook::open(const QString &path)
{
    return open(path, OpenOptions());
}

Result<std::unique_ptr<OrderBook>> OrderBook::open(const QString &path, const OpenOptions &options)
{
    static QAtomicInteger<quint64> connections;
    std::unique_ptr<OrderBook> book(new OrderBook());
    Private &d = *book->d;
    d.path = path;
    d.connection = u"vermata-orders-%1"_s.arg(connections.fetchAndAddRelaxed(1));
    d.db = QSqlDatabase::addDatabase(u"QSQLITE"_s, d.connection);
    if (!d.db.isValid())
        return Status::failure(
            u"Книгу заказов %1 не открыть: нет драйвера SQLite для Qt (пакет libqt6sql6-sqlite)"_s.arg(
                quoted(path)));

    const QFileInfo file(path);
    if (file.exists() && !file.isFile())
        return Status::failure(d.notABook());
    // SQLite opens a file it may not write for reading only, and the write-ahead
    // log needs its files beside the book: both are refused before anything is
    // read, so that the clerk learns it now rather than at the first order.
    if (!file.absoluteDir().exists())
        return Status::failure(
            u"Книгу заказов %1 не открыть: нет папки %2"_s.arg(quoted(path), quoted(file.absolutePath())));
    const QByteArray native = QFile::encodeName(path);
    if ((file.exists() && ::access(native.constData(), R_OK | W_OK) != 0) || !folderWritable(path))
        return Status::failure(u"Книга заказов %1 доступна только для чтения"_s.arg(quoted(path)));

    d.db.setDatabaseName(path);
    d.db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(options.busyTimeoutMs));
    if (!d.db.open())
        return d.failure(d.db.lastError());

    // The version is read before anything is written: a book of a newer program,
    // or a file that is no book, is left exactly as it is.
    if (Status status = d.run(u"PRAGMA busy_timeout = %1"_s.arg(options.busyTimeoutMs)); !status)
        return status;
    Result<QVariant> version = d.single(u"PRAGMA user_version"_s);
    if (!version)
        return version.status();
    if (version->toInt() > kSchemaVersion)
        return Status::failure(
            u"Книга заказов %1 создана более новой версией программы (версия схемы %2)"_s.arg(
                quoted(path), QString::number(version->toInt())));
    if (version->toInt() == 0) {
        Result<QVariant> objects = d.single(u"SELECT count(*) FROM sqlite_master"_s);
        if (!objects)
            return objects.status();
        if (objects->toInt() != 0)
            return Status::failure(d.notABook());
    }

    // The write-ahead log lets the reports read while an order is written.
    // synchronous = FULL syncs the log at every commit: an order the clerk was
    // told is accepted survives a power cut (NORMAL could lose the last ones).
    Result<QVariant> mode = d.single(u"PRAGMA journal_mode = WAL"_s);
    if (!mode)
        return mode.status();
    if (mode->toString().compare(u"wal"_s, Qt::CaseInsensitive) != 0)
        return Status::failure(u"Книгу заказов %1 не открыть для записи (режим журнала %2)"_s.arg(
            quoted(path), mode->toString()));
    for (const QString &pragma : {u"PRAGMA foreign_keys = ON"_s, u"PRAGMA synchronous = FULL"_s})
        if (Status status = d.run(pragma); !status)
            return status;

    // The migrations, in order, in one transaction (which also finds out at once
    // whether another program holds the book).
    Private::WriteTransaction transaction(d);
    if (Status status = transaction.begin(); !status)
        return status;
    version = d.single(u"PRAGMA user_version"_s);
    if (!version)
        return version.status();
    const int from = version->toInt();
    if (from > kSchemaVersion)
        return Status::failure(
            u"Книга заказов %1 создана более новой версией программы (версия схемы %2)"_s.arg(
                quoted(path), QString::number(from)));
    for (int to = from + 1; to <= kSchemaVersion; ++to)
        for (const QString &statement : OrderBookSchema::migration(to))
            if (Status status = d.run(statement); !status)
                return status;
    if (from != kSchemaVersion)
        if (Status status = d.run(u"PRAGMA user_version = %1"_s.arg(kSchemaVersion)); !status)
            return status;
    if (Status status = transaction.commit(); !status)
        return status;
    return book;
}

Result<Order> OrderBook::accept(const OrderInput &input)
{
    return accept(input, {});
}

Result<Order> OrderBook::accept(const OrderInput &input,
                                const std::function<Status(const Order &)> &alongside)
{
    if (Status status = checkInput(input); !status)
        return status;
    Private::WriteTransaction transaction(*d);
    if (Status status = transaction.begin(); !status)
        return status;

    if (!input.clientKey.isEmpty()) {
        Result<std::optional<Order>> known = d->orderWhere(u"o.client_key = ?"_s, input.clientKey);
        if (!known)
            return known.status();
        if (known.value()) {
            if (Status status = transaction.commit(); !status)
                return status;
            return *known.value();
        }
    }

    Order order;
    const QString at = timeText(input.at);
    order.at = timeFromText(at); // to the second, as the book keeps it

    const QString telephone = normalizedTelephone(input.telephone);
    QVariant advertiserId;
    if (!telephone.isEmpty()) {
        QSqlQuery q;
        if (Status status = d->run(q, u"SELECT id, name FROM advertisers WHERE telephone = ?"_s, {telephone});
            !status)
            return status;
        if (q.next()) {
            order.advertiser = {q.value(0).toLongLong(), telephone, q.value(1).toString()};
            q.finish();
            if (!input.advertiserName.isEmpty() && input.advertiserName != order.advertiser.name) {
                if (Status status = d->run(u"UPDATE advertisers SET name = ? WHERE id = ?"_s,
                                           {input.advertiserName, order.advertiser.id});
                    !status)
                    return status;
                order.advertiser.name = input.advertiserName;
            }
        } else {
            q.finish();
            if (Status status = d->run(q, u"INSERT INTO advertisers (telephone, name) VALUES (?, ?)"_s,
                                       {telephone, input.advertiserName});
                !status)
                return status;
            order.advertiser = {q.lastInsertId().toLongLong(), telephone, input.advertiserName};
        }
        advertiserId = order.advertiser.id;
    } else {
        advertiserId = QVariant(QMetaType::fromType<qint64>());
    }

    // The number: the year's counter only moves forward, inside this
    // transaction, so a number is never given twice, even after a cancellation.
    const int year = order.at.date().year();
    if (Status status = d->run(u"INSERT INTO number_counters (year, last) VALUES (?, 1) "
                               "ON CONFLICT (year) DO UPDATE SET last = number_counters.last + 1"_s,
                               {year});
        !status)
        return status;
    Result<QVariant> serial = d->single(u"SELECT last FROM number_counters WHERE year = ?"_s, {year});
    if (!serial)
        return serial.status();
    order.number = orderNumber(year, serial->toLongLong());

    const QString form = paymentFormName(input.form);
    QSqlQuery q;
    if (Status status =
            d->run(q,
                   u"INSERT INTO orders (number, created_at, clerk, advertiser_id, text, rubric, runs, "
                   "first_word_set_off, frame, price_kopecks, paid_kopecks, payment_form, state, client_key) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                   {order.number, at, input.clerk, advertiserId, input.text, input.rubric, input.runs,
                    int(input.enhancements.firstWordSetOff), int(input.enhancements.frame),
                    input.price.kopecks(), input.paid.kopecks(), form, kAccepted,
                    input.clientKey.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                              : QVariant(input.clientKey)});
        !status)
        return status;
    order.id = q.lastInsertId().toLongLong();
    q.finish();
    if (input.paid.kopecks() > 0)
        if (Status status = d->run(u"INSERT INTO payments (order_id, paid_at, amount_kopecks, form, clerk) "
                                   "VALUES (?, ?, ?, ?, ?)"_s,
                                   {order.id, at, input.paid.kopecks(), form, input.clerk});
            !status)
            return status;

    order.clerk = input.clerk;
    order.text = input.text;
    order.rubric = input.rubric;
    order.runs = input.runs;
    order.enhancements = input.enhancements;
    order.price = input.price;
    order.paid = input.paid;
    order.form = input.form;
    order.state = OrderState::Accepted;
    if (alongside) {
        if (Status status = alongside(order); !status)
            return status;
    }
    if (Status status = transaction.commit(); !status)
        return status;
    return order;
}

Status OrderBook::cancel(const QString &number, const QDateTime &at, const std::function<Status()> &alongside)
{
    return setState(number, OrderState::Cancelled, timeText(at), alongside);
}

Status OrderBook::reinstate(const QString &number, const std::function<Status()> &alongside)
{
    return setState(number, OrderState::Accepted, QVariant(QMetaType::fromType<QString>()), alongside);
}

Status OrderBook::setState(const QString &number, OrderState state, const QVariant &cancelledAt,
                           const std::function<Status()> &alongside)
{
    Private::WriteTransaction transaction(*d);
    if (Status status = transaction.begin(); !status)
        return status;
    Result<QVariant> current = d->single(u"SELECT state FROM orders WHERE number = ?"_s, {number});
    if (!current)
        return current.status();
    if (current->isNull())
        return Status::failure(u"В книге заказов %1 нет заказа № %2"_s.arg(quoted(d->path), number));
    const QString wanted = state == OrderState::Cancelled ? kCancelled : kAccepted;
    if (current->toString() != wanted)
        if (Status status = d->run(u"UPDATE orders SET state = ?, cancelled_at = ? WHERE number = ?"_s,
                                   {wanted, cancelledAt, number});
            !status)
            return status;
    if (alongside) {
        if (Status status = alongside(); !status)
            return status;
    }
    return transaction.commit();
}

Result<std::optional<Advertiser>> OrderBook::findAdvertiser(QStringView typedTelephone)
{
    const QString telephone = normalizedTelephone(typedTelephone);
    if (telephone.isEmpty())
        return std::optional<Advertiser>();
    QSqlQuery q;
    if (Status status = d->run(q, u"SELECT id, name FROM advertisers WHERE telephone = ?"_s, {telephone});
        !status)
        return status;
    if (!q.next())
        return std::optional<Advertiser>();
    return std::optional<Advertiser>(Advertiser{q.value(0).toLongLong(), telephone, q.value(1).toString()});
}

Result<QList<Order>> OrderBook::ordersOf(qint64 advertiserId, int limit)
{
    QSqlQuery q;
    if (Status status = d->run(
            q, kOrderColumns + u"WHERE o.advertiser_id = ? ORDER BY o.created_at DESC, o.id DESC LIMIT ?"_s,
            {advertiserId, std::max(limit, 0)});
        !status)
        return status;
    QList<Order> orders;
    while (q.next())
        orders.append(orderFrom(q));
    return orders;
}

Result<std::optional<Order>> OrderBook::order(const QString &number)
{
    return d->orderWhere(u"o.number = ?"_s, number);
}

Result<TakingsReport> OrderBook::takings(const QDate &day)
{
    TakingsReport report;
    report.day = day;
    QSqlQuery q;
    if (Status status = d->run(q,
                               u"SELECT p.clerk, p.form, count(DISTINCT p.order_id), sum(p.amount_kopecks) "
                               "FROM payments p JOIN orders o ON o.id = p.order_id "
                               "WHERE p.paid_at >= ? AND p.paid_at < ? AND o.state = ? "
                               "GROUP BY p.clerk, p.form"_s,
                               {dayStart(day), dayStart(day.addDays(1)), kAccepted});
        !status)
        return status;
    while (q.next()) {
        TakingsRow row;
        row.clerk = q.value(0).toString();
        row.form = paymentFormFromName(q.value(1).toString()).value_or(PaymentForm::Cash);
        row.orders = q.value(2).toInt();
        row.paid = Money::fromKopecks(q.value(3).toLongLong());
        report.total += row.paid;
        report.rows.append(row);
    }
    std::sort(report.rows.begin(), report.rows.end(), [](const TakingsRow &a, const TakingsRow &b) {
        return a.clerk != b.clerk ? a.clerk < b.clerk : a.form < b.form;
    });
    return report;
}

Result<PeriodReport> OrderBook::period(const QDate &from, const QDate &to)
{
    PeriodReport report;
    QSqlQuery q;
    if (Status status =
            d->run(q,
                   u"SELECT substr(created_at, 1, 10) AS day, rubric, count(*), sum(price_kopecks), "
                   "sum(paid_kopecks) FROM orders "
                   "WHERE created_at >= ? AND created_at < ? AND state = ? "
                   "GROUP BY day, rubric ORDER BY day, rubric"_s,
                   {dayStart(from), dayStart(to.addDays(1)), kAccepted});
        !status)
        return status;
    while (q.next()) {
        PeriodRow row;
        row.day = QDate::fromString(q.value(0).toString(), u"yyyy-MM-dd"_s);
        row.rubric = q.value(1).toString();
        row.orders = q.value(2).toInt();
        row.price = Money::fromKopecks(q.value(3).toLongLong());
        row.paid = Money::fromKopecks(q.value(4).toLongLong());
        report.totalPrice += row.price;
        report.totalPaid += row.paid;
        report.byDayAndRubric.append(row);
    }
    return report;
}

Result<QList<AdvertiserTotal>> OrderBook::advertisers(const QDate &from, const QDate &to)
{
    QSqlQuery q;
    if (Status status =
            d->run(q,
                   u"SELECT a.id, a.telephone, a.name, count(*), sum(o.price_kopecks), "
                   "sum(o.paid_kopecks) FROM orders o JOIN advertisers a ON a.id = o.advertiser_id "
                   "WHERE o.created_at >= ? AND o.created_at < ? AND o.state = ? "
                   "GROUP BY a.id, a.telephone, a.name ORDER BY a.name, a.telephone"_s,
                   {dayStart(from), dayStart(to.addDays(1)), kAccepted});
        !status)
        return status;
    QList<AdvertiserTotal> totals;
    while (q.next())
        totals.append({{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()},
                       q.value(3).toInt(),
                       Money::fromKopecks(q.value(4).toLongLong()),
                       Money::fromKopecks(q.value(5).toLongLong())});
    return totals;
}

Result<QList<std::optional<Advertiser>>> OrderBook::advertisersOfAds(const QList<AdKey> &ads)
{
    QList<std::optional<Advertiser>> found(ads.size());
    if (ads.isEmpty())
        return found;
    // The keys go into a temporary table of this connection (never into the
    // book's file), and one query finds each key's newest accepted order.
    if (Status status = d->run(u"CREATE TEMP TABLE IF NOT EXISTS ad_keys "
                               "(position INTEGER PRIMARY KEY, text TEXT NOT NULL, rubric TEXT NOT NULL)"_s);
        !status)
        return status;
    if (Status status = d->run(u"BEGIN"_s); !status)
        return status;
    auto rollback = [this](Status status) {
        (void)d->run(u"ROLLBACK"_s);
        return status;
    };
    if (Status status = d->run(u"DELETE FROM temp.ad_keys"_s); !status)
        return rollback(status);
    {
        QSqlQuery insert(d->db);
        if (!insert.prepare(u"INSERT INTO temp.ad_keys (position, text, rubric) VALUES (?, ?, ?)"_s))
            return rollback(d->failure(insert.lastError()));
        for (qsizetype i = 0; i < ads.size(); ++i) {
            insert.bindValue(0, qint64(i));
            insert.bindValue(1, ads[i].text);
            insert.bindValue(2, ads[i].rubric);
            if (!insert.exec())
                return rollback(d->failure(insert.lastError()));
        }
    }
    {
        QSqlQuery q;
        if (Status status = d->run(q,
                                   u"SELECT k.position, a.id, a.telephone, a.name FROM temp.ad_keys k "
                                   "JOIN orders o ON o.id = (SELECT n.id FROM orders n WHERE n.text = k.text "
                                   "AND n.rubric = k.rubric AND n.state = ? "
                                   "ORDER BY n.created_at DESC, n.id DESC LIMIT 1) "
                                   "JOIN advertisers a ON a.id = o.advertiser_id"_s,
                                   {kAccepted});
            !status)
            return rollback(status);
        while (q.next())
            found[q.value(0).toLongLong()] =
                Advertiser{q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString()};
    }
    if (Status status = d->run(u"DELETE FROM temp.ad_keys"_s); !status)
        return rollback(status);
    if (Status status = d->run(u"COMMIT"_s); !status)
        return rollback(status);
    return found;
}
