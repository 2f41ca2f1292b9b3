// The order book: its file made and migrated, files it refuses and leaves as
// they are, orders accepted, found and cancelled, their numbers, hostile text
// stored verbatim, the reports against sums made here and by sqlite3, and the
// telephone key of advertisers.

#include "orders/OrderBook.h"
#include "orders/OrderBookSchema.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "ChildProcess.h"
#include "OrderBookTestSupport.h"
#include "TestFiles.h"

#include <map>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace OrderBookTest;

namespace {

// Every file of a folder with its bytes.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    // Keyed by file name, so comparing two snapshots with QCOMPARE catches any file added, removed
    // or changed in the folder, including hidden ones, such as a journal file sqlite would leave
    // beside the book.
    QMap<QString, QByteArray> all;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        all.insert(name, TestFiles::read(QDir(folder).filePath(name)));
    return all;
}

} // namespace

// Each test function, and each data row, runs against its own new temporary folder, with m_path
// naming a book file in it that does not exist until a test opens or writes it.
class TestOrderBook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void telephone_data();
    void telephone();
    void paymentForms();

    void createsSchema();
    void migratesFromVersion1();
    void failedMigrationChangesNothing();
    void refusesFile_data();
    void refusesFile();
    void refusesPlace();
    void refusesReadOnly_data();
    void refusesReadOnly();
    void refusesLocked();

    void acceptsAndFinds();
    void refusesInput_data();
    void refusesInput();
    void numbers();
    void clientKeyRecordedOnce();
    void cancel();

    void storesVerbatim_data();
    void storesVerbatim();

    void reports();
    void advertisersOfAds();

private:
    std::unique_ptr<OrderBook> openBook();
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOrderBook::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(OrderBook::fileName());
}

// Gives the folder back read, write and execute rights for owner and user in Qt's hex flags before
// the folder is removed. refusesReadOnly may leave it read-only when one of its checks returns
// early, and QTemporaryDir could not delete the book inside it then.
void TestOrderBook::cleanup()
{
    if (m_dir)
        QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7700));
    m_dir.reset();
}

// Returns null when opening fails, after printing the book's message with qWarning, so a failing
// QVERIFY(book) still leaves the reason in the log.
std::unique_ptr<OrderBook> TestOrderBook::openBook()
{
    auto opened = OrderBook::open(m_path);
    if (!opened) {
        qWarning() << opened.status().message();
        return {};
    }
    // The book is held by a unique_ptr inside the Result, so it has to be moved out rather than
    // copied.
    return std::move(opened.value());
}

// The rows give normalizedTelephone's rules: ten digits get a 7 in front; eleven starting with 8
// have it turned into 7 ("8 912 345 67 89" gives 89123456789, then 79123456789); other runs of
// five or more digits are kept as digits; fewer than five, or none, give an empty key.
// "8123456789" has only ten digits, so it gets 7 in front rather than losing its 8.
void TestOrderBook::telephone_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::newRow("international") << u"+7 (912) 345-67-89"_s << u"79123456789"_s;
    QTest::newRow("trunk 8") << u"8 912 345 67 89"_s << u"79123456789"_s;
    QTest::newRow("ten digits") << u"9123456789"_s << u"79123456789"_s;
    QTest::newRow("eleven with 7") << u"79123456789"_s << u"79123456789"_s;
    QTest::newRow("local") << u"2-14-56"_s << u"21456"_s;
    QTest::newRow("five digits") << u"12345"_s << u"12345"_s;
    QTest::newRow("four digits") << u"1-234"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("words") << u"звонить вечером"_s << QString();
    QTest::newRow("eleven not 8") << u"1 912 345 67 89"_s << u"19123456789"_s;
    QTest::newRow("twelve digits") << u"+44 20 7946 0958"_s << u"442079460958"_s;
    QTest::newRow("8 but ten digits") << u"8123456789"_s << u"78123456789"_s;
}

void TestOrderBook::telephone()
{
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QCOMPARE(normalizedTelephone(typed), key);
}

// Each form's name must read back as that form, since these names are what the payment_form and
// form columns hold. The spelling with е in place of ё is also read as Invoice, while an unknown
// or empty name gives nullopt.
void TestOrderBook::paymentForms()
{
    for (PaymentForm form : {PaymentForm::Cash, PaymentForm::Card, PaymentForm::Invoice})
        QCOMPARE(paymentFormFromName(paymentFormName(form)), form);
    QCOMPARE(paymentFormName(PaymentForm::Cash), u"наличные"_s);
    QCOMPARE(paymentFormName(PaymentForm::Card), u"карта"_s);
    QCOMPARE(paymentFormName(PaymentForm::Invoice), u"счёт"_s);
    QCOMPARE(paymentFormFromName(u"счет"), PaymentForm::Invoice);
    QCOMPARE(paymentFormFromName(u"чек"), std::nullopt);
    QCOMPARE(paymentFormFromName(u""), std::nullopt);
}

// Opening a path where no file exists creates the book. The checks go through the sqlite3 tool,
// after the book is closed, so they see the file the way another program would.
void TestOrderBook::createsSchema()
{
    QVERIFY(!QFile::exists(m_path));
    {
        auto book = openBook();
        QVERIFY(book);
        QCOMPARE(book->path(), m_path);
    }
    QCOMPARE(sqlite3(m_path, u"PRAGMA user_version;"_s), u"3"_s);
    QCOMPARE(sqlite3(m_path, u"PRAGMA journal_mode;"_s), u"wal"_s);
    QCOMPARE(sqlite3(m_path, u"SELECT group_concat(name, ' ') FROM "
                             "(SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name);"_s),
             u"advertisers number_counters orders payments"_s);
    // "sql IS NOT NULL" leaves out the indexes sqlite makes by itself for PRIMARY KEY and UNIQUE
    // constraints, so the list holds exactly the indexes the schema creates.
    const QString indexes =
        sqlite3(m_path, u"SELECT group_concat(name, ' ') FROM (SELECT name FROM "
                        "sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name);"_s);
    QCOMPARE(indexes, u"orders_by_ad orders_by_advertiser orders_by_client_key orders_by_created_at "
                      "orders_waiting payments_by_order payments_by_paid_at"_s);
    QCOMPARE(sqlite3(m_path, u"PRAGMA integrity_check;"_s), u"ok"_s);
    // Opened again: nothing to migrate, still version 3.
    QVERIFY(openBook());
    QCOMPARE(sqlite3(m_path, u"PRAGMA user_version;"_s), u"3"_s);
}

void TestOrderBook::migratesFromVersion1()
{
    // A book as the first version of the program made it, with an order.
    QString sql = OrderBookSchema::migration(1).join(u";\n"_s) + u";\n"_s;
    sql += u"INSERT INTO advertisers (telephone, name) VALUES ('79123456789', 'Сидоров');\n"
           "INSERT INTO number_counters VALUES (2026, 7);\n"
           "INSERT INTO orders (number, created_at, clerk, advertiser_id, text, rubric, runs, "
           "first_word_set_off, "
           "frame, price_kopecks, paid_kopecks, payment_form, state) VALUES ('2026-000007', "
           "'2026-03-01T09:30:00', 'Петрова', 1, 'Продам гараж', 'Авто', 2, 1, 0, 1500, 1000, 'карта', "
           "'accepted');\n"
           "INSERT INTO payments (order_id, paid_at, amount_kopecks, form, clerk) VALUES (1, "
           "'2026-03-01T09:30:00', 1000, 'карта', 'Петрова');\n"
           "PRAGMA user_version = 1;\n"_s;
    // sqlite3 prints nothing for a script that succeeds and "<failed: …>" for one that doesn't, so
    // an empty string means every statement ran.
    QCOMPARE(sqlite3(m_path, sql), QString());
    QCOMPARE(sqlite3(m_path, u"PRAGMA user_version;"_s), u"1"_s);

    auto book = openBook();
    QVERIFY(book);
    QCOMPARE(sqlite3(m_path, u"PRAGMA user_version;"_s), u"3"_s);
    // The outer check is that the query ran and the inner one that the order exists, because a
    // missing number still succeeds, with an empty value.
    auto kept = book->order(u"2026-000007"_s);
    QVERIFY(kept);
    QVERIFY(kept.value());
    const Order &old = *kept.value();
    QCOMPARE(old.at, at(2026, 3, 1, 9, 30));
    QCOMPARE(old.advertiser.name, u"Сидоров"_s);
    QCOMPARE(old.advertiser.telephone, u"79123456789"_s);
    QCOMPARE(old.text, u"Продам гараж"_s);
    QCOMPARE(old.runs, 2);
    QVERIFY(old.enhancements.firstWordSetOff);
    QVERIFY(!old.enhancements.frame);
    QCOMPARE(old.price.kopecks(), 1500);
    QCOMPARE(old.paid.kopecks(), 1000);
    QCOMPARE(old.form, PaymentForm::Card);
    // The old payment row has to survive the migration: the day's takings are its 1000 kopecks.
    auto takings = book->takings(QDate(2026, 3, 1));
    QVERIFY(takings);
    QCOMPARE(takings->total.kopecks(), 1000);

    // The new column: a keyed order is recorded once, and numbering goes on.
    OrderInput in = input(u"8 912 345 67 89"_s, u"Куплю гараж"_s, 500, 500, at(2026, 3, 2));
    in.clientKey = u"касса-1:42"_s;
    auto first = book->accept(in);
    QVERIFY2(first, qPrintable(first.status().message()));
    QCOMPARE(first->number, u"2026-000008"_s);
    // The typed telephone normalizes to 79123456789, the old advertiser's key, so the new order is
    // joined to the old advertiser rather than creating a second one.
    QCOMPARE(first->advertiser.id, old.advertiser.id);
    // The same client key again returns the recorded order. The row count stays at 2, and number 8
    // is not followed by 9.
    auto again = book->accept(in);
    QVERIFY(again);
    QCOMPARE(again->number, u"2026-000008"_s);
    QCOMPARE(sqlite3(m_path, u"SELECT count(*) FROM orders;"_s), u"2"_s);
    QCOMPARE(sqlite3(m_path, u"SELECT number FROM orders WHERE client_key = 'касса-1:42';"_s),
             u"2026-000008"_s);
    // foreign_key_check prints nothing when every reference holds, so the only output is
    // integrity_check's "ok".
    QCOMPARE(sqlite3(m_path, u"PRAGMA integrity_check; PRAGMA foreign_key_check;"_s), u"ok"_s);
}

// The migration is all or nothing. Afterwards the checks find version 1, no client_key column and
// no payments_by index, even though a step before the clash may have run.
void TestOrderBook::failedMigrationChangesNothing()
{
    // A version 1 book where a name version 2 needs is taken: its migration
    // fails half way, and the book stays as it was, at version 1.
    QCOMPARE(
        sqlite3(m_path, OrderBookSchema::migration(1).join(u";"_s) +
                            u"; CREATE INDEX orders_by_ad ON orders(rubric); PRAGMA user_version = 1;"_s),
        QString());
    auto opened = OrderBook::open(m_path);
    QVERIFY(!opened);
    QVERIFY2(opened.status().message().startsWith(u"Ошибка книги заказов \"%1\": "_s.arg(m_path)),
             qPrintable(opened.status().message()));
    QVERIFY(opened.status().message().contains(u"orders_by_ad"_s));
    opened = Status::failure(u"closed"_s);
    // Three statements give three lines: the version, then the two counts.
    QCOMPARE(sqlite3(m_path,
                     u"PRAGMA user_version; SELECT count(*) FROM pragma_table_info('orders') WHERE name = "
                     "'client_key'; SELECT count(*) FROM sqlite_master WHERE name LIKE 'payments_by%';"_s),
             u"1\n0\n0"_s);
}

// Each row either builds the file with a sqlite3 script, when makeSql is not empty, or writes raw
// bytes. The expected message has a %1, which refusesFile fills with the quoted path.
void TestOrderBook::refusesFile_data()
{
    QTest::addColumn<QString>("makeSql");  // made by sqlite3 when not empty
    QTest::addColumn<QByteArray>("bytes"); // otherwise these bytes
    QTest::addColumn<QString>("message");
    const QString file = u"\"%1\""_s;
    QTest::newRow("newer version")
        << u"CREATE TABLE orders (id INTEGER PRIMARY KEY); PRAGMA user_version = 7;"_s << QByteArray()
        << u"Книга заказов %1 создана более новой версией программы (версия схемы 7)"_s;
    QTest::newRow("newer version in WAL")
        << u"PRAGMA journal_mode = WAL; CREATE TABLE t (a); PRAGMA user_version = 4;"_s << QByteArray()
        << u"Книга заказов %1 создана более новой версией программы (версия схемы 4)"_s;
    QTest::newRow("another program's database")
        << u"CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('x');"_s << QByteArray()
        << u"Файл %1 не является книгой заказов"_s;
    QTest::newRow("text") << QString() << QByteArray("2|Продам гараж|Авто|\r\n")
                          << u"Файл %1 не является книгой заказов"_s;
    // 8192 bytes of one repeated byte, with no sqlite header at all.
    QTest::newRow("long garbage") << QString() << QByteArray(8192, '\x5a')
                                  << u"Файл %1 не является книгой заказов"_s;
    // The first 16 bytes are the header string every sqlite file starts with, including its
    // closing zero. Then come 4080 bytes of 0xff, making 4096 bytes whose header looks right and
    // whose rest is garbage.
    QByteArray damaged("SQLite format 3");
    damaged.append('\0');
    damaged.append(QByteArray(4080, '\xff'));
    QTest::newRow("damaged header") << QString() << damaged << u"Файл %1 не является книгой заказов"_s;
}

void TestOrderBook::refusesFile()
{
    QFETCH(QString, makeSql);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    if (!makeSql.isEmpty())
        QCOMPARE(sqlite3(m_path, makeSql).remove(u"wal"_s), QString());
    else
        QVERIFY(TestFiles::write(m_path, bytes));
    // The snapshot is taken after the file is made. A refused open must then leave every byte
    // alone and add no file to the folder.
    const auto before = folderBytes(m_dir->path());

    auto opened = OrderBook::open(m_path);
    QVERIFY(!opened);
    // message.arg puts the quoted path where the row's %1 stands.
    QVERIFY2(opened.status().message().contains(message.arg(u'"' + m_path + u'"')),
             qPrintable(opened.status().message()));
    QVERIFY(opened.status().message().contains(m_path));
    opened = Status::failure(u"closed"_s);
    QCOMPARE(folderBytes(m_dir->path()), before);
}

// A path in a folder that doesn't exist is refused without creating the folder. A path that is
// itself a folder is refused as not being an order book.
void TestOrderBook::refusesPlace()
{
    const QString missing = m_dir->filePath(u"нет/Заказы.sqlite"_s);
    auto opened = OrderBook::open(missing);
    QVERIFY(!opened);
    QCOMPARE(opened.status().message(),
             u"Книгу заказов \"%1\" не открыть: нет папки \"%2\""_s.arg(missing, m_dir->filePath(u"нет"_s)));
    QVERIFY(!QFile::exists(m_dir->filePath(u"нет"_s)));
    QVERIFY(QDir().mkdir(m_path));
    opened = OrderBook::open(m_path);
    QVERIFY(!opened);
    QCOMPARE(opened.status().message(), u"Файл \"%1\" не является книгой заказов"_s.arg(m_path));
}

// Qt's permission flags, in hex: 0x7777 is every right, 0x5555 is read and execute for everyone
// (the folder can be listed but not written), and 0x4444 is read-only.
void TestOrderBook::refusesReadOnly_data()
{
    QTest::addColumn<bool>("bookExists");
    QTest::addColumn<QFileDevice::Permissions>("folderMode");
    QTest::addColumn<QFileDevice::Permissions>("fileMode");
    const auto all = QFileDevice::Permissions(0x7777);
    const auto readable = QFileDevice::Permissions(0x5555);
    const auto readOnlyFile = QFileDevice::Permissions(0x4444);
    QTest::newRow("new book, read-only folder") << false << readable << all;
    QTest::newRow("book in a read-only folder") << true << readable << all;
    QTest::newRow("read-only book") << true << all << readOnlyFile;
}

void TestOrderBook::refusesReadOnly()
{
    QFETCH(bool, bookExists);
    QFETCH(QFileDevice::Permissions, folderMode);
    QFETCH(QFileDevice::Permissions, fileMode);
    // When a book exists, it is made and given one paid order while everything is still writable,
    // before any rights are taken away.
    if (bookExists) {
        auto book = openBook();
        QVERIFY(book);
        QVERIFY(book->accept(input(u"9123456789"_s, u"Продам"_s, 100, 100, at(2026, 1, 5))));
    }
    QVERIFY(QFile::setPermissions(m_dir->path(), folderMode));
    if (bookExists)
        QVERIFY(QFile::setPermissions(m_path, fileMode));
    const auto before = folderBytes(m_dir->path());
    // Root may write anywhere: the book is opened by "nobody".
    const QByteArray said = ChildProcess::output([&](int toParent) {
        if (!ChildProcess::dropRootPrivileges()) {
            ChildProcess::tell(toParent, "cannot drop root");
            return;
        }
        auto opened = OrderBook::open(m_path);
        ChildProcess::tell(toParent, opened ? QByteArray("opened") : opened.status().message().toUtf8());
    });
    // All three rows expect the same read-only message, including the one where the book does not
    // exist yet.
    QCOMPARE(QString::fromUtf8(said), u"Книга заказов \"%1\" доступна только для чтения"_s.arg(m_path));
    // Writable again for what follows. The bytes are compared with the snapshot taken while
    // read-only, so the refused open changed nothing.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::Permissions(0x7700)));
    QCOMPARE(folderBytes(m_dir->path()), before);
}

// A version 1 book has to be migrated, so even opening it needs to write. A second connection
// holding an exclusive transaction makes that write impossible.
void TestOrderBook::refusesLocked()
{
    // A version 1 book (so opening has to write), held by another connection.
    QCOMPARE(sqlite3(m_path, OrderBookSchema::migration(1).join(u";"_s) + u"; PRAGMA user_version = 1;"_s),
             QString());
    const QString busy = u"Книга заказов \"%1\" занята другой программой"_s.arg(m_path);
    {
        // A named connection keeps the default one free. It is removed only after its query, its
        // handle and every copy of it are gone, which QSqlDatabase::removeDatabase requires to
        // avoid leaving a connection in use.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"holder"_s);
        other.setDatabaseName(m_path);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(u"BEGIN EXCLUSIVE"_s));

        // With the file held, the migration cannot write, so opening fails with the busy message.
        auto opened = OrderBook::open(m_path, {200});
        QVERIFY(!opened);
        QCOMPARE(opened.status().message(), busy);
        QVERIFY(hold.exec(u"ROLLBACK"_s));

        // An open book waits for the other program, then says who holds it.
        auto book = OrderBook::open(m_path, {200});
        QVERIFY2(book, qPrintable(book.status().message()));
        // After a successful open, the holder takes the file again. Both accept and cancel must
        // then report the busy message; cancel does so even for a number no order has yet.
        QVERIFY(hold.exec(u"BEGIN EXCLUSIVE"_s));
        auto accepted = book.value()->accept(input(u"9123456789"_s, u"Продам"_s, 100, 100, at(2026, 1, 5)));
        QVERIFY(!accepted);
        QCOMPARE(accepted.status().message(), busy);
        QCOMPARE(book.value()->cancel(u"2026-000001"_s, at(2026, 1, 5)).message(), busy);
        QVERIFY(hold.exec(u"ROLLBACK"_s));
        // The query, the connection and the handle are let go in this order, so nothing still uses
        // "holder" when it is removed.
        hold = QSqlQuery();
        other.close();
        other = QSqlDatabase();
        // Free again: the same order goes in, numbered as if nothing had happened.
        accepted = book.value()->accept(input(u"9123456789"_s, u"Продам"_s, 100, 100, at(2026, 1, 5)));
        QVERIFY(accepted);
        // Number 000001 shows the refused accept drew no number from the counter.
        QCOMPARE(accepted->number, u"2026-000001"_s);
    }
    QSqlDatabase::removeDatabase(u"holder"_s);
}

void TestOrderBook::acceptsAndFinds()
{
    auto book = openBook();
    QVERIFY(book);
    OrderInput in = input(u"+7 (912) 345-67-89"_s, u"Сдам квартиру"_s, 2550, 2000, at(2026, 5, 4, 11, 15));
    in.rubric = u"Недвижимость"_s;
    in.runs = 3;
    in.enhancements = {true, true};
    in.form = PaymentForm::Invoice;
    // The milliseconds, 42.789 seconds, must be dropped: the order reads back at 11:15:42, and the
    // payment's paid_at shows the same second.
    in.at = QDateTime(QDate(2026, 5, 4), QTime(11, 15, 42, 789));
    auto accepted = book->accept(in);
    QVERIFY2(accepted, qPrintable(accepted.status().message()));
    const Order first = accepted.value();
    QCOMPARE(first.number, u"2026-000001"_s);
    QCOMPARE(first.at, QDateTime(QDate(2026, 5, 4), QTime(11, 15, 42)));
    QCOMPARE(first.advertiser.telephone, u"79123456789"_s);
    QCOMPARE(first.advertiser.name, u"Иванов"_s);
    QVERIFY(first.advertiser.id > 0);

    // Read back field by field, as accept() gave it.
    auto read = book->order(first.number);
    QVERIFY(read && read.value());
    const Order &o = *read.value();
    QCOMPARE(o.id, first.id);
    QCOMPARE(o.at, first.at);
    QCOMPARE(o.clerk, u"Петрова"_s);
    QCOMPARE(o.advertiser.id, first.advertiser.id);
    QCOMPARE(o.text, u"Сдам квартиру"_s);
    QCOMPARE(o.rubric, u"Недвижимость"_s);
    QCOMPARE(o.runs, 3);
    QVERIFY(o.enhancements.firstWordSetOff && o.enhancements.frame);
    QCOMPARE(o.price.kopecks(), 2550);
    QCOMPARE(o.paid.kopecks(), 2000);
    QCOMPARE(o.form, PaymentForm::Invoice);
    QCOMPARE(o.state, OrderState::Accepted);
    // An order paid on acceptance gets one payment row. Its time is written without milliseconds,
    // and its form and clerk are stored as text.
    QCOMPARE(sqlite3(m_path, u"SELECT paid_at, amount_kopecks, form, clerk FROM payments;"_s),
             u"2026-05-04T11:15:42|2000|счёт|Петрова"_s);

    // The same telephone typed otherwise is the same advertiser; a name given renames, none keeps it.
    in.telephone = u"8 912 345 67 89"_s;
    in.advertiserName.clear();
    in.paid = Money();
    in.at = at(2026, 5, 5);
    auto second = book->accept(in);
    QVERIFY(second);
    QCOMPARE(second->advertiser.id, first.advertiser.id);
    QCOMPARE(second->advertiser.name, u"Иванов"_s);
    in.advertiserName = u"Иванов И. И."_s;
    in.at = at(2026, 5, 3);
    auto third = book->accept(in);
    QVERIFY(third);
    QCOMPARE(third->advertiser.name, u"Иванов И. И."_s);
    QCOMPARE(sqlite3(m_path, u"SELECT count(*), max(name) FROM advertisers;"_s), u"1|Иванов И. И."_s);
    // Only the first order paid anything, and orders that paid zero get no payment row.
    QCOMPARE(sqlite3(m_path, u"SELECT count(*) FROM payments;"_s), u"1"_s); // nothing paid: no payment

    // The lookup normalizes what is typed the same way accept does. A number too short to be a
    // key, or one no advertiser has, gives success with an empty value, not a failure.
    auto found = book->findAdvertiser(u"9123456789");
    QVERIFY(found && found.value());
    QCOMPARE(found.value()->id, first.advertiser.id);
    QCOMPARE(found.value()->name, u"Иванов И. И."_s);
    auto unknown = book->findAdvertiser(u"8 900 000 00 00");
    QVERIFY(unknown && !unknown.value());
    auto tooShort = book->findAdvertiser(u"12");
    QVERIFY(tooShort && !tooShort.value());

    // Newest first (by when taken, not by number), and limited.
    auto orders = book->ordersOf(first.advertiser.id);
    QVERIFY(orders);
    QCOMPARE(orders->size(), 3);
    QCOMPARE(orders->at(0).number, second->number);
    QCOMPARE(orders->at(1).number, first.number);
    QCOMPARE(orders->at(2).number, third->number);
    auto limited = book->ordersOf(first.advertiser.id, 2);
    QVERIFY(limited);
    QCOMPARE(limited->size(), 2);

    // Without a telephone: no advertiser recorded.
    OrderInput anonymous = input(QString(), u"Отдам котят"_s, 0, 0, at(2026, 5, 5));
    auto none = book->accept(anonymous);
    QVERIFY(none);
    QCOMPARE(none->advertiser.id, 0);
    QCOMPARE(sqlite3(m_path, u"SELECT count(*) FROM advertisers;"_s), u"1"_s);
    QCOMPARE(sqlite3(m_path, u"SELECT count(*) FROM orders WHERE advertiser_id IS NULL;"_s), u"1"_s);
    auto readNone = book->order(none->number);
    QVERIFY(readNone && readNone.value());
    QCOMPARE(readNone.value()->advertiser.id, 0);
    auto missing = book->order(u"2026-999999"_s);
    QVERIFY(missing && !missing.value());
}

// Messages are matched as prefixes with startsWith, so each row names only the start of the
// expected text.
void TestOrderBook::refusesInput_data()
{
    QTest::addColumn<int>("runs");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<bool>("validTime");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString ad = u"Продам"_s;
    QTest::newRow("no runs") << 0 << 100LL << 0LL << true << ad << u"Число выходов должно быть от 1 до"_s;
    QTest::newRow("negative runs") << -3 << 100LL << 0LL << true << ad << u"Число выходов"_s;
    QTest::newRow("too many runs") << OrderBook::kMaxRuns + 1 << 100LL << 0LL << true << ad
                                   << u"Число выходов"_s;
    QTest::newRow("negative price") << 1 << -1LL << 0LL << true << ad << u"Цена должна быть от 0"_s;
    QTest::newRow("price out of range") << 1 << Money::kMaxKopecks + 1 << 0LL << true << ad << u"Цена"_s;
    QTest::newRow("negative paid") << 1 << 100LL << -5LL << true << ad << u"Оплата должна быть от 0"_s;
    QTest::newRow("overpaid") << 1 << 100LL << 101LL << true << ad << u"Оплачено больше цены"_s;
    QTest::newRow("no time") << 1 << 100LL << 100LL << false << ad << u"Не указано время"_s;
    // Text made only of spaces counts as empty.
    QTest::newRow("no text") << 1 << 100LL << 100LL << true << u"  "_s << u"Текст объявления пуст"_s;
}

void TestOrderBook::refusesInput()
{
    QFETCH(int, runs);
    QFETCH(qint64, price);
    QFETCH(qint64, paid);
    QFETCH(bool, validTime);
    QFETCH(QString, text);
    QFETCH(QString, message);
    auto book = openBook();
    QVERIFY(book);
    // An invalid QDateTime stands for an order with no time.
    OrderInput in = input(u"9123456789"_s, text, price, paid, validTime ? at(2026, 1, 1) : QDateTime());
    in.runs = runs;
    auto accepted = book->accept(in);
    QVERIFY(!accepted);
    QVERIFY2(accepted.status().message().startsWith(message), qPrintable(accepted.status().message()));
    // A refused order leaves all four tables empty, number_counters included. No number was drawn
    // and no advertiser recorded before the refusal.
    QCOMPARE(sqlite3(m_path, u"SELECT (SELECT count(*) FROM orders) + (SELECT count(*) FROM advertisers) + "
                             "(SELECT count(*) FROM payments) + (SELECT count(*) FROM number_counters);"_s),
             u"0"_s);
    // The bounds themselves are taken.
    in = input(u"9123456789"_s, u"Продам"_s, Money::kMaxKopecks, Money::kMaxKopecks, at(2026, 1, 1));
    in.runs = OrderBook::kMaxRuns;
    QVERIFY(book->accept(in));
}

void TestOrderBook::numbers()
{
    auto book = openBook();
    QVERIFY(book);
    // The lambda gives the failure message in place of a number, so a refused accept shows its
    // reason in the QCOMPARE output.
    auto take = [&](const QDateTime &when) {
        auto accepted = book->accept(input(u"9123456789"_s, u"Продам"_s, 100, 0, when));
        return accepted ? accepted->number : accepted.status().message();
    };
    // Numbers are the order's year and at least six zero-padded digits, counted per year of the
    // order's own time. Midnight on January 1 already belongs to 2026.
    QCOMPARE(take(at(2026, 1, 1, 0, 0)), u"2026-000001"_s);
    QCOMPARE(take(at(2026, 6, 1)), u"2026-000002"_s);
    QCOMPARE(take(at(2026, 12, 31, 23, 59)), u"2026-000003"_s);
    // A cancelled number is never given again.
    QVERIFY(book->cancel(u"2026-000003"_s, at(2026, 12, 31, 23, 59)));
    QCOMPARE(take(at(2026, 12, 31, 23, 59)), u"2026-000004"_s);
    // A new year begins at 1; an order dated in the old year still continues it.
    QCOMPARE(take(at(2027, 1, 1, 0, 0)), u"2027-000001"_s);
    QCOMPARE(take(at(2026, 12, 30)), u"2026-000005"_s);
    QCOMPARE(take(at(2027, 1, 2)), u"2027-000002"_s);
    // Beyond six digits the number grows.
    QCOMPARE(sqlite3(m_path, u"UPDATE number_counters SET last = 999998 WHERE year = 2026;"_s), QString());
    QCOMPARE(take(at(2026, 7, 1)), u"2026-999999"_s);
    QCOMPARE(take(at(2026, 7, 1)), u"2026-1000000"_s);
    // Nine accepts in all: seven in 2026 (1 to 5, 999999 and 1000000) and two in 2027, all with
    // distinct numbers.
    QCOMPARE(sqlite3(m_path, u"SELECT count(DISTINCT number), count(*) FROM orders;"_s), u"9|9"_s);
}

void TestOrderBook::clientKeyRecordedOnce()
{
    auto book = openBook();
    QVERIFY(book);
    OrderInput in = input(u"9123456789"_s, u"Продам"_s, 300, 300, at(2026, 2, 2));
    in.clientKey = u"касса-2:17"_s;
    auto first = book->accept(in);
    QVERIFY(first);
    // A retry, even with other values and a later time, gives the recorded order.
    in.text = u"Другой текст"_s;
    in.at = at(2026, 2, 3);
    auto retry = book->accept(in);
    QVERIFY(retry);
    QCOMPARE(retry->number, first->number);
    QCOMPARE(retry->id, first->id);
    QCOMPARE(retry->text, u"Продам"_s);
    QCOMPARE(retry->paid.kopecks(), 300);
    // One order, one payment, and a counter still at 1: the retry drew no number and paid nothing
    // twice.
    QCOMPARE(sqlite3(m_path, u"SELECT count(*) FROM orders; SELECT count(*) FROM payments; "
                             "SELECT last FROM number_counters;"_s),
             u"1\n1\n1"_s);
    // Other keys, and orders without a key, are all recorded.
    in.clientKey = u"касса-2:18"_s;
    QVERIFY(book->accept(in));
    // An empty key is not matched, so two identical keyless orders are both recorded.
    // count(client_key) counts only non-NULL values, so "4|2" shows the keyless orders are stored
    // with a NULL key.
    in.clientKey.clear();
    QVERIFY(book->accept(in));
    QVERIFY(book->accept(in));
    QCOMPARE(sqlite3(m_path, u"SELECT count(*), count(client_key) FROM orders;"_s), u"4|2"_s);
}

void TestOrderBook::cancel()
{
    auto book = openBook();
    QVERIFY(book);
    auto accepted = book->accept(input(u"9123456789"_s, u"Продам"_s, 300, 300, at(2026, 2, 2)));
    QVERIFY(accepted);
    // Cancelling again at a later time succeeds but keeps the first cancelled_at (12:00 on
    // February 2). The payment row stays after cancelling.
    QVERIFY(book->cancel(accepted->number, at(2026, 2, 2, 12)));
    QVERIFY(book->cancel(accepted->number, at(2026, 2, 3, 12))); // again: nothing changes
    auto read = book->order(accepted->number);
    QVERIFY(read && read.value());
    QCOMPARE(read.value()->state, OrderState::Cancelled);
    QCOMPARE(sqlite3(m_path, u"SELECT state, cancelled_at FROM orders; SELECT count(*) FROM payments;"_s),
             u"cancelled|2026-02-02T12:00:00\n1"_s);
    // An unknown number is a failure whose message names the book and the number.
    const Status unknown = book->cancel(u"2026-000002"_s, at(2026, 2, 2));
    QVERIFY(!unknown);
    QCOMPARE(unknown.message(), u"В книге заказов \"%1\" нет заказа № 2026-000002"_s.arg(m_path));
}

// Beside the shared hostile rows, the order book adds texts that look like statement breaks,
// escapes, and sqlite's parameter markers (?, ?1, :name, @x, $y).
void TestOrderBook::storesVerbatim_data()
{
    OrderBookTest::addHostileRows();
    QTest::newRow("statement 2") << u"\"; DELETE FROM payments; SELECT \""_s;
    QTest::newRow("semicolons") << u";;; ; ;"_s;
    QTest::newRow("backslashes") << u"C:\\путь\\' \\0 \\n"_s;
    QTest::newRow("question marks") << u"? ?1 :name @x $y"_s;
}

void TestOrderBook::storesVerbatim()
{
    QFETCH(QString, hostile);
    auto book = openBook();
    QVERIFY(book);
    const OrderInput in = OrderBookTest::hostileInput(hostile, at(2026, 4, 1));
    auto accepted = book->accept(in);
    QVERIFY2(accepted, qPrintable(accepted.status().message()));
    auto read = book->order(accepted->number);
    QVERIFY(read && read.value());
    const Order &o = *read.value();
    QCOMPARE(o.text, hostile);
    QCOMPARE(o.rubric, hostile);
    QCOMPARE(o.clerk, hostile);
    QCOMPARE(o.advertiser.name, hostile);
    // The same key again is the same order.
    auto retry = book->accept(in);
    QVERIFY(retry);
    QCOMPARE(retry->number, accepted->number);
    // Lookups by the hostile text match it exactly, and nothing else.
    auto owners = book->advertisersOfAds({{hostile, hostile}, {u"%"_s, u"%"_s}, {hostile, u"_"_s}});
    QVERIFY(owners);
    QCOMPARE(owners->size(), 3);
    QVERIFY(owners->at(0).has_value());
    QCOMPARE(owners->at(0)->name, hostile);
    QVERIFY(!owners->at(1).has_value());
    QVERIFY(!owners->at(2).has_value());
    auto takings = book->takings(QDate(2026, 4, 1));
    QVERIFY(takings);
    QCOMPARE(takings->rows.size(), 1);
    QCOMPARE(takings->rows.at(0).clerk, hostile);
    // hostileInput pays 200 of a price of 500, and that payment appears under the hostile clerk's
    // name.
    QCOMPARE(takings->total.kopecks(), 200);
    // The book is closed before sqlite3 reads the file.
    book.reset();

    // Another reader sees the tables whole and the text as typed.
    QCOMPARE(sqlite3(m_path, u"SELECT group_concat(name, ' ') FROM "
                             "(SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name);"_s),
             u"advertisers number_counters orders payments"_s);
    // The inner joins return a row only if the advertiser and the payment were both recorded.
    // Exactly one row, and an orders count of 1, show that no embedded statement ran and that the
    // retry added nothing.
    const QJsonArray rows = sqlite3Rows(
        m_path,
        u"SELECT o.text, o.rubric, o.clerk, o.client_key, a.name, p.clerk AS payer, "
        "(SELECT count(*) FROM orders) AS orders FROM orders o JOIN advertisers a ON a.id = o.advertiser_id "
        "JOIN payments p ON p.order_id = o.id;"_s);
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    for (const char *column : {"text", "rubric", "clerk", "client_key", "name", "payer"})
        QCOMPARE(row.value(QLatin1StringView(column)).toString(), hostile);
    QCOMPARE(row.value(u"orders"_s).toInt(), 1);
    QCOMPARE(sqlite3(m_path, u"PRAGMA integrity_check;"_s), u"ok"_s);
}

void TestOrderBook::reports()
{
    auto book = openBook();
    QVERIFY(book);
    // One order per entry, all on a day of September 2026. The loop below gives the order with
    // index i the hour 8+i, so the times are distinct and in list order.
    struct Taken
    {
        QString telephone, name, clerk, rubric;
        int day;
        qint64 price, paid;
        PaymentForm form;
        bool cancelled;
    };
    // The fifth order is cancelled after it was paid, the sixth paid nothing, and the seventh has
    // no telephone. Each is one of the cases the reports have to treat on its own.
    const QList<Taken> taken = {
        {u"9120000001"_s, u"Антонов"_s, u"Петрова"_s, u"Авто"_s, 1, 1500, 1500, PaymentForm::Cash, false},
        {u"9120000001"_s, QString(), u"Петрова"_s, u"Авто"_s, 1, 2500, 1000, PaymentForm::Card, false},
        {u"9120000002"_s, u"Борисова"_s, u"Петрова"_s, u"Работа"_s, 1, 700, 700, PaymentForm::Cash, false},
        {u"9120000002"_s, QString(), u"Сидоров"_s, u"Работа"_s, 1, 900, 900, PaymentForm::Cash, false},
        {u"9120000003"_s, u"Васильев"_s, u"Сидоров"_s, u"Авто"_s, 1, 1200, 1200, PaymentForm::Invoice, true},
        {u"9120000003"_s, QString(), u"Сидоров"_s, u"Авто"_s, 1, 3300, 0, PaymentForm::Cash, false},
        {QString(), QString(), u"Сидоров"_s, u"Услуги"_s, 1, 400, 400, PaymentForm::Card, false},
        {u"9120000001"_s, QString(), u"Петрова"_s, u"Авто"_s, 2, 1100, 1100, PaymentForm::Cash, false},
        {u"9120000004"_s, u"Григорьев"_s, u"Петрова"_s, u"Услуги"_s, 3, 5000, 2500, PaymentForm::Card, false},
        {u"9120000002"_s, QString(), u"Сидоров"_s, u"Авто"_s, 4, 800, 800, PaymentForm::Cash, false},
    };
    for (int i = 0; i < taken.size(); ++i) {
        const Taken &t = taken[i];
        OrderInput in =
            input(t.telephone, u"Объявление %1"_s.arg(i), t.price, t.paid, at(2026, 9, t.day, 8 + i));
        in.advertiserName = t.name;
        in.clerk = t.clerk;
        in.rubric = t.rubric;
        in.form = t.form;
        auto accepted = book->accept(in);
        QVERIFY(accepted);
        if (t.cancelled)
            QVERIFY(book->cancel(accepted->number, at(2026, 9, t.day, 20)));
    }

    // The day's takings, against sums of the inputs made here.
    for (int day = 1; day <= 5; ++day) {
        // A std::map sorted by clerk and then by the form's number. Report rows are compared
        // against it by position, so the report must be sorted the same way. Day 1 totals
        // 1500+1000+700+900+400 = 4500: the cancelled order and the one that paid nothing are left
        // out.
        std::map<std::pair<QString, int>, std::pair<int, qint64>> expected;
        qint64 expectedTotal = 0;
        for (const Taken &t : taken)
            if (t.day == day && !t.cancelled && t.paid > 0) {
                auto &cell = expected[{t.clerk, int(t.form)}];
                ++cell.first;
                cell.second += t.paid;
                expectedTotal += t.paid;
            }
        auto report = book->takings(QDate(2026, 9, day));
        QVERIFY(report);
        QCOMPARE(report->day, QDate(2026, 9, day));
        QCOMPARE(report->rows.size(), qsizetype(expected.size()));
        qint64 sumOfRows = 0;
        auto it = expected.begin();
        for (const TakingsRow &row : report->rows) {
            QCOMPARE(row.clerk, it->first.first);
            QCOMPARE(int(row.form), it->first.second);
            QCOMPARE(row.orders, it->second.first);
            QCOMPARE(row.paid.kopecks(), it->second.second);
            sumOfRows += row.paid.kopecks();
            ++it;
        }
        QCOMPARE(report->total.kopecks(), sumOfRows);
        QCOMPARE(report->total.kopecks(), expectedTotal);
        // The same total made independently by sqlite3 from payments of accepted orders.
        // '2026-09-0%1' only works because the days here are single digits.
        QCOMPARE(
            sqlite3(m_path,
                    u"SELECT coalesce(sum(amount_kopecks), 0) FROM payments p JOIN orders o ON "
                    "o.id = p.order_id WHERE o.state = 'accepted' AND date(p.paid_at) = '2026-09-0%1';"_s.arg(
                        day)),
            QString::number(expectedTotal));
    }

    // A period by day and rubric: days 1 to 3, both included.
    std::map<std::pair<int, QString>, std::tuple<int, qint64, qint64>> expected;
    qint64 price = 0, paid = 0;
    for (const Taken &t : taken)
        if (t.day >= 1 && t.day <= 3 && !t.cancelled) {
            auto &cell = expected[{t.day, t.rubric}];
            ++std::get<0>(cell);
            std::get<1>(cell) += t.price;
            std::get<2>(cell) += t.paid;
            price += t.price;
            paid += t.paid;
        }
    auto period = book->period(QDate(2026, 9, 1), QDate(2026, 9, 3));
    QVERIFY(period);
    QCOMPARE(period->byDayAndRubric.size(), qsizetype(expected.size()));
    qint64 rowsPrice = 0, rowsPaid = 0;
    auto it = expected.begin();
    for (const PeriodRow &row : period->byDayAndRubric) {
        QCOMPARE(row.day, QDate(2026, 9, it->first.first));
        QCOMPARE(row.rubric, it->first.second);
        QCOMPARE(row.orders, std::get<0>(it->second));
        QCOMPARE(row.price.kopecks(), std::get<1>(it->second));
        QCOMPARE(row.paid.kopecks(), std::get<2>(it->second));
        rowsPrice += row.price.kopecks();
        rowsPaid += row.paid.kopecks();
        ++it;
    }
    QCOMPARE(period->totalPrice.kopecks(), rowsPrice);
    QCOMPARE(period->totalPaid.kopecks(), rowsPaid);
    QCOMPARE(period->totalPrice.kopecks(), price);
    QCOMPARE(period->totalPaid.kopecks(), paid);
    QCOMPARE(sqlite3(m_path,
                     u"SELECT sum(price_kopecks) || ' ' || sum(paid_kopecks) FROM orders WHERE state = "
                     "'accepted' AND date(created_at) BETWEEN '2026-09-01' AND '2026-09-03';"_s),
             u"%1 %2"_s.arg(price).arg(paid));
    // A period of one day includes that day: day 4 has only the 800-kopeck order.
    auto oneDay = book->period(QDate(2026, 9, 4), QDate(2026, 9, 4));
    QVERIFY(oneDay);
    QCOMPARE(oneDay->byDayAndRubric.size(), 1);
    QCOMPARE(oneDay->totalPrice.kopecks(), 800);

    // Advertisers of days 1 to 3, by name.
    std::map<QString, std::tuple<int, qint64, qint64>> byTelephone;
    for (const Taken &t : taken)
        if (t.day <= 3 && !t.cancelled && !t.telephone.isEmpty()) {
            auto &cell = byTelephone[u'7' + t.telephone];
            ++std::get<0>(cell);
            std::get<1>(cell) += t.price;
            std::get<2>(cell) += t.paid;
        }
    auto advertisers = book->advertisers(QDate(2026, 9, 1), QDate(2026, 9, 3));
    QVERIFY(advertisers);
    QCOMPARE(advertisers->size(), qsizetype(byTelephone.size()));
    QStringList names;
    for (const AdvertiserTotal &total : advertisers.value()) {
        names << total.advertiser.name;
        const auto &cell = byTelephone.at(total.advertiser.telephone);
        QCOMPARE(total.orders, std::get<0>(cell));
        QCOMPARE(total.price.kopecks(), std::get<1>(cell));
        QCOMPARE(total.paid.kopecks(), std::get<2>(cell));
    }
    // Sorted by name. Васильев appears although his named order was cancelled, because his later
    // unnamed order counts. Entries without a name never renamed anyone, so each keeps the first
    // name given.
    QCOMPARE(names, (QStringList{u"Антонов"_s, u"Борисова"_s, u"Васильев"_s, u"Григорьев"_s}));
}

// The owner of a text and rubric is the advertiser of the newest order with that pair that is not
// cancelled, by order time. Борисова (March) wins over Васильев (February) and Антонов (January),
// and Гришин's April order is cancelled.
void TestOrderBook::advertisersOfAds()
{
    auto book = openBook();
    QVERIFY(book);
    auto take = [&](const QString &telephone, const QString &name, const QString &text, const QString &rubric,
                    const QDateTime &when) {
        OrderInput in = input(telephone, text, 100, 100, when);
        in.advertiserName = name;
        in.rubric = rubric;
        auto accepted = book->accept(in);
        return accepted ? accepted->number : QString();
    };
    take(u"9120000001"_s, u"Антонов"_s, u"Продам гараж"_s, u"Авто"_s, at(2026, 1, 1));
    take(u"9120000002"_s, u"Борисова"_s, u"Продам гараж"_s, u"Авто"_s, at(2026, 3, 1)); // newest
    take(u"9120000003"_s, u"Васильев"_s, u"Продам гараж"_s, u"Авто"_s, at(2026, 2, 1));
    const QString cancelled =
        take(u"9120000004"_s, u"Гришин"_s, u"Продам гараж"_s, u"Авто"_s, at(2026, 4, 1));
    QVERIFY(book->cancel(cancelled, at(2026, 4, 1)));
    take(u"9120000003"_s, u"Васильев"_s, u"Продам гараж"_s, u"Недвижимость"_s, at(2026, 1, 1));
    take(QString(), QString(), u"Отдам котят"_s, u"Разное"_s, at(2026, 1, 1));

    // Answers come back in the order of the keys, one per key, so the repeated first key gets the
    // same owner again at the end.
    QList<AdKey> keys = {
        {u"Продам гараж"_s, u"Авто"_s},         {u"Куплю гараж"_s, u"Авто"_s},
        {u"Продам гараж"_s, u"Недвижимость"_s}, {u"продам гараж"_s, u"Авто"_s},
        {u"Отдам котят"_s, u"Разное"_s},        {u"Продам гараж"_s, u"Авто"_s},
    };
    auto owners = book->advertisersOfAds(keys);
    QVERIFY2(owners, qPrintable(owners.status().message()));
    QCOMPARE(owners->size(), keys.size());
    QCOMPARE(owners->at(0).value_or(Advertiser()).name, u"Борисова"_s);
    QVERIFY(!owners->at(1));
    QCOMPARE(owners->at(2).value_or(Advertiser()).name, u"Васильев"_s);
    QVERIFY(!owners->at(3)); // exact text only
    QVERIFY(!owners->at(4)); // taken without a telephone
    QCOMPARE(owners->at(5).value_or(Advertiser()).name, u"Борисова"_s);
    // Asked again (the keys of the first call are gone), and with none.
    auto again = book->advertisersOfAds({{u"Куплю гараж"_s, u"Авто"_s}});
    QVERIFY(again);
    QCOMPARE(again->size(), 1);
    QVERIFY(!again->at(0));
    // An empty list of keys gives an empty list, not a failure.
    auto none = book->advertisersOfAds({});
    QVERIFY(none && none->isEmpty());
}

QTEST_GUILESS_MAIN(TestOrderBook)
#include "test_orderbook.moc"
