// Orders taken at the counter: the order recorded and its ad added together
// or not at all, one step of the edit history that cancels and restores the
// order, and the renewal list with the order book's advertisers.

#include "files/AtomicFile.h"
#include "workspace/Workspace.h"

#include <QProcess>
#include <QTest>

#include "AdLines.h"
#include "TestFiles.h"

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

const QStringList kBefore = {u"1|Продам гараж 22-33-44|Авто|"_s, u"2|Куплю шины|Авто|"_s};

OrderInput order(const QString &text, int runs = 3)
{
    OrderInput input;
    input.telephone = u"8 (912) 345-67-89"_s;
    input.advertiserName = u"Иван Петров"_s;
    input.clerk = u"Анна"_s;
    input.text = text;
    input.rubric = u"Авто"_s;
    input.runs = runs;
    input.price = Money::fromKopecks(12150);
    input.paid = Money::fromKopecks(12150);
    input.form = PaymentForm::Card;
    input.at = QDateTime(QDate(2026, 12, 13), QTime(10, 15));
    return input;
}

// The orders as the sqlite3 tool reads them from the book: "number|state" lines.
QStringList ordersInBook()
{
    QProcess sqlite;
    sqlite.start(u"sqlite3"_s, {u"Заказы.sqlite"_s, u"SELECT number, state FROM orders ORDER BY id"_s});
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
        return {u"<sqlite3 failed: %1>"_s.arg(QString::fromUtf8(sqlite.readAllStandardError()))};
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestIntake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void acceptedOrderAddsItsAd();
    void undoCancelsRedoRestores();
    void refusedAdRecordsNothing();
    void failedSaveRecordsNothing();
    void failedSaveOfUndoKeepsTheOrder();
    void renewalsUseTheBook();

private:
    QStringList list() const { return adLines(m_workspace->ads().ads()); }

    std::unique_ptr<ScratchWorkingFolder> m_dir;
    std::unique_ptr<Workspace> m_workspace;
};

void TestIntake::init()
{
    m_dir = std::make_unique<ScratchWorkingFolder>();
    QVERIFY(m_dir->isValid());
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kBefore)));
    m_workspace = std::make_unique<Workspace>();
    QVERIFY(m_workspace->lockAds().ok());
    QVERIFY(m_workspace->loadAds().ok());
}

void TestIntake::cleanup()
{
    m_workspace.reset();
    m_dir.reset();
}

void TestIntake::acceptedOrderAddsItsAd()
{
    const Result<Order> accepted = m_workspace->acceptOrder(order(u"Продам ВАЗ-2107"_s));
    QVERIFY2(accepted, qPrintable(accepted.status().message()));
    QCOMPARE(accepted->number, u"2026-000001"_s);
    const QStringList after = kBefore + QStringList{u"3|Продам ВАЗ-2107|Авто|"_s};
    QCOMPARE(list(), after);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(after));
    QCOMPARE(ordersInBook(), QStringList{u"2026-000001|accepted"_s});
    QCOMPARE(m_workspace->history().nextUndo(), EditHistory::Edit::Intake);

    // The same form sent again (its key) is the same order: nothing doubles.
    // (Nor does a clerk or a name left empty stop it.)
    OrderInput again = order(u"Продам ВАЗ-2107"_s);
    again.clerk = QString();
    again.advertiserName = QString();
    again.telephone = u"22-33-44"_s;
    again.clientKey = u"key-1"_s;
    QVERIFY(m_workspace->acceptOrder(again));
    const Result<Order> retried = m_workspace->acceptOrder(again);
    QVERIFY(retried);
    QCOMPARE(retried->number, u"2026-000002"_s);
    QCOMPARE(list().size(), kBefore.size() + 2);
    QCOMPARE(ordersInBook().size(), 2);
}

void TestIntake::undoCancelsRedoRestores()
{
    QVERIFY(m_workspace->addAd({u"1"_s, u"Обычное"_s, u"Авто"_s}).ok());
    QVERIFY(m_workspace->acceptOrder(order(u"Первый заказ"_s)));
    QVERIFY(m_workspace->acceptOrder(order(u"Второй заказ"_s, 2)));
    const QStringList all = list();

    QVERIFY(m_workspace->undo().ok());
    QCOMPARE(ordersInBook(), (QStringList{u"2026-000001|accepted"_s, u"2026-000002|cancelled"_s}));
    QVERIFY(m_workspace->undo().ok());
    QCOMPARE(ordersInBook(), (QStringList{u"2026-000001|cancelled"_s, u"2026-000002|cancelled"_s}));
    QVERIFY(m_workspace->undo().ok()); // the plain addition: the book is not touched
    QCOMPARE(list(), kBefore);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kBefore));

    QVERIFY(m_workspace->redo().ok());
    QVERIFY(m_workspace->redo().ok());
    QCOMPARE(ordersInBook(), (QStringList{u"2026-000001|accepted"_s, u"2026-000002|cancelled"_s}));
    QVERIFY(m_workspace->redo().ok());
    QCOMPARE(ordersInBook(), (QStringList{u"2026-000001|accepted"_s, u"2026-000002|accepted"_s}));
    QCOMPARE(list(), all);

    // A new edit after an undone intake drops it: the order stays cancelled
    // and is never given again.
    QVERIFY(m_workspace->undo().ok());
    QVERIFY(m_workspace->addAd({u"1"_s, u"Другое"_s, u"Авто"_s}).ok());
    QVERIFY(!m_workspace->history().nextRedo());
    const Result<Order> next = m_workspace->acceptOrder(order(u"Третий заказ"_s));
    QVERIFY(next);
    QCOMPARE(next->number, u"2026-000003"_s);
    QVERIFY(m_workspace->undo().ok());
    QCOMPARE(ordersInBook().last(), u"2026-000003|cancelled"_s);
    QCOMPARE(ordersInBook()[1], u"2026-000002|cancelled"_s);
}

void TestIntake::refusedAdRecordsNothing()
{
    const QByteArray file = read(u"x.txt"_s);
    // Refused as an added ad is refused, before the book is even opened.
    for (const QString &text : {u"a|b"_s, u"Latin ✓"_s}) {
        const Result<Order> refused = m_workspace->acceptOrder(order(text));
        QVERIFY2(!refused, qPrintable(text));
        QCOMPARE(list(), kBefore);
        QCOMPARE(read(u"x.txt"_s), file);
    }
    QVERIFY(!QFileInfo::exists(u"Заказы.sqlite"_s));
    // Refused by the book: an order needs a text.
    QVERIFY(!m_workspace->acceptOrder(order(QString())));
    QCOMPARE(list(), kBefore);
    QCOMPARE(read(u"x.txt"_s), file);
    QCOMPARE(ordersInBook(), QStringList());
    QVERIFY(!m_workspace->history().nextUndo());
}

void TestIntake::failedSaveRecordsNothing()
{
    QVERIFY(m_workspace->orderBook());
    const QByteArray file = read(u"x.txt"_s);
    AtomicFile::injectWriteFailureForTests(0, ENOSPC);
    const Result<Order> failed = m_workspace->acceptOrder(order(u"Не сохранится"_s));
    QVERIFY(!failed);
    QCOMPARE(failed.status().message(), u"Disk full"_s);
    QCOMPARE(list(), kBefore);
    QCOMPARE(read(u"x.txt"_s), file);
    QVERIFY(ordersInBook().isEmpty());
    QVERIFY(!m_workspace->history().nextUndo());

    // Trying again records the order once, under the first number.
    const Result<Order> retried = m_workspace->acceptOrder(order(u"Не сохранится"_s));
    QVERIFY(retried);
    QCOMPARE(ordersInBook(), QStringList{u"2026-000001|accepted"_s});
}

void TestIntake::failedSaveOfUndoKeepsTheOrder()
{
    QVERIFY(m_workspace->acceptOrder(order(u"Останется"_s)));
    const QStringList after = list();
    AtomicFile::injectWriteFailureForTests(0, ENOSPC);
    QVERIFY(!m_workspace->undo().ok());
    QCOMPARE(list(), after);
    QCOMPARE(ordersInBook(), QStringList{u"2026-000001|accepted"_s});
    QCOMPARE(m_workspace->history().nextUndo(), EditHistory::Edit::Intake);
    QVERIFY(m_workspace->undo().ok());
    QCOMPARE(ordersInBook(), QStringList{u"2026-000001|cancelled"_s});
}

void TestIntake::renewalsUseTheBook()
{
    // Without a book the texts' telephones are used, and no book is made.
    Workspace::Renewals lists = m_workspace->renewals();
    QVERIFY(lists.notice.isEmpty());
    QVERIFY(!QFileInfo::exists(u"Заказы.sqlite"_s));
    QCOMPARE(lists.lastInsertion.size(), 1);
    QCOMPARE(lists.lastInsertion[0].telephone, u"22-33-44"_s);
    QCOMPARE(lists.lastInsertion[0].contact, Renewal::Contact::AdText);

    QVERIFY(m_workspace->acceptOrder(order(u"Гараж в кооперативе"_s, 1)));
    // A cancelled order names nobody.
    QVERIFY(m_workspace->acceptOrder(order(u"Отменённый"_s, 1)));
    QVERIFY(m_workspace->undo().ok());
    QVERIFY(m_workspace->addAd({u"1"_s, u"Отменённый"_s, u"Авто"_s}).ok());
    lists = m_workspace->renewals();
    QVERIFY2(lists.notice.isEmpty(), qPrintable(lists.notice));
    QCOMPARE(lists.lastInsertion.size(), 3);
    QCOMPARE(lists.lastInsertion[1].text, u"Гараж в кооперативе"_s);
    QCOMPARE(lists.lastInsertion[1].telephone, u"79123456789"_s);
    QCOMPARE(lists.lastInsertion[1].name, u"Иван Петров"_s);
    QCOMPARE(lists.lastInsertion[1].contact, Renewal::Contact::OrderBook);
    QCOMPARE(lists.lastInsertion[2].contact, Renewal::Contact::None);
    QVERIFY(lists.ranOut.isEmpty());
}

QTEST_GUILESS_MAIN(TestIntake)
#include "test_intake.moc"
