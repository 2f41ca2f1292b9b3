// A shared desk through the workspace, on the private server the tests start:
// a clerk's order waits on the server and leaves the clerk's list alone; the
// layout computer takes the waiting orders into its list as one step of its
// history, which undo puts back to waiting and redo takes again unless
// another list has taken them meanwhile; a failed save leaves them waiting.
// The settings file names the server.

#include "files/AtomicFile.h"
#include "files/SettingsFile.h"
#include "workspace/Workspace.h"

#include <QTemporaryDir>
#include <QTest>

#include "AdLines.h"
#include "TestFiles.h"
#include "orders/ServerTestSupport.h"

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

const QString kDatabase = u"shared_desk"_s;

// A computer of the desk: its own folder and ads file, the server's book.
struct Computer
{
    QTemporaryDir folder;
    Workspace workspace;

    explicit Computer(const QStringList &ads)
    {
        QVERIFY(folder.isValid());
        QVERIFY(write(folder.filePath(u"x.txt"_s), adsFileBytes(ads)));
        QVERIFY(workspace.setAdsPath(folder.filePath(u"x.txt"_s)).ok());
        QVERIFY(workspace.lockAds().ok());
        QVERIFY(workspace.loadAds().ok());
        workspace.setOrderBookLocation(ServerTest::url(kDatabase));
    }
    QStringList list() const { return adLines(workspace.ads().ads()); }
    QByteArray file() const { return read(folder.filePath(u"x.txt"_s)); }
};

OrderInput order(const QString &text)
{
    OrderInput input;
    input.telephone = u"8 912 345 67 89"_s;
    input.clerk = u"Касса 2"_s;
    input.text = text;
    input.rubric = u"Авто"_s;
    input.runs = 2;
    input.price = Money::fromKopecks(5000);
    input.paid = Money::fromKopecks(5000);
    input.at = QDateTime::currentDateTime();
    return input;
}

} // namespace

class TestSharedDesk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void clerkOrdersWaitForTheLayout();
    void failedSaveLeavesThemWaiting();
    void settingsNameTheServer();
};

void TestSharedDesk::initTestCase()
{
    QVERIFY2(!ServerTest::socketFolder().isEmpty(), "the private server is not running");
    QVERIFY(ServerTest::freshDatabase(kDatabase));
}

void TestSharedDesk::clerkOrdersWaitForTheLayout()
{
    Computer clerk({u"1|Своё|Авто|"_s});
    Computer layout({u"3|Старое|Авто|"_s});
    Computer other({});

    const Result<Order> first = clerk.workspace.acceptOrder(order(u"Продам гараж"_s));
    QVERIFY2(first, qPrintable(first.status().message()));
    QVERIFY(clerk.workspace.acceptOrder(order(u"Куплю шины; 'R15'"_s)));
    // The clerk's own list is not the desk's.
    QCOMPARE(clerk.list(), QStringList{u"1|Своё|Авто|"_s});
    QVERIFY(!clerk.workspace.history().nextUndo());

    QCOMPARE(layout.workspace.waitingOrders().value(), 2);
    const Result<int> taken = layout.workspace.takeWaitingOrders();
    QVERIFY2(taken, qPrintable(taken.status().message()));
    QCOMPARE(taken.value(), 2);
    const QStringList after{u"3|Старое|Авто|"_s, u"2|Продам гараж|Авто|"_s, u"2|Куплю шины; 'R15'|Авто|"_s};
    QCOMPARE(layout.list(), after);
    QCOMPARE(layout.file(), adsFileBytes(after));
    QCOMPARE(layout.workspace.waitingOrders().value(), 0);
    QCOMPARE(ServerTest::psql(kDatabase, u"SELECT count(*) FROM orders WHERE taken_at IS NOT NULL"_s),
             u"2"_s);
    QCOMPARE(layout.workspace.history().nextUndo(), EditHistory::Edit::Take);

    // Undo puts them back to waiting, redo takes them again.
    QVERIFY(layout.workspace.undo().ok());
    QCOMPARE(layout.list(), QStringList{u"3|Старое|Авто|"_s});
    QCOMPARE(layout.workspace.waitingOrders().value(), 2);
    QVERIFY(layout.workspace.redo().ok());
    QCOMPARE(layout.list(), after);
    QCOMPARE(layout.workspace.waitingOrders().value(), 0);

    // Taken back again, and meanwhile taken by another list: redo refuses,
    // and neither list has them twice.
    QVERIFY(layout.workspace.undo().ok());
    QCOMPARE(other.workspace.takeWaitingOrders().value(), 2);
    const QByteArray file = layout.file();
    QVERIFY(!layout.workspace.redo().ok());
    QCOMPARE(layout.list(), QStringList{u"3|Старое|Авто|"_s});
    QCOMPARE(layout.file(), file);
    QCOMPARE(other.list(), (QStringList{u"2|Продам гараж|Авто|"_s, u"2|Куплю шины; 'R15'|Авто|"_s}));
}

void TestSharedDesk::failedSaveLeavesThemWaiting()
{
    Computer clerk({});
    Computer layout({u"1|Своё|Авто|"_s});
    QVERIFY(clerk.workspace.acceptOrder(order(u"Сдам дом"_s)));
    QCOMPARE(layout.workspace.waitingOrders().value(), 1);
    const QByteArray file = layout.file();
    AtomicFile::injectWriteFailureForTests(0, ENOSPC);
    const Result<int> failed = layout.workspace.takeWaitingOrders();
    QVERIFY(!failed);
    QCOMPARE(failed.status().message(), u"Disk full"_s);
    QCOMPARE(layout.list(), QStringList{u"1|Своё|Авто|"_s});
    QCOMPARE(layout.file(), file);
    QCOMPARE(layout.workspace.waitingOrders().value(), 1);
    QVERIFY(!layout.workspace.history().nextUndo());
    QCOMPARE(layout.workspace.takeWaitingOrders().value(), 1);
    QCOMPARE(layout.list(), (QStringList{u"1|Своё|Авто|"_s, u"2|Сдам дом|Авто|"_s}));
}

void TestSharedDesk::settingsNameTheServer()
{
    ScratchWorkingFolder folder;
    QVERIFY(folder.isValid());
    Workspace workspace;
    const QString url = ServerTest::url(kDatabase);
    QVERIFY(write(SettingsFile::kFileName, cp1251(u"книга заказов = "_s + url + u"\r\n"_s)));
    QStringList warnings;
    QVERIFY(workspace.loadSettings(&warnings).ok());
    QVERIFY(warnings.isEmpty());
    QCOMPARE(workspace.orderBookLocation(), url);
    QVERIFY(workspace.waitingOrders());

    // What is no server's address is said, and the book beside the ads file stands.
    QVERIFY(write(SettingsFile::kFileName, cp1251(u"книга заказов = Заказы.sqlite\r\n"_s)));
    Workspace other;
    QVERIFY(other.loadSettings(&warnings).ok());
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings[0].contains(u"postgresql://сервер/база"_s));
    QCOMPARE(other.orderBookLocation(), QDir::current().absoluteFilePath(OrderBook::fileName()));

    // The command line's address wins over the file's.
    Workspace given;
    given.setOrderBookLocation(u"postgresql://desk-server/ads"_s);
    QVERIFY(given.loadSettings().ok());
    QCOMPARE(given.orderBookLocation(), u"postgresql://desk-server/ads"_s);
}

QTEST_GUILESS_MAIN(TestSharedDesk)
#include "test_shareddesk.moc"
