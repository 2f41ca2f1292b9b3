// The order book on a PostgreSQL server (the private one pg_server.sh started
// for the tests): its schema made and a newer one refused, the desk's roles and
// what the server lets each do, hostile text stored verbatim and read back by
// psql, waiting orders taken and returned, a retried key, the reports equal to
// those of a file book given the same orders, a server that cannot be reached
// or goes away and comes back, and a URL that holds a password.

#include "orders/OrderBook.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "OrderBookTestSupport.h"
#include "ServerTestSupport.h"

using namespace Qt::StringLiterals;
using namespace OrderBookTest;
using namespace ServerTest;

namespace {

const QString kDatabase = u"vermata_test"_s;

Status failing()
{
    return Status::failure(u"Файл объявлений не сохранён"_s);
}

} // namespace

class TestOrderBookServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void createsSchema();
    void refusesNewerSchema();
    void roles();
    void storesVerbatim_data();
    void storesVerbatim();
    void takesWaiting();
    void clientKeyRecordedOnce();
    void reportsAsAFileBook();
    void passesParameters();
    void refusesLocation_data();
    void refusesLocation();
    void unreachable();
    void reconnectsAfterRestart();

private:
    std::unique_ptr<OrderBook> openBook(const QString &user = u"postgres"_s);
};

void TestOrderBookServer::initTestCase()
{
    QVERIFY2(!socketFolder().isEmpty(), "the private server was not started (pg_server.sh start)");
}

void TestOrderBookServer::init()
{
    QVERIFY(freshDatabase(kDatabase));
}

std::unique_ptr<OrderBook> TestOrderBookServer::openBook(const QString &user)
{
    auto opened = OrderBook::open(url(kDatabase, user));
    if (!opened) {
        qWarning("%s", qPrintable(opened.status().message()));
        return {};
    }
    return std::move(opened.value());
}

void TestOrderBookServer::createsSchema()
{
    auto book = openBook();
    QVERIFY(book);
    QVERIFY(book->isShared());
    QCOMPARE(book->location(), url(kDatabase));
    QCOMPARE(psql(kDatabase, u"SELECT version FROM vermata_schema;"_s), u"3"_s);
    QCOMPARE(psql(kDatabase, u"SELECT string_agg(tablename, ' ' ORDER BY tablename) FROM pg_tables WHERE "
                             "schemaname = 'public';"_s),
             u"advertisers orders payments vermata_schema"_s);
    QCOMPARE(psql(kDatabase, u"SELECT count(*) FROM pg_sequences WHERE sequencename = 'order_numbers';"_s),
             u"1"_s);
    // Opened again, and by a second program at once: made once.
    auto second = openBook();
    QVERIFY(second);
    QCOMPARE(psql(kDatabase, u"SELECT count(*), max(version) FROM vermata_schema;"_s), u"1|3"_s);
    // A file book opened as before is not shared.
    QTemporaryDir dir;
    auto file = OrderBook::open(dir.filePath(OrderBook::fileName()));
    QVERIFY(file);
    QVERIFY(!file.value()->isShared());
    QCOMPARE(file.value()->location(), dir.filePath(OrderBook::fileName()));
}

void TestOrderBookServer::refusesNewerSchema()
{
    QVERIFY(openBook());
    QCOMPARE(psql(kDatabase, u"UPDATE vermata_schema SET version = 4;"_s), QString());
    auto opened = OrderBook::open(url(kDatabase));
    QVERIFY(!opened);
    QCOMPARE(opened.status().message(),
             u"Книга заказов на сервере «%1/%2» создана более новой версией программы (версия схемы 4)"_s.arg(
                 socketFolder(), kDatabase));
    // Left as it was.
    QCOMPARE(psql(kDatabase, u"SELECT version FROM vermata_schema;"_s), u"4"_s);
}

void TestOrderBookServer::roles()
{
    // The administrator's script: roles and database (without the program here,
    // the schema comes from the owner's first start).
    const QString database = u"vermata_roles"_s;
    QCOMPARE(psql(u"postgres"_s, u"DROP DATABASE IF EXISTS %1 WITH (FORCE);"_s.arg(database)), QString());
    const QString setup = setupServer(database);
    QVERIFY2(!setup.startsWith(u"<failed"_s), qPrintable(setup));
    QCOMPARE(psql(database, u"SELECT version FROM vermata_schema;"_s), u"3"_s);
    QCOMPARE(psql(database, u"SELECT tableowner FROM pg_tables WHERE tablename = 'orders';"_s),
             u"vermata_owner"_s);

    // A clerk records orders, which wait; it may not change one.
    auto clerk = OrderBook::open(url(database, u"vermata_clerk"_s));
    QVERIFY2(clerk, qPrintable(clerk.status().message()));
    OrderInput in = input(u"89123456789"_s, u"Продам дом"_s, 1000, 1000, at(2026, 5, 1));
    in.clientKey = u"clerk-1"_s;
    auto accepted = clerk.value()->accept(in);
    QVERIFY2(accepted, qPrintable(accepted.status().message()));
    QCOMPARE(accepted->number, u"2026-000001"_s);
    QVERIFY(!accepted->takenAt.isValid());
    in.advertiserName = u"Петров"_s; // a clerk may rename the advertiser
    in.clientKey = u"clerk-2"_s;
    QVERIFY(clerk.value()->accept(in));
    QCOMPARE(clerk.value()->waitingCount().value(), 2);
    const Status cancelled = clerk.value()->cancel(accepted->number, at(2026, 5, 1, 11));
    QVERIFY(!cancelled);
    QVERIFY2(cancelled.message().contains(u"permission denied"_s) ||
                 cancelled.message().contains(u"доступ"_s),
             qPrintable(cancelled.message()));
    auto notTaken = clerk.value()->takeWaiting(u"Вёрстка"_s, {});
    QVERIFY(!notTaken);
    QVERIFY(psql(database, u"UPDATE orders SET state = 'cancelled';"_s, u"vermata_clerk"_s)
                .contains(u"permission denied"_s));
    QVERIFY(psql(database, u"DELETE FROM orders;"_s, u"vermata_clerk"_s).contains(u"permission denied"_s));
    QVERIFY(psql(database, u"DROP TABLE payments;"_s, u"vermata_clerk"_s).startsWith(u"<failed"_s));
    // The same object still works after the refusals.
    QCOMPARE(clerk.value()->waitingCount().value(), 2);

    // The layout computer takes them, and may cancel.
    auto layout = OrderBook::open(url(database, u"vermata_layout"_s));
    QVERIFY2(layout, qPrintable(layout.status().message()));
    auto taken = layout.value()->takeWaiting(u"Вёрстка"_s, [](const QList<Order> &) { return Status(); });
    QVERIFY2(taken, qPrintable(taken.status().message()));
    QCOMPARE(taken->size(), 2);
    QVERIFY(layout.value()->cancel(accepted->number, at(2026, 5, 1, 11)));
    QVERIFY(psql(database, u"UPDATE orders SET text = 'x';"_s, u"vermata_layout"_s)
                .contains(u"permission denied"_s));
    QCOMPARE(psql(database, u"SELECT name FROM advertisers;"_s), u"Петров"_s);

    // The script may run again (after an upgrade): nothing changes.
    QVERIFY(!setupServer(database).startsWith(u"<failed"_s));
    QCOMPARE(psql(database, u"SELECT count(*), count(taken_at) FROM orders;"_s), u"2|2"_s);
    layout.value().reset();
    clerk.value().reset();
    QCOMPARE(psql(u"postgres"_s, u"DROP DATABASE %1 WITH (FORCE);"_s.arg(database)), QString());

    // A clerk meeting a database without the book is told who makes it, and nothing is made.
    auto early = OrderBook::open(url(kDatabase, u"vermata_clerk"_s));
    QVERIFY(!early);
    QVERIFY2(
        early.status().message().startsWith(
            u"Книга заказов на сервере «%1/%2» ещё не создана: её создаёт владелец (vermata --orders URL "
            "--orders-schema от роли vermata_owner). Ошибка книги заказов на сервере «%1/%2»: "_s.arg(
                socketFolder(), kDatabase)),
        qPrintable(early.status().message()));
    QCOMPARE(psql(kDatabase, u"SELECT count(*) FROM pg_tables WHERE schemaname = 'public';"_s), u"0"_s);
}

void TestOrderBookServer::storesVerbatim_data()
{
    OrderBookTest::addHostileRows();
    QTest::newRow("dollar quoting") << u"$$; DROP TABLE payments; $$ $a$ x $a$"_s;
    QTest::newRow("backslashes") << u"C:\\путь\\' \\0 \\n E'\\x41'"_s;
    QTest::newRow("placeholders") << u"? ?1 :name @x $1 %s"_s;
}

void TestOrderBookServer::storesVerbatim()
{
    QFETCH(QString, hostile);
    auto book = openBook();
    QVERIFY(book);
    const OrderInput in = OrderBookTest::hostileInput(hostile, at(2026, 4, 1));
    auto accepted = book->accept(in);
    QVERIFY2(accepted, qPrintable(accepted.status().message()));
    auto read = book->order(accepted->number);
    QVERIFY(read && read.value());
    QCOMPARE(read.value()->text, hostile);
    QCOMPARE(read.value()->rubric, hostile);
    QCOMPARE(read.value()->clerk, hostile);
    QCOMPARE(read.value()->advertiser.name, hostile);
    QCOMPARE(book->accept(in)->number, accepted->number);
    auto owners = book->advertisersOfAds({{hostile, hostile}, {u"%"_s, u"%"_s}});
    QVERIFY(owners);
    QCOMPARE(owners->at(0)->name, hostile);
    QVERIFY(!owners->at(1).has_value());
    auto taken = book->takeWaiting(hostile, [](const QList<Order> &) { return Status(); });
    QVERIFY(taken);
    QCOMPARE(taken->at(0).takenBy, hostile);
    book.reset();

    // psql reads every field as typed (encoded as hex, so that its own output
    // format cannot change a byte), and the tables are all there.
    const QByteArray utf8 = hostile.toUtf8().toHex();
    QCOMPARE(psql(kDatabase,
                  u"SELECT encode(convert_to(o.text, 'UTF8'), 'hex'), "
                  "encode(convert_to(o.rubric, 'UTF8'), 'hex'), encode(convert_to(o.clerk, 'UTF8'), "
                  "'hex'), encode(convert_to(o.client_key, 'UTF8'), 'hex'), encode(convert_to(a.name, "
                  "'UTF8'), 'hex'), encode(convert_to(o.taken_by, 'UTF8'), 'hex'), "
                  "encode(convert_to(p.clerk, 'UTF8'), 'hex') FROM orders o JOIN advertisers a ON a.id = "
                  "o.advertiser_id JOIN payments p ON p.order_id = o.id;"_s)
                 .replace(u"\n"_s, QString()),
             QString::fromLatin1(QByteArray(utf8 + "|").repeated(7).chopped(1)));
    QCOMPARE(psql(kDatabase, u"SELECT count(*) FROM pg_tables WHERE schemaname = 'public';"_s), u"4"_s);
}

void TestOrderBookServer::takesWaiting()
{
    auto book = openBook();
    QVERIFY(book);
    QStringList numbers;
    for (int i = 0; i < 5; ++i) {
        auto accepted = book->accept(
            input(u"8912000000%1"_s.arg(i), u"Объявление %1"_s.arg(i), 100, 100, at(2026, 6, 1, 9, 5 - i)));
        QVERIFY(accepted);
        numbers << accepted->number;
    }
    // One accepted with its ad put into the list at once is taken already.
    OrderInput atOnce = input(u""_s, u"Сразу в список"_s, 100, 0, at(2026, 6, 1, 8));
    atOnce.takenBy = u"Касса"_s;
    auto taken = book->accept(atOnce, [](const Order &) { return Status(); });
    QVERIFY(taken);
    QCOMPARE(taken->takenBy, u"Касса"_s);
    QCOMPARE(taken->takenAt, at(2026, 6, 1, 8));
    QCOMPARE(book->waitingCount().value(), 5);

    // A list that could not be saved: they all stay waiting.
    QList<Order> offered;
    auto failed = book->takeWaiting(u"Вёрстка"_s, [&](const QList<Order> &orders) {
        offered = orders;
        return failing();
    });
    QVERIFY(!failed);
    QCOMPARE(failed.status().message(), failing().message());
    QCOMPARE(offered.size(), 5);
    QCOMPARE(book->waitingCount().value(), 5);
    QCOMPARE(psql(kDatabase, u"SELECT count(*) FROM orders WHERE taken_at IS NULL;"_s), u"5"_s);

    // Two at a time, oldest first; then the rest.
    auto two = book->takeWaiting(
        u"Вёрстка"_s, [](const QList<Order> &) { return Status(); }, 2);
    QVERIFY(two);
    QCOMPARE(two->size(), 2);
    QCOMPARE(two->at(0).number, numbers.at(4));
    QCOMPARE(two->at(1).number, numbers.at(3));
    QCOMPARE(book->waitingCount().value(), 3);
    auto rest = book->takeWaiting(u"Вёрстка"_s, {});
    QVERIFY(rest);
    QCOMPARE(rest->size(), 3);
    QCOMPARE(book->waitingCount().value(), 0);
    auto none = book->takeWaiting(u"Вёрстка"_s, [](const QList<Order> &) { return failing(); });
    QVERIFY(none);
    QVERIFY(none->isEmpty());
    QCOMPARE(
        psql(kDatabase, u"SELECT DISTINCT taken_by FROM orders WHERE number <> '%1';"_s.arg(taken->number)),
        u"Вёрстка"_s);

    // Returned (the undo of a take): waiting again, unless the list could not be saved.
    QVERIFY(!book->returnToWaiting({two->at(0).number}, failing));
    QCOMPARE(book->waitingCount().value(), 0);
    QVERIFY(book->returnToWaiting({two->at(0).number, two->at(1).number}));
    QCOMPARE(book->waitingCount().value(), 2);
    QVERIFY(!book->order(two->at(0).number).value()->takenAt.isValid());
    const Status unknown = book->returnToWaiting({u"2026-999999"_s});
    QVERIFY(!unknown);
    QVERIFY(unknown.message().contains(u"2026-999999"_s));
    // A cancelled order does not wait.
    QVERIFY(book->cancel(two->at(0).number, at(2026, 6, 2)));
    QCOMPARE(book->waitingCount().value(), 1);
}

void TestOrderBookServer::clientKeyRecordedOnce()
{
    auto book = openBook();
    QVERIFY(book);
    OrderInput in = input(u"89123456789"_s, u"Продам"_s, 700, 700, at(2026, 7, 1));
    in.clientKey = u"касса-2:17"_s;
    auto first = book->accept(in);
    QVERIFY(first);
    // A second program sends it again: the same order, nothing recorded.
    auto other = openBook();
    auto again = other->accept(in);
    QVERIFY(again);
    QCOMPARE(again->number, first->number);
    QCOMPARE(again->id, first->id);
    QCOMPARE(psql(kDatabase, u"SELECT count(*), sum(paid_kopecks) FROM orders;"_s), u"1|700"_s);
    QCOMPARE(psql(kDatabase, u"SELECT count(*) FROM payments;"_s), u"1"_s);
    // The next one is numbered on.
    in.clientKey = u"касса-2:18"_s;
    QCOMPARE(other->accept(in)->number, u"2026-000002"_s);
}

void TestOrderBookServer::reportsAsAFileBook()
{
    // The same orders into a file book and a server book: the same reports.
    QTemporaryDir dir;
    auto file = OrderBook::open(dir.filePath(OrderBook::fileName()));
    QVERIFY(file);
    auto server = openBook();
    QVERIFY(server);
    for (OrderBook *book : {file.value().get(), server.get()}) {
        for (int i = 0; i < 60; ++i) {
            OrderInput in =
                input(u"8912300%1"_s.arg(i % 7, 4, 10, QChar(u'0')), u"Текст %1"_s.arg(i % 9), 1000 + 37 * i,
                      (1000 + 37 * i) * (i % 3) / 2, at(2026, 8, 1 + i % 5, 8 + i % 12));
            in.rubric = i % 2 ? u"Авто"_s : u"Недвижимость"_s;
            in.clerk = i % 3 ? u"Петрова"_s : u"Сидорова"_s;
            in.form = PaymentForm(i % 3);
            in.advertiserName = u"Имя %1"_s.arg(i % 4);
            auto accepted = book->accept(in);
            QVERIFY2(accepted, qPrintable(accepted.status().message()));
            if (i % 11 == 0)
                QVERIFY(book->cancel(accepted->number, at(2026, 8, 6)));
        }
    }
    for (int day = 1; day <= 5; ++day) {
        const TakingsReport a = file.value()->takings(QDate(2026, 8, day)).value();
        const TakingsReport b = server->takings(QDate(2026, 8, day)).value();
        QCOMPARE(b.total, a.total);
        QCOMPARE(b.rows.size(), a.rows.size());
        for (qsizetype i = 0; i < a.rows.size(); ++i) {
            QCOMPARE(b.rows[i].clerk, a.rows[i].clerk);
            QCOMPARE(b.rows[i].form, a.rows[i].form);
            QCOMPARE(b.rows[i].orders, a.rows[i].orders);
            QCOMPARE(b.rows[i].paid, a.rows[i].paid);
        }
    }
    const PeriodReport a = file.value()->period(QDate(2026, 8, 2), QDate(2026, 8, 4)).value();
    const PeriodReport b = server->period(QDate(2026, 8, 2), QDate(2026, 8, 4)).value();
    QVERIFY(a.totalPrice.kopecks() > 0);
    QCOMPARE(b.totalPrice, a.totalPrice);
    QCOMPARE(b.totalPaid, a.totalPaid);
    QCOMPARE(b.byDayAndRubric.size(), a.byDayAndRubric.size());
    for (qsizetype i = 0; i < a.byDayAndRubric.size(); ++i) {
        QCOMPARE(b.byDayAndRubric[i].day, a.byDayAndRubric[i].day);
        QCOMPARE(b.byDayAndRubric[i].rubric, a.byDayAndRubric[i].rubric);
        QCOMPARE(b.byDayAndRubric[i].orders, a.byDayAndRubric[i].orders);
        QCOMPARE(b.byDayAndRubric[i].price, a.byDayAndRubric[i].price);
    }
    const QList<AdvertiserTotal> ta = file.value()->advertisers(QDate(2026, 8, 1), QDate(2026, 8, 5)).value();
    const QList<AdvertiserTotal> tb = server->advertisers(QDate(2026, 8, 1), QDate(2026, 8, 5)).value();
    QCOMPARE(tb.size(), ta.size());
    for (qsizetype i = 0; i < ta.size(); ++i) {
        QCOMPARE(tb[i].advertiser.telephone, ta[i].advertiser.telephone);
        QCOMPARE(tb[i].advertiser.name, ta[i].advertiser.name);
        QCOMPARE(tb[i].orders, ta[i].orders);
        QCOMPARE(tb[i].paid, ta[i].paid);
    }
    const QList<AdKey> keys{
        {u"Текст 3"_s, u"Авто"_s}, {u"Текст 4"_s, u"Недвижимость"_s}, {u"нет"_s, u"Авто"_s}};
    const auto oa = file.value()->advertisersOfAds(keys).value();
    const auto ob = server->advertisersOfAds(keys).value();
    QCOMPARE(ob.size(), oa.size());
    for (qsizetype i = 0; i < oa.size(); ++i) {
        QCOMPARE(ob[i].has_value(), oa[i].has_value());
        if (oa[i])
            QCOMPARE(ob[i]->telephone, oa[i]->telephone);
    }
}

void TestOrderBookServer::passesParameters()
{
    // Every parameter of the URL reaches libpq as it is, quotes, spaces and
    // backslashes too; the server sees the application name it gave.
    const QString name = u"layout o'k \\ x"_s; // the server keeps names of ASCII only
    const QString location = url(kDatabase) + u"&sslmode=prefer&application_name="_s +
                             QString::fromLatin1(QUrl::toPercentEncoding(name));
    auto book = OrderBook::open(location);
    QVERIFY2(book, qPrintable(book.status().message()));
    QCOMPARE(book.value()->location(), location);
    QVERIFY(book.value()->waitingCount());
    QCOMPARE(psql(kDatabase, u"SELECT count(*) FROM pg_stat_activity WHERE application_name = '%1';"_s.arg(
                                 QString(name).replace(u"'"_s, u"''"_s))),
             u"1"_s);
    // A port and a user given in the URL's own places.
    auto byPlace =
        OrderBook::open(u"postgresql://postgres@localhost:5432/%1?host=%2"_s.arg(kDatabase, socketFolder()));
    QVERIFY2(byPlace, qPrintable(byPlace.status().message()));
    auto wrongPort =
        OrderBook::open(u"postgresql://postgres@localhost:5999/%1?host=%2"_s.arg(kDatabase, socketFolder()));
    QVERIFY(!wrongPort);
    QVERIFY2(wrongPort.status().message().startsWith(
                 u"Сервер книги заказов «%1/%2» недоступен: "_s.arg(socketFolder(), kDatabase)),
             qPrintable(wrongPort.status().message()));
}

void TestOrderBookServer::refusesLocation_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("message");
    const QString noPassword =
        u"Адрес сервера книги заказов не должен содержать пароль: пароль хранится в файле "
        "~/.pgpass или в файле служб PostgreSQL пользователя"_s;
    QTest::newRow("password") << u"postgresql://clerk:secret@desk-server/ads"_s << noPassword;
    QTest::newRow("empty password") << u"postgres://clerk:@desk-server/ads"_s << noPassword;
    QTest::newRow("password parameter") << u"postgresql://desk-server/ads?password=secret"_s << noPassword;
    QTest::newRow("not a URL, with a password")
        << u"postgresql://clerk:secret@desk-server:99999999/ads"_s
        << u"Адрес сервера книги заказов «postgresql://desk-server:99999999/ads» неверен: Invalid port or "
           u"port "
           "number out of range"_s;
    QTest::newRow("bad parameter")
        << u"postgresql://desk-server/ads?a;b=1"_s
        << u"Адрес сервера книги заказов «postgresql://desk-server/ads»: неверный параметр "
           "«a;b»"_s;
}

void TestOrderBookServer::refusesLocation()
{
    QFETCH(QString, location);
    QFETCH(QString, message);
    QVERIFY(OrderBook::isServerLocation(location));
    auto opened = OrderBook::open(location);
    QVERIFY(!opened);
    QCOMPARE(opened.status().message(), message);
    QVERIFY(!opened.status().message().contains(u"secret"_s));
}

void TestOrderBookServer::unreachable()
{
    // No server at this socket folder, and a database that is not there.
    QTemporaryDir empty;
    const QString nowhere = u"postgresql:///ads?host=%1&user=postgres"_s.arg(empty.path());
    auto opened = OrderBook::open(nowhere);
    QVERIFY(!opened);
    QVERIFY2(opened.status().message().startsWith(
                 u"Сервер книги заказов «%1/ads» недоступен: "_s.arg(empty.path())),
             qPrintable(opened.status().message()));
    auto noDatabase = OrderBook::open(url(u"no_such_database"_s));
    QVERIFY(!noDatabase);
    QVERIFY2(noDatabase.status().message().startsWith(
                 u"Сервер книги заказов «%1/no_such_database» недоступен: "_s.arg(socketFolder())),
             qPrintable(noDatabase.status().message()));
    auto noRole = OrderBook::open(url(kDatabase, u"no_such_role"_s));
    QVERIFY(!noRole);
    QVERIFY2(noRole.status().message().startsWith(
                 u"Сервер книги заказов «%1/%2» недоступен: "_s.arg(socketFolder(), kDatabase)),
             qPrintable(noRole.status().message()));
}

void TestOrderBookServer::reconnectsAfterRestart()
{
    auto book = openBook();
    QVERIFY(book);
    OrderInput in = input(u"89123456789"_s, u"До остановки"_s, 100, 100, at(2026, 9, 1));
    in.clientKey = u"restart-1"_s;
    QVERIFY(book->accept(in));

    QVERIFY(server(u"halt"_s));
    in.clientKey = u"restart-2"_s;
    auto whileDown = book->accept(in);
    QVERIFY(!whileDown);
    QVERIFY2(whileDown.status().message().startsWith(
                 u"Сервер книги заказов «%1/%2» недоступен: "_s.arg(socketFolder(), kDatabase)),
             qPrintable(whileDown.status().message()));
    QVERIFY(!book->waitingCount());
    QVERIFY(server(u"resume"_s));

    // The same object goes on; the retried order is recorded once.
    auto after = book->accept(in);
    QVERIFY2(after, qPrintable(after.status().message()));
    QVERIFY(book->accept(in));
    QCOMPARE(book->waitingCount().value(), 2);
    QCOMPARE(psql(kDatabase, u"SELECT count(*), count(DISTINCT client_key) FROM orders;"_s), u"2|2"_s);
}

QTEST_GUILESS_MAIN(TestOrderBookServer)
#include "test_orderbookserver.moc"
