// Waiting orders in a file book: a version 2 book brought to version 3 with
// every order it held taken (they are in the one computer's ads list already),
// orders accepted with their ad put into the list taken at once and the others
// waiting, taken oldest first only when the list is saved, and returned.

#include "orders/OrderBook.h"
#include "orders/OrderBookSchema.h"

#include <QTemporaryDir>
#include <QTest>

#include "OrderBookTestSupport.h"

using namespace Qt::StringLiterals;
using namespace OrderBookTest;

namespace {

Status failing()
{
    return Status::failure(u"Файл объявлений не сохранён"_s);
}

Status saved(const QList<Order> &)
{
    return {};
}

} // namespace

class TestOrderBookWaiting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void migratesFromVersion2();
    void failedMigrationKeepsVersion2();
    void acceptedAloneOrAlongside();
    void takesOnlyWhenSaved();
    void takesOldestFirst_data();
    void takesOldestFirst();
    void returnsToWaiting();

private:
    std::unique_ptr<OrderBook> openBook();
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestOrderBookWaiting::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(OrderBook::fileName());
}

std::unique_ptr<OrderBook> TestOrderBookWaiting::openBook()
{
    auto opened = OrderBook::open(m_path);
    if (!opened) {
        qWarning("%s", qPrintable(opened.status().message()));
        return {};
    }
    return std::move(opened.value());
}

namespace {

// A book as the program of version 2 left it, with an accepted and a cancelled order.
QString version2Book()
{
    return OrderBookSchema::migration(1).join(u";\n"_s) + u";\n"_s +
           OrderBookSchema::migration(2).join(u";\n"_s) +
           u";\nINSERT INTO number_counters VALUES (2026, 2);\n"
           "INSERT INTO orders (number, created_at, clerk, text, rubric, runs, price_kopecks, paid_kopecks, "
           "payment_form, state, client_key) VALUES ('2026-000001', '2026-03-01T09:30:00', 'Петрова', "
           "'Продам гараж', 'Авто', 2, 1500, 0, 'наличные', 'accepted', 'k1'), ('2026-000002', "
           "'2026-03-02T10:00:00', 'Петрова', 'Куплю дом', 'Недвижимость', 1, 900, 0, 'наличные', "
           "'cancelled', NULL);\n"
           "PRAGMA user_version = 2;\n"_s;
}

} // namespace

void TestOrderBookWaiting::migratesFromVersion2()
{
    QCOMPARE(sqlite3(m_path, version2Book()), QString());
    auto book = openBook();
    QVERIFY(book);
    QCOMPARE(sqlite3(m_path, u"PRAGMA user_version;"_s), u"3"_s);
    QCOMPARE(sqlite3(m_path, u"SELECT number, taken_at, taken_by FROM orders ORDER BY number;"_s),
             u"2026-000001|2026-03-01T09:30:00|\n2026-000002|2026-03-02T10:00:00|"_s);
    QCOMPARE(book->waitingCount().value(), 0);
    const Order old = *book->order(u"2026-000001"_s).value();
    QCOMPARE(old.takenAt, at(2026, 3, 1, 9, 30));
    QCOMPARE(old.takenBy, QString());
    // Nothing to take, and alongside is not called.
    bool called = false;
    auto taken = book->takeWaiting(u"Вёрстка"_s, [&](const QList<Order> &) {
        called = true;
        return Status();
    });
    QVERIFY(taken);
    QVERIFY(taken->isEmpty());
    QVERIFY(!called);
    // A new order from another computer's clerk waits; numbering goes on.
    auto next = book->accept(input(u""_s, u"Новое"_s, 100, 0, at(2026, 3, 3)));
    QVERIFY(next);
    QCOMPARE(next->number, u"2026-000003"_s);
    QCOMPARE(book->waitingCount().value(), 1);
    QCOMPARE(sqlite3(m_path, u"PRAGMA integrity_check;"_s), u"ok"_s);
    QCOMPARE(sqlite3(m_path, u"SELECT count(*) FROM sqlite_master WHERE name = 'orders_waiting';"_s), u"1"_s);
}

void TestOrderBookWaiting::failedMigrationKeepsVersion2()
{
    // A name that version 3 needs is taken: the book stays at version 2, its orders untouched.
    QCOMPARE(sqlite3(m_path, version2Book() + u"CREATE INDEX orders_waiting ON orders(rubric);"_s),
             QString());
    auto opened = OrderBook::open(m_path);
    QVERIFY(!opened);
    QVERIFY(opened.status().message().contains(u"orders_waiting"_s));
    opened = Status::failure(u"closed"_s);
    QCOMPARE(sqlite3(m_path,
                     u"PRAGMA user_version; SELECT count(*) FROM pragma_table_info('orders') WHERE name "
                     "LIKE 'taken%';"_s),
             u"2\n0"_s);
}

void TestOrderBookWaiting::acceptedAloneOrAlongside()
{
    auto book = openBook();
    QVERIFY(book);
    OrderInput in = input(u"89123456789"_s, u"Сразу в список"_s, 500, 500, at(2026, 4, 1, 9));
    auto alongside = book->accept(in, [](const Order &) { return Status(); });
    QVERIFY(alongside);
    QCOMPARE(alongside->takenAt, at(2026, 4, 1, 9));
    QCOMPARE(alongside->takenBy, QString());
    in.takenBy = u"Основной список"_s;
    in.text = u"Второе"_s;
    QCOMPARE(book->accept(in, [](const Order &) { return Status(); })->takenBy, u"Основной список"_s);
    in.text = u"Ждёт"_s;
    auto waits = book->accept(in);
    QVERIFY(waits);
    QVERIFY(!waits->takenAt.isValid());
    QVERIFY(!book->order(waits->number).value()->takenAt.isValid());
    // An order whose ad could not be saved is not recorded at all.
    in.text = u"Не сохранено"_s;
    QVERIFY(!book->accept(in, [](const Order &) { return failing(); }));
    QCOMPARE(book->waitingCount().value(), 1);
    QCOMPARE(
        sqlite3(m_path, u"SELECT text, taken_at IS NULL, coalesce(taken_by, '-') FROM orders ORDER BY id;"_s),
        u"Сразу в список|0|\nВторое|0|Основной список\nЖдёт|1|-"_s);
}

void TestOrderBookWaiting::takesOnlyWhenSaved()
{
    auto book = openBook();
    QVERIFY(book);
    for (int i = 0; i < 3; ++i)
        QVERIFY(book->accept(input(u""_s, u"Объявление %1"_s.arg(i), 100, 0, at(2026, 4, 2, 9 + i))));
    QList<Order> offered;
    auto failed = book->takeWaiting(u"Вёрстка"_s, [&](const QList<Order> &orders) {
        offered = orders;
        return failing();
    });
    QVERIFY(!failed);
    QCOMPARE(failed.status().message(), failing().message());
    QCOMPARE(offered.size(), 3);
    QCOMPARE(offered.at(0).takenBy, u"Вёрстка"_s); // as they would have been recorded
    QCOMPARE(book->waitingCount().value(), 3);
    QCOMPARE(sqlite3(m_path, u"SELECT count(*) FROM orders WHERE taken_at IS NULL;"_s), u"3"_s);
    auto taken = book->takeWaiting(u"Вёрстка"_s, saved);
    QVERIFY(taken);
    QCOMPARE(taken->size(), 3);
    QCOMPARE(book->waitingCount().value(), 0);
    QCOMPARE(sqlite3(m_path, u"SELECT DISTINCT taken_by FROM orders;"_s), u"Вёрстка"_s);
}

void TestOrderBookWaiting::takesOldestFirst_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("texts");
    const QStringList all{u"в 8:00"_s, u"в 9:00 первое"_s, u"в 9:00 второе"_s, u"в 10:00"_s};
    QTest::newRow("all") << -1 << all;
    QTest::newRow("one") << 1 << all.mid(0, 1);
    QTest::newRow("three") << 3 << all.mid(0, 3);
    QTest::newRow("more than wait") << 10 << all;
    QTest::newRow("none") << 0 << QStringList();
}

void TestOrderBookWaiting::takesOldestFirst()
{
    QFETCH(int, limit);
    QFETCH(QStringList, texts);
    auto book = openBook();
    QVERIFY(book);
    // Accepted out of order; a cancelled one and one already taken never wait.
    QVERIFY(book->accept(input(u""_s, u"в 10:00"_s, 100, 0, at(2026, 5, 1, 10))));
    QVERIFY(book->accept(input(u""_s, u"в 9:00 первое"_s, 100, 0, at(2026, 5, 1, 9))));
    auto cancelled = book->accept(input(u""_s, u"отменено"_s, 100, 0, at(2026, 5, 1, 7)));
    QVERIFY(book->cancel(cancelled->number, at(2026, 5, 1, 7, 30)));
    QVERIFY(book->accept(input(u""_s, u"в списке"_s, 100, 0, at(2026, 5, 1, 6)),
                         [](const Order &) { return Status(); }));
    QVERIFY(book->accept(input(u""_s, u"в 9:00 второе"_s, 100, 0, at(2026, 5, 1, 9))));
    QVERIFY(book->accept(input(u""_s, u"в 8:00"_s, 100, 0, at(2026, 5, 1, 8))));
    QCOMPARE(book->waitingCount().value(), 4);
    QStringList given;
    auto taken = book->takeWaiting(
        u"Вёрстка"_s,
        [&](const QList<Order> &orders) {
            for (const Order &order : orders)
                given << order.text;
            return Status();
        },
        limit);
    QVERIFY(taken);
    QCOMPARE(given, texts);
    QCOMPARE(taken->size(), texts.size());
    QCOMPARE(book->waitingCount().value(), 4 - int(texts.size()));
}

void TestOrderBookWaiting::returnsToWaiting()
{
    auto book = openBook();
    QVERIFY(book);
    for (int i = 0; i < 3; ++i)
        QVERIFY(book->accept(input(u""_s, u"Объявление %1"_s.arg(i), 100, 0, at(2026, 6, 1, 9 + i))));
    auto taken = book->takeWaiting(u"Вёрстка"_s, saved);
    QVERIFY(taken);
    const QStringList numbers{taken->at(0).number, taken->at(2).number};
    // The list could not be saved: they stay taken.
    QCOMPARE(book->returnToWaiting(numbers, failing).message(), failing().message());
    QCOMPARE(book->waitingCount().value(), 0);
    QVERIFY(book->returnToWaiting(numbers));
    QCOMPARE(book->waitingCount().value(), 2);
    QCOMPARE(sqlite3(m_path,
                     u"SELECT text FROM orders WHERE taken_at IS NULL AND taken_by IS NULL ORDER BY id;"_s),
             u"Объявление 0\nОбъявление 2"_s);
    // Returning a waiting one changes nothing; an unknown number changes nothing either.
    QVERIFY(book->returnToWaiting({numbers.at(0)}));
    const Status unknown = book->returnToWaiting({taken->at(1).number, u"2026-999999"_s});
    QVERIFY(!unknown);
    QVERIFY2(unknown.message().contains(u"2026-999999"_s), qPrintable(unknown.message()));
    QCOMPARE(book->waitingCount().value(), 2);
    // Taken again, oldest first.
    auto again = book->takeWaiting(u"Вёрстка 2"_s, saved);
    QVERIFY(again);
    QCOMPARE(again->size(), 2);
    QCOMPARE(again->at(0).number, numbers.at(0));
    QCOMPARE(again->at(0).takenBy, u"Вёрстка 2"_s);
}

QTEST_GUILESS_MAIN(TestOrderBookWaiting)
#include "test_orderbookwaiting.moc"
