#include "orders/OrderBook.h"

#include "orders/OrderBookSchema.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <algorithm>
#include <initializer_list>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Times are stored as local-time text to the second. Because this text has a fixed width,
// comparing it as text gives time order, and the reports' >= and < ranges rely on that.
const QString kTimeFormat = u"yyyy-MM-ddTHH:mm:ss"_s;
const QString kAccepted = u"accepted"_s;
const QString kCancelled = u"cancelled"_s;

// SQLite's primary result codes that the messages tell apart.
enum SqliteCode
{
    // failure masks a native code with 0xff to get one of these primary codes; for example an
    // extended code of 261 masks to 5, which is Busy.
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    NotADatabase = 26,
};

// Converts to local time before formatting, so a UTC QDateTime and a local one for the same
// instant give the same text. The offset itself is not stored.
QString timeText(const QDateTime &at)
{
    return at.toLocalTime().toString(kTimeFormat);
}

// "yyyy-MM-ddTHH:mm:ss" read digit by digit: a take reads thousands of
// orders, and QDateTime::fromString with a format costs tens of microseconds.
QDateTime timeFromText(const QString &text)
{
    // Any text that is not 19 characters long with its separators in place goes to
    // QDateTime::fromString. That call gives an invalid QDateTime for text that does not fit the
    // format.
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' ||
        text[16] != u':')
        return QDateTime::fromString(text, kTimeFormat);
    // Returns -1 at the first non-digit. For example "2026-12-13T14:05:00" reads as 2026, 12, 13
    // and 14, 5, 0, while a letter in the month gives a month of -1 and so an invalid date.
    auto number = [&text](int from, int digits) {
        int value = 0;
        for (int i = from; i < from + digits; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    // This also catches digit-only text naming no real day, such as 2026-02-30. The slow parser
    // then decides the result, and it is invalid as well.
    if (!day.isValid() || !time.isValid())
        return QDateTime::fromString(text, kTimeFormat);
    // Built in local time, the same way timeText wrote the text.
    return QDateTime(day, time);
}

// The first instant of a day as stored text. The reports use [dayStart(d), dayStart(d+1)) as a
// half-open range; for 13 Dec that runs from "2026-12-13T00:00:00" up to, but not including,
// "2026-12-14T00:00:00".
QString dayStart(const QDate &day)
{
    return day.toString(u"yyyy-MM-dd"_s) + u"T00:00:00"_s;
}

QString quoted(const QString &path)
{
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

// Tests write and search permission on the folder that holds the file, where SQLite creates its
// journal files beside the book. POSIX access checks with the process's real user and group ids.
bool folderWritable(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

// A text column that holds nothing.
QVariant nullText()
{
    // A null QVariant of type QString. run's empty-text rule applies only to non-null variants, so
    // this one is bound as SQL NULL.
    return QVariant(QMetaType::fromType<QString>());
}

// A text column that holds text, also an empty one (the drivers store a null
// QString as NULL).
QVariant someText(const QString &text)
{
    // Turns a null QString into a real empty text, so the column holds "" and not NULL. For
    // example, a takenBy left unset is stored as "".
    return text.isNull() ? QVariant(u""_s) : QVariant(text);
}

// Where a server book is, as libpq's URL gives it; connectOptions holds the
// URL's query (sslmode, sslrootcert, service, host of a socket folder, …) in
// the "key='value';…" form the QPSQL driver passes on to libpq.
struct ServerAddress
{
    QString host;
    // -1 when the URL has no port; openServer then sets none and the driver's default applies.
    int port = -1;
    // Taken from the URL path without its leading slash, and replaced by a dbname parameter when
    // one is given.
    QString database;
    QString user;
    QString connectOptions;
    QString name;     // "host/database", as the messages name the server
    QString location; // the URL as given
};

// Wraps a value in single quotes for libpq's key='value' syntax. Backslashes are doubled before
// quotes are escaped, so the backslash added before a quote is not doubled again; for example it's
// becomes 'it\'s'.
QString libpqValue(const QString &value)
{
    QString quotedValue = value;
    quotedValue.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
    return u'\'' + quotedValue + u'\'';
}

Result<ServerAddress> serverAddress(const QString &location)
{
    // StrictMode makes QUrl refuse malformed input instead of repairing it, so an address the
    // clerk mistyped is reported rather than guessed at.
    const QUrl url(location, QUrl::StrictMode);
    // The URL as messages show it: without its parameters and user part, where
    // a password could be (QUrl's own message quotes the whole URL: only its
    // first clause is shown).
    QString shown = location.section(u'?', 0, 0);
    if (const qsizetype at = shown.lastIndexOf(u'@'); at >= 0)
        shown = shown.left(shown.indexOf(u"://"_s) + 3) + shown.mid(at + 1);
    if (!url.isValid())
        return Status::failure(u"Адрес сервера книги заказов «%1» неверен: %2"_s.arg(
            shown, url.errorString().section(u';', 0, 0)));
    // A password written in the URL would end up in settings and command lines.
    if (!url.password().isEmpty() || url.authority().section(u'@', 0, -2).contains(u':'))
        return Status::failure(
            u"Адрес сервера книги заказов не должен содержать пароль: пароль хранится в файле ~/.pgpass "
            "или в файле служб PostgreSQL пользователя"_s);
    ServerAddress address;
    // The fully encoded URL becomes the book's path, and so what path() and location() return.
    address.location = url.toString(QUrl::FullyEncoded);
    address.host = url.host();
    address.port = url.port(-1);
    address.database = url.path().mid(1);
    address.user = url.userName();
    QStringList options;
    QString socketHost;
    // Each query item becomes one libpq option. host, dbname and user also update the address
    // fields that name the server in messages.
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == u"password"_s)
            return Status::failure(
                u"Адрес сервера книги заказов не должен содержать пароль: пароль хранится в файле ~/.pgpass "
                "или в файле служб PostgreSQL пользователя"_s);
        // Only keys of lowercase letters and underscores are taken, and no value may hold ';',
        // because ';' separates the options in connectOptions.
        const bool plainKey = !key.isEmpty() && std::all_of(key.begin(), key.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || c == u'_';
        });
        if (value.contains(u';') || !plainKey)
            return Status::failure(
                u"Адрес сервера книги заказов «%1»: неверный параметр «%2»"_s.arg(shown, key));
        // A host parameter can name a socket folder; it takes precedence over the URL's host in
        // the server's name.
        if (key == u"host"_s)
            socketHost = value;
        if (key == u"dbname"_s)
            address.database = value;
        if (key == u"user"_s)
            address.user = value;
        options << key + u'=' + libpqValue(value);
    }
    // libpq waits for an unreachable host, or for the answer over a cut
    // network, as long as TCP does (minutes); the clerk learns it within
    // seconds: a connection within 10, data unacknowledged for 20, a silent
    // server found by keepalives within a minute. A URL's own values win.
    const QUrlQuery given(url);
    // A default is added only for a key the URL lacks. For example "?connect_timeout=30" keeps 30
    // and gets the other four defaults.
    for (const auto &[key, value] :
         {std::pair{u"connect_timeout"_s, u"10"_s}, std::pair{u"tcp_user_timeout"_s, u"20000"_s},
          std::pair{u"keepalives_idle"_s, u"30"_s}, std::pair{u"keepalives_interval"_s, u"10"_s},
          std::pair{u"keepalives_count"_s, u"3"_s}})
        if (!given.hasQueryItem(key))
            options << key + u'=' + value;
    address.connectOptions = options.join(u';');
    // For example, host db1 and database orders give "db1/orders". With no host in the URL and
    // PGHOST unset the name is "localhost/orders". With no database the user name takes its place.
    QString host = !socketHost.isEmpty() ? socketHost : address.host;
    if (host.isEmpty())
        host = qEnvironmentVariable("PGHOST", u"localhost"_s);
    address.name = host + u'/' + (address.database.isEmpty() ? address.user : address.database);
    return address;
}

// SQLSTATE classes that mean the server cannot be reached or will not let
// this user in, rather than that a statement failed: connection exceptions,
// the server shutting down or starting, authorisation, an unknown database.
// libpq's own failures (a refused or cut connection) come without a code.
bool unreachableCode(const QString &code)
{
    // For example "08006" and "28P01" count as unreachable and "23505" does not. An empty code
    // also counts, since it comes from libpq's own failures.
    return code.isEmpty() || code.startsWith(u"08"_s) || code.startsWith(u"57P"_s) ||
           code.startsWith(u"28"_s) || code == u"3D000"_s;
}

} // namespace

// The connection and the state that every call shares. broken and inTransaction are mutable
// because the const run and WriteTransaction change them.
struct OrderBook::Private
{
    // The file's path, or for a server the encoded URL.
    QString path;
    // A unique Qt SQL connection name, so several books can be open at once; the destructor
    // removes it.
    QString connection;
    QSqlDatabase db;
    bool server = false;
    QString serverName; // "host/database"
    // The server's connection failed: it is opened again before the next
    // transaction (never in the middle of one).
    mutable bool broken = false;
    mutable bool inTransaction = false;

    QString notABook() const { return u"Файл %1 не является книгой заказов"_s.arg(quoted(path)); }

    // Prefers the server's own message and falls back to the driver's.
    QString detailOf(const QSqlError &error) const
    {
        QString detail = error.databaseText();
        if (detail.isEmpty())
            detail = error.driverText();
        return detail.trimmed();
    }

    Status unreachable(const QString &detail) const
    {
        return Status::failure(u"Сервер книги заказов «%1» недоступен: %2"_s.arg(
            serverName, detail.isEmpty() ? u"нет связи с сервером"_s : detail));
    }

    // The failure for an error of the server, naming it (never a password).
    Status serverFailure(const QSqlError &error) const
    {
        // With QPSQL the native code is the SQLSTATE. Setting broken makes the next run outside a
        // transaction open the connection again first.
        const QString code = error.nativeErrorCode().trimmed();
        if (unreachableCode(code) || error.type() == QSqlError::ConnectionError) {
            broken = true;
            return unreachable(detailOf(error));
        }
        return Status::failure(
            u"Ошибка книги заказов на сервере «%1»: %2"_s.arg(serverName, detailOf(error)));
    }

    // Opens the server's connection again after a failure.
    Status reconnect() const
    {
        // The copy refers to the same named connection as db, so closing and opening it reopens
        // db.
        QSqlDatabase connection = db;
        connection.close();
        if (!connection.open()) {
            broken = true;
            return unreachable(detailOf(connection.lastError()));
        }
        broken = false;
        return {};
    }

    // The failure for an error of the database, naming the file.
    Status failure(const QSqlError &error) const
    {
        if (server)
            return serverFailure(error);
        bool numeric = false;
        // Non-numeric codes skip the switch and get the generic message with the driver's detail.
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
                // A CantOpen in a folder that cannot be written is reported as read only.
                // Otherwise it falls through to the generic message.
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
        return run(query, sql, QVariantList(values));
    }

    Status run(QSqlQuery &query, const QString &sql, const QVariantList &values) const
    {
        // A broken or closed server connection is reopened only between transactions. Inside one,
        // the work already done went with the old connection, and a fresh connection would run the
        // remaining statements outside any transaction; so the call fails instead, and the
        // caller's transaction unwinds.
        if (server && (broken || !db.isOpen())) {
            if (inTransaction)
                return unreachable(u"соединение прервано"_s);
            if (Status status = reconnect(); !status)
                return status;
        }
        // A fresh query each time, forward-only because every caller reads its rows once with
        // next().
        query = QSqlQuery(db);
        query.setForwardOnly(true);
        // PostgreSQL prepares only queries and changes of rows: a statement
        // without values (a transaction's BEGIN, the schema's) runs as it is.
        if (server && values.isEmpty()) {
            if (!query.exec(sql))
                return failure(query.lastError());
            return {};
        }
        // Values are bound by position, from 0 upward, in the order of the '?' marks.
        if (!query.prepare(sql))
            return failure(query.lastError());
        int i = 0;
        for (const QVariant &value : values) {
            // Qt SQL binds a null QString as NULL; a text left empty (no clerk,
            // no name) is an empty text. A NULL is asked for by a null variant.
            const bool emptyText = !value.isNull() && value.metaType() == QMetaType::fromType<QString>() &&
                                   value.toString().isNull();
            // For example QString() is bound as "" while nullText() stays NULL.
            query.bindValue(i++, emptyText ? QVariant(QString(u""_s)) : value);
        }
        if (!query.exec())
            return failure(query.lastError());
        return {};
    }

    // For statements whose rows are not read.
    Status run(const QString &sql, std::initializer_list<QVariant> values = {}) const
    {
        QSqlQuery query;
        return run(query, sql, values);
    }

    // Gives the first column of the first row. No rows gives an invalid QVariant, which callers
    // test with isNull or read as 0 through toInt.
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
    Result<Advertiser> advertiserFor(const QString &telephone, const QString &name) const;
    Result<qint64> nextSerial(int year) const;

    // The book as messages name it: the file in quotes, or the server.
    QString named() const { return server ? u"на сервере «%1»"_s.arg(serverName) : quoted(path); }

    // Marks orders taken, a few hundred to a statement.
    Status markTaken(const QList<Order> &orders, const QString &at, const QString &takenBy) const
    {
        // Limits the placeholders per statement. For example 1,200 orders run three UPDATEs of
        // 500, 500 and 200 ids, each binding the time and takenBy first and then the ids.
        constexpr qsizetype kBatch = 500;
        for (qsizetype from = 0; from < orders.size(); from += kBatch) {
            const qsizetype count = std::min(kBatch, orders.size() - from);
            QVariantList values{at, someText(takenBy)};
            QStringList marks;
            for (qsizetype i = from; i < from + count; ++i) {
                values << orders[i].id;
                marks << u"?"_s;
            }
            QSqlQuery q;
            if (Status status = run(q,
                                    u"UPDATE orders SET taken_at = ?, taken_by = ? WHERE id IN (%1)"_s.arg(
                                        marks.join(u", "_s)),
                                    values);
                !status)
                return status;
        }
        return {};
    }

    // One write transaction: BEGIN IMMEDIATE takes the write lock at once, so two
    // programs writing the book wait for each other (up to the busy timeout)
    // instead of both reading and then failing to write. Rolled back unless
    // committed.
    class WriteTransaction
    {
    public:
        // Holds a reference, so the Private must outlive the transaction.
        explicit WriteTransaction(const Private &book) : m_book(book) {}
        // Because of this, any early return in a caller undoes what the transaction wrote.
        ~WriteTransaction() { rollback(); }
        // On the server, rows are locked as they are written (or chosen FOR
        // UPDATE), and numbers come from a sequence: a plain BEGIN.
        Status begin()
        {
            Status status = m_book.run(m_book.server ? u"BEGIN"_s : u"BEGIN IMMEDIATE"_s);
            m_open = status.ok();
            // inTransaction is set only when BEGIN succeeded, so run refuses to reconnect exactly
            // while a transaction is open.
            m_book.inTransaction = m_open;
            return status;
        }
        Status commit()
        {
            // A failed COMMIT leaves m_open true, so the destructor still sends ROLLBACK.
            Status status = m_book.run(u"COMMIT"_s);
            if (status)
                m_open = false;
            m_book.inTransaction = m_open;
            return status;
        }
        void rollback()
        {
            // Nothing is sent over a connection already marked broken. Both flags are cleared
            // either way, so the next run may reconnect.
            if (m_open && !m_book.broken)
                (void)m_book.run(u"ROLLBACK"_s);
            m_open = false;
            m_book.inTransaction = false;
        }

    private:
        const Private &m_book;
        bool m_open = false;
    };
};

namespace {

// The column order matches the indices 0 to 17 in orderFrom. The LEFT JOIN keeps orders without an
// advertiser, whose a.id is then NULL. The trailing space lets callers append a WHERE clause.
const QString kOrderColumns =
    u"SELECT o.id, o.number, o.created_at, o.clerk, a.id, a.telephone, a.name, o.text, o.rubric, "
    "o.runs, o.first_word_set_off, o.frame, o.price_kopecks, o.paid_kopecks, o.payment_form, o.state, "
    "o.taken_at, o.taken_by "
    "FROM orders o LEFT JOIN advertisers a ON a.id = o.advertiser_id "_s;

Order orderFrom(const QSqlQuery &q)
{
    Order order;
    order.id = q.value(0).toLongLong();
    order.number = q.value(1).toString();
    order.at = timeFromText(q.value(2).toString());
    order.clerk = q.value(3).toString();
    // A NULL advertiser id means the order has none, and order.advertiser keeps its default.
    if (!q.value(4).isNull())
        order.advertiser = {q.value(4).toLongLong(), q.value(5).toString(), q.value(6).toString()};
    order.text = q.value(7).toString();
    order.rubric = q.value(8).toString();
    order.runs = q.value(9).toInt();
    order.enhancements.firstWordSetOff = q.value(10).toInt() != 0;
    order.enhancements.frame = q.value(11).toInt() != 0;
    order.price = Money::fromKopecks(q.value(12).toLongLong());
    order.paid = Money::fromKopecks(q.value(13).toLongLong());
    // An unknown payment form name reads as cash, and any state other than "cancelled" reads as
    // accepted.
    order.form = paymentFormFromName(q.value(14).toString()).value_or(PaymentForm::Cash);
    order.state = q.value(15).toString() == kCancelled ? OrderState::Cancelled : OrderState::Accepted;
    // A NULL taken_at means the order is still waiting; takenAt then stays unset.
    if (!q.value(16).isNull())
        order.takenAt = timeFromText(q.value(16).toString());
    order.takenBy = q.value(17).toString();
    return order;
}

// Runs before any transaction opens, so bad input writes nothing. The checks run in order and the
// first one that fails gives the message.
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
    // For example a price of 100 with 150 paid is refused. Paying less than the price is allowed.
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

// For example year 2026 and serial 42 give "2026-000042". A serial over six digits is not cut
// short: 1234567 gives "2026-1234567".
QString orderNumber(int year, qint64 serial)
{
    return QString::number(year) + u'-' + QString::number(serial).rightJustified(6, u'0');
}

} // namespace

// condition is inserted into the SQL text; callers pass fixed text with one '?' for value.
Result<std::optional<Order>> OrderBook::Private::orderWhere(const QString &condition,
                                                            const QVariant &value) const
{
    QSqlQuery q;
    if (Status status = run(q, kOrderColumns + u"WHERE "_s + condition, {value}); !status)
        return status;
    // Only the first row is read.
    if (!q.next())
        return std::optional<Order>();
    return std::optional<Order>(orderFrom(q));
}

// The advertiser of a telephone, made when new, its name updated when one is
// given. Two clerks may bring a new telephone at once to the server: the
// second's insert does nothing and it reads the first's advertiser.
Result<Advertiser> OrderBook::Private::advertiserFor(const QString &telephone, const QString &name) const
{
    // Two passes. When the insert meets a row another connection made meanwhile, RETURNING gives
    // no row and the second pass reads that row. If the second pass still finds nothing, the call
    // fails.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery q;
        if (Status status = run(q, u"SELECT id, name FROM advertisers WHERE telephone = ?"_s, {telephone});
            !status)
            return status;
        if (q.next()) {
            Advertiser advertiser{q.value(0).toLongLong(), telephone, q.value(1).toString()};
            // Releases the SELECT's result before the UPDATE runs on the same connection.
            q.finish();
            // An empty name never clears a stored one.
            if (!name.isEmpty() && name != advertiser.name) {
                if (Status status =
                        run(u"UPDATE advertisers SET name = ? WHERE id = ?"_s, {name, advertiser.id});
                    !status)
                    return status;
                advertiser.name = name;
            }
            return advertiser;
        }
        q.finish();
        if (Status status = run(q,
                                u"INSERT INTO advertisers (telephone, name) VALUES (?, ?) "
                                "ON CONFLICT (telephone) DO NOTHING RETURNING id"_s,
                                {telephone, name});
            !status)
            return status;
        if (q.next())
            return Advertiser{q.value(0).toLongLong(), telephone, name};
    }
    return Status::failure(u"Рекламодатель с телефоном %1 не записан"_s.arg(telephone));
}

// The number's serial: in a file, the year's counter, which only moves
// forward inside this transaction; on the server, the desk's sequence, which
// never gives a value twice (a rolled back order leaves a gap).
Result<qint64> OrderBook::Private::nextSerial(int year) const
{
    if (server) {
        Result<QVariant> serial = single(u"SELECT nextval('order_numbers')"_s);
        if (!serial)
            return serial.status();
        return serial->toLongLong();
    }
    // An upsert: the year's first order inserts last = 1 and each later one adds 1, so the third
    // order of 2026 reads 3. It runs inside the caller's write transaction, so in a file no other
    // writer can read the same value between the two statements.
    if (Status status = run(u"INSERT INTO number_counters (year, last) VALUES (?, 1) "
                            "ON CONFLICT (year) DO UPDATE SET last = number_counters.last + 1"_s,
                            {year});
        !status)
        return status;
    Result<QVariant> serial = single(u"SELECT last FROM number_counters WHERE year = ?"_s, {year});
    if (!serial)
        return serial.status();
    return serial->toLongLong();
}

OrderBook::OrderBook() : d(std::make_unique<Private>()) {}

// The handle is released before removeDatabase, so no QSqlDatabase still refers to the named
// connection when it is removed.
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

// Returns the same stored text as path(): the file's path, or the encoded URL for a server.
QString OrderBook::location() const
{
    return d->path;
}

bool OrderBook::isShared() const
{
    return d->server;
}

// Only these two scheme prefixes choose a server; anything else is taken as a file path.
bool OrderBook::isServerLocation(QStringView location)
{
    return location.startsWith(u"postgresql://"_s) || location.startsWith(u"postgres://"_s);
}

Result<std::unique_ptr<OrderBook>> OrderBook::open(const QString &path)
{
    return open(path, OpenOptions());
}

namespace {

// A process-wide atomic counter gives each book its own connection name, ending in 0, 1, 2 and so
// on, even when books are opened from several threads.
QString nextConnectionName()
{
    static QAtomicInteger<quint64> connections;
    return u"vermata-orders-%1"_s.arg(connections.fetchAndAddRelaxed(1));
}

} // namespace

Result<std::unique_ptr<OrderBook>> OrderBook::openServer(const QString &location)
{
    Result<ServerAddress> address = serverAddress(location);
    if (!address)
        return address.status();
    std::unique_ptr<OrderBook> book(new OrderBook());
    Private &d = *book->d;
    d.server = true;
    d.path = address->location;
    d.serverName = address->name;
    d.connection = nextConnectionName();
    d.db = QSqlDatabase::addDatabase(u"QPSQL"_s, d.connection);
    // The connection is invalid when Qt cannot load the PostgreSQL driver.
    if (!d.db.isValid())
        return Status::failure(
            u"Книгу заказов на сервере «%1» не открыть: нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql)"_s
                .arg(d.serverName));
    // Fields the URL leaves empty are not set, so libpq's own defaults and environment apply.
    if (!address->host.isEmpty())
        d.db.setHostName(address->host);
    if (address->port > 0)
        d.db.setPort(address->port);
    if (!address->database.isEmpty())
        d.db.setDatabaseName(address->database);
    if (!address->user.isEmpty())
        d.db.setUserName(address->user);
    d.db.setConnectOptions(address->connectOptions);
    // A failed open is reported as the server being unreachable, with the driver's detail.
    if (!d.db.open())
        return d.unreachable(d.detailOf(d.db.lastError()));

    // The version is read first; only a book older than this program (or a
    // new database) takes the lock that keeps two programs from making the
    // schema at once, and is migrated in one transaction.
    auto version = [&d]() -> Result<int> {
        // to_regclass gives NULL for a table that does not exist, so a new database reads as
        // version 0 without an error.
        Result<QVariant> table = d.single(u"SELECT to_regclass('vermata_schema') IS NOT NULL"_s);
        if (!table)
            return table.status();
        if (!table->toBool())
            return 0;
        Result<QVariant> number = d.single(u"SELECT max(version) FROM vermata_schema"_s);
        if (!number)
            return number.status();
        return number->toInt();
    };
    auto newer = [&d](int found) {
        return Status::failure(
            u"Книга заказов на сервере «%1» создана более новой версией программы (версия схемы %2)"_s.arg(
                d.serverName, QString::number(found)));
    };
    Result<int> found = version();
    if (!found)
        return found.status();
    // The usual case: an up-to-date book opens with no transaction and no lock.
    if (found.value() > kSchemaVersion)
        return newer(found.value());
    if (found.value() == kSchemaVersion)
        return book;
    Private::WriteTransaction transaction(d);
    if (Status status = transaction.begin(); !status)
        return status;
    // A transaction-scoped advisory lock with a fixed key, held until commit or rollback. A second
    // program opening at the same moment waits here, then reads the version again below and finds
    // nothing left to do.
    if (Status status = d.run(u"SELECT pg_advisory_xact_lock(?)"_s, {qint64(0x7665726d617461)}); !status)
        return status;
    found = version();
    if (!found)
        return found.status();
    if (found.value() > kSchemaVersion)
        return newer(found.value());
    // A clerk's role may not make tables: it is told who should.
    const QString notMade = found.value() == 0 ? u"ещё не создана"_s : u"не обновлена"_s;
    // For example, found version 1 and a schema version of 3 run migrations 2 and then 3.
    for (int to = found.value() + 1; to <= kSchemaVersion; ++to)
        for (const QString &statement : OrderBookSchema::serverMigration(to))
            if (Status status = d.run(statement); !status) {
                // A lost connection is reported as it is. Any other failure is taken as the role
                // lacking rights, and the message says who should create the schema.
                if (d.broken)
                    return status;
                return Status::failure(
                    u"Книга заказов на сервере «%1» %2: её создаёт владелец (vermata --orders URL "
                    "--orders-schema от роли vermata_owner). %3"_s.arg(d.serverName, notMade,
                                                                       status.message()));
            }
    // Runs only after every migration statement has succeeded, inside the same transaction.
    if (Status status = d.run(u"UPDATE vermata_schema SET version = ?"_s, {kSchemaVersion}); !status)
        return status;
    if (Status status = transaction.commit(); !status)
        return status;
    return book;
}

Result<std::unique_ptr<OrderBook>> OrderBook::open(const QString &path, const OpenOptions &options)
{
    if (isServerLocation(path))
        return openServer(path);
    std::unique_ptr<OrderBook> book(new OrderBook());
    Private &d = *book->d;
    d.path = path;
    d.connection = nextConnectionName();
    d.db = QSqlDatabase::addDatabase(u"QSQLITE"_s, d.connection);
    if (!d.db.isValid())
        return Status::failure(
            u"Книгу заказов %1 не открыть: нет драйвера SQLite для Qt (пакет libqt6sql6-sqlite)"_s.arg(
                quoted(path)));

    const QFileInfo file(path);
    // An existing path that is a folder or anything else but a file is refused.
    if (file.exists() && !file.isFile())
        return Status::failure(d.notABook());
    // SQLite opens a file it may not write for reading only, and the write-ahead
    // log needs its files beside the book: both are refused before anything is
    // read, so that the clerk learns it now rather than at the first order.
    if (!file.absoluteDir().exists())
        return Status::failure(
            u"Книгу заказов %1 не открыть: нет папки %2"_s.arg(quoted(path), quoted(file.absolutePath())));
    const QByteArray native = QFile::encodeName(path);
    // An existing file must be readable and writable, and the folder must be writable even for a
    // new file.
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
    // Version 0 with tables already present means some other SQLite database, which is refused and
    // left as it is. A new or empty file has no objects and gets the schema.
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
    // SQLite keeps foreign_keys per connection and leaves it off unless asked, so each open turns
    // it on again.
    for (const QString &pragma : {u"PRAGMA foreign_keys = ON"_s, u"PRAGMA synchronous = FULL"_s})
        if (Status status = d.run(pragma); !status)
            return status;

    // The migrations, in order, in one transaction (which also finds out at once
    // whether another program holds the book).
    Private::WriteTransaction transaction(d);
    if (Status status = transaction.begin(); !status)
        return status;
    // Read again under the write lock, since another program may have migrated the book between
    // the first read and BEGIN IMMEDIATE.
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
    // Written in the same transaction as the migrations, so a failed migration leaves the old
    // version in place.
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

// In order: check the input, begin, look up the clientKey, find or make the advertiser, take a
// serial, insert the order and any payment, run alongside, commit. Any failure returns early, and
// the destructor rolls everything back.
Result<Order> OrderBook::accept(const OrderInput &input,
                                const std::function<Status(const Order &)> &alongside)
{
    if (Status status = checkInput(input); !status)
        return status;
    Private::WriteTransaction transaction(*d);
    if (Status status = transaction.begin(); !status)
        return status;

    // A repeated request with the same clientKey gets the stored order back. The transaction
    // commits with nothing written.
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
    // For example 14:05:00.750 is stored as "…T14:05:00", and order.at is read back from that text
    // so it matches the book.
    const QString at = timeText(input.at);
    order.at = timeFromText(at); // to the second, as the book keeps it

    const QString telephone = normalizedTelephone(input.telephone);
    // A typed null qint64: an order without a telephone stores NULL in advertiser_id.
    QVariant advertiserId = QVariant(QMetaType::fromType<qint64>());
    if (!telephone.isEmpty()) {
        Result<Advertiser> advertiser = d->advertiserFor(telephone, input.advertiserName);
        if (!advertiser)
            return advertiser.status();
        order.advertiser = advertiser.value();
        advertiserId = order.advertiser.id;
    }

    // The year of the local acceptance time picks the serial counter, so numbers start again each
    // year in a file.
    const int year = order.at.date().year();
    Result<qint64> serial = d->nextSerial(year);
    if (!serial)
        return serial.status();
    order.number = orderNumber(year, serial.value());

    // An order accepted with its ad put into the list at once is taken when accepted.
    const QVariant takenAt = alongside ? QVariant(at) : nullText();
    const QVariant takenBy = alongside ? someText(input.takenBy) : nullText();
    const QString form = paymentFormName(input.form);
    QSqlQuery q;
    if (Status status =
            d->run(q,
                   u"INSERT INTO orders (number, created_at, clerk, advertiser_id, text, rubric, runs, "
                   "first_word_set_off, frame, price_kopecks, paid_kopecks, payment_form, state, client_key, "
                   "taken_at, taken_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                   "ON CONFLICT (client_key) DO NOTHING RETURNING id"_s,
                   {order.number, at, input.clerk, advertiserId, input.text, input.rubric, input.runs,
                    int(input.enhancements.firstWordSetOff), int(input.enhancements.frame),
                    input.price.kopecks(), input.paid.kopecks(), form, kAccepted,
                    input.clientKey.isEmpty() ? nullText() : QVariant(input.clientKey), takenAt, takenBy});
        !status)
        return status;
    // RETURNING gives no row only on a clientKey conflict. An empty clientKey is bound as NULL,
    // and NULLs never conflict in a unique index.
    if (!q.next()) {
        // Another connection recorded this key since it was looked for (a
        // retry that crossed the first attempt on the server): that order.
        q.finish();
        // The rollback comes first, so the serial taken for this attempt is given back in a file
        // and left as a gap on the server. The other connection's committed order is then read
        // outside any transaction, and the destructor has nothing left to undo.
        transaction.rollback();
        Result<std::optional<Order>> known = d->orderWhere(u"o.client_key = ?"_s, input.clientKey);
        if (!known)
            return known.status();
        if (!known.value())
            return Status::failure(u"Заказ с ключом %1 не записан"_s.arg(input.clientKey));
        return *known.value();
    }
    order.id = q.value(0).toLongLong();
    q.finish();
    // A payment row is written only when something was paid; these rows are what takings reads.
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
    // alongside runs inside the transaction after the rows are written. If it fails, the order is
    // rolled back with it, so the order and what alongside wrote are kept or lost together.
    if (alongside) {
        order.takenAt = order.at;
        order.takenBy = input.takenBy;
        if (Status status = alongside(order); !status)
            return status;
    }
    if (Status status = transaction.commit(); !status)
        return status;
    return order;
}

Status OrderBook::cancel(const QString &number, const QDateTime &at, const std::function<Status()> &alongside)
{
    // The cancellation time is stored; reinstate stores NULL in its place.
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
    // No row gives an invalid QVariant from single, which reads as null and means there is no such
    // number.
    if (current->isNull())
        return Status::failure(u"В книге заказов %1 нет заказа № %2"_s.arg(d->named(), number));
    const QString wanted = state == OrderState::Cancelled ? kCancelled : kAccepted;
    // When the order already has the wanted state, nothing is updated, so an earlier cancelled_at
    // is kept. alongside still runs and the transaction commits.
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
    // A telephone that normalises to nothing returns no advertiser without querying.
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
    // A negative limit becomes 0 and gives no rows. The newest orders come first, and the id
    // breaks ties within one second.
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
    // Groups by payment time, not order time, and leaves out payments of cancelled orders.
    // count(DISTINCT) counts an order paid twice once. The CAST keeps the sum an integer on both
    // engines, since PostgreSQL's sum of bigint is numeric.
    if (Status status = d->run(
            q,
            u"SELECT p.clerk, p.form, count(DISTINCT p.order_id), CAST(sum(p.amount_kopecks) AS BIGINT) "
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
    // Sorted here by clerk, then by the order of the PaymentForm values.
    std::sort(report.rows.begin(), report.rows.end(), [](const TakingsRow &a, const TakingsRow &b) {
        return a.clerk != b.clerk ? a.clerk < b.clerk : a.form < b.form;
    });
    return report;
}

Result<PeriodReport> OrderBook::period(const QDate &from, const QDate &to)
{
    PeriodReport report;
    QSqlQuery q;
    // substr takes the "yyyy-MM-dd" day from the fixed-width text. The range includes both dates:
    // from = to = 13 Dec covers that whole day.
    if (Status status = d->run(
            q,
            u"SELECT substr(created_at, 1, 10) AS day, rubric, count(*), CAST(sum(price_kopecks) AS BIGINT), "
            "CAST(sum(paid_kopecks) AS BIGINT) FROM orders "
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
    // The inner JOIN leaves out orders without an advertiser.
    if (Status status = d->run(
            q,
            u"SELECT a.id, a.telephone, a.name, count(*), CAST(sum(o.price_kopecks) AS BIGINT), "
            "CAST(sum(o.paid_kopecks) AS BIGINT) FROM orders o JOIN advertisers a ON a.id = o.advertiser_id "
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
    // The result has one entry for each key, at the same index. An entry stays empty when no
    // accepted order has that text and rubric, or when the newest such order has no advertiser,
    // because then the join to advertisers drops the row.
    QList<std::optional<Advertiser>> found(ads.size());
    if (ads.isEmpty())
        return found;
    // The keys go into a temporary table of this connection (never into the
    // book's file or the server's tables), and one query finds each key's
    // newest accepted order.
    if (Status status = d->run(u"CREATE TEMP TABLE IF NOT EXISTS ad_keys "
                               "(position BIGINT PRIMARY KEY, text TEXT NOT NULL, rubric TEXT NOT NULL)"_s);
        !status)
        return status;
    // A plain BEGIN instead of a WriteTransaction. Every failure path below goes through rollback.
    if (Status status = d->run(u"BEGIN"_s); !status)
        return status;
    // The ROLLBACK's own result is ignored; the first failure is what gets returned.
    auto rollback = [this](Status status) {
        (void)d->run(u"ROLLBACK"_s);
        return status;
    };
    if (Status status = d->run(u"DELETE FROM ad_keys"_s); !status)
        return rollback(status);
    {
        // One statement is prepared once and run for each key. It is bound here directly, so the
        // text and rubric are bound as given.
        QSqlQuery insert(d->db);
        if (!insert.prepare(u"INSERT INTO ad_keys (position, text, rubric) VALUES (?, ?, ?)"_s))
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
                                   u"SELECT k.position, a.id, a.telephone, a.name FROM ad_keys k "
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
    if (Status status = d->run(u"DELETE FROM ad_keys"_s); !status)
        return rollback(status);
    if (Status status = d->run(u"COMMIT"_s); !status)
        return rollback(status);
    return found;
}

Result<int> OrderBook::waitingCount()
{
    // Waiting means not yet taken and still accepted.
    Result<QVariant> count =
        d->single(u"SELECT count(*) FROM orders WHERE taken_at IS NULL AND state = ?"_s, {kAccepted});
    if (!count)
        return count.status();
    return count->toInt();
}

Result<QList<Order>> OrderBook::takeWaiting(const QString &takenBy,
                                            const std::function<Status(const QList<Order> &)> &alongside,
                                            int limit)
{
    Private::WriteTransaction transaction(*d);
    if (Status status = transaction.begin(); !status)
        return status;
    // On the server the chosen orders are locked, and those another layout
    // computer has locked are passed over: two takes at once share none. In a
    // file BEGIN IMMEDIATE already keeps every other writer out.
    QList<Order> taken;
    {
        QSqlQuery q;
        const QString sql =
            kOrderColumns +
            u"WHERE o.taken_at IS NULL AND o.state = ? ORDER BY o.created_at, o.id LIMIT ?"_s +
            (d->server ? u" FOR UPDATE OF o SKIP LOCKED"_s : QString());
        // A negative limit means all: LIMIT -1 in SQLite, and LIMIT NULL, a typed null, in
        // PostgreSQL; neither limits the rows.
        const QVariant all = d->server ? QVariant(QMetaType::fromType<qint64>()) : QVariant(qint64(-1));
        if (Status status = d->run(q, sql, {kAccepted, limit < 0 ? all : QVariant(qint64(limit))}); !status)
            return status;
        while (q.next())
            taken.append(orderFrom(q));
    }
    // With nothing waiting, alongside is not called. The transaction rolls back in the destructor,
    // having written nothing.
    if (taken.isEmpty())
        return taken;
    // One time for the whole take, stored and put into each returned order to the second, as the
    // book keeps it.
    const QDateTime now = QDateTime::currentDateTime();
    const QString at = timeText(now);
    for (Order &order : taken) {
        order.takenAt = timeFromText(at);
        order.takenBy = takenBy;
    }
    if (Status status = d->markTaken(taken, at, takenBy); !status)
        return status;
    if (alongside)
        if (Status status = alongside(taken); !status)
            return status;
    if (Status status = transaction.commit(); !status)
        return status;
    return taken;
}

Status OrderBook::takeAgain(const QStringList &numbers, const QString &takenBy,
                            const std::function<Status()> &alongside)
{
    Private::WriteTransaction transaction(*d);
    if (Status status = transaction.begin(); !status)
        return status;
    QList<Order> orders;
    // Each number must still be waiting and accepted, and on the server it is locked. One number
    // that no longer qualifies fails the whole call, and nothing is marked.
    for (const QString &number : numbers) {
        QSqlQuery q;
        const QString sql = kOrderColumns + u"WHERE o.number = ? AND o.taken_at IS NULL AND o.state = ?"_s +
                            (d->server ? u" FOR UPDATE OF o"_s : QString());
        if (Status status = d->run(q, sql, {number, kAccepted}); !status)
            return status;
        if (!q.next())
            return Status::failure(
                u"Заказ № %1 уже забран в другой список или отменён: в этот список он не вернётся"_s.arg(
                    number));
        orders.append(orderFrom(q));
    }
    if (Status status = d->markTaken(orders, timeText(QDateTime::currentDateTime()), takenBy); !status)
        return status;
    if (alongside)
        if (Status status = alongside(); !status)
            return status;
    return transaction.commit();
}

Status OrderBook::returnToWaiting(const QStringList &numbers, const std::function<Status()> &alongside)
{
    Private::WriteTransaction transaction(*d);
    if (Status status = transaction.begin(); !status)
        return status;
    for (const QString &number : numbers) {
        QSqlQuery q;
        // Clears the taken marks whatever the order's state. RETURNING shows whether the number
        // exists, and one unknown number undoes the whole batch.
        if (Status status = d->run(q,
                                   u"UPDATE orders SET taken_at = NULL, taken_by = NULL WHERE number = ? "
                                   "RETURNING id"_s,
                                   {number});
            !status)
            return status;
        if (!q.next())
            return Status::failure(u"В книге заказов %1 нет заказа № %2"_s.arg(d->named(), number));
    }
    if (alongside)
        if (Status status = alongside(); !status)
            return status;
    return transaction.commit();
}
