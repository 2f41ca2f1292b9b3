// "Заказы > Забрать новые (N)" of the layout computer on a shared desk, with
// the private server the tests start: the orders clerks accepted elsewhere
// counted, taken into the grid as one step that "Отменить" puts back to wait,
// and the server out of reach said in the item. Hidden on a desk of one
// computer.

#include "files/SettingsFile.h"
#include "orders/OrderBook.h"

#include <QAction>

#include "WindowTestSupport.h"
#include "orders/ServerTestSupport.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;
using namespace WindowTest;

namespace {

QAction *takeOrdersItem()
{
    return namedChild<QAction>(Form1, "TakeOrdersItem");
}

// A clerk on another computer accepts an order into the server's book.
bool clerkAccepts(const QString &url, const QString &text)
{
    Result<std::unique_ptr<OrderBook>> book = OrderBook::open(url);
    if (!book)
        return false;
    OrderInput input;
    input.telephone = u"8 912 345 67 89"_s;
    input.clerk = u"Касса 2"_s;
    input.text = text;
    input.rubric = u"Авто"_s;
    input.runs = 2;
    input.at = QDateTime::currentDateTime();
    return book.value()->accept(input).ok();
}

} // namespace

class TestTakeOrders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takesWaitingOrders();
    void serverOutOfReach();
};

void TestTakeOrders::takesWaitingOrders()
{
    QVERIFY2(!ServerTest::socketFolder().isEmpty(), "the private server is not running");
    QVERIFY(ServerTest::freshDatabase(u"take_orders"_s));
    const QString url = ServerTest::url(u"take_orders"_s);
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QStringList news;
    MessageBox::captureInformationForTests(&news);

    // One computer: no item.
    WorkingFolder::start({u"1|Своё|Авто|"_s}, u"Авто"_s);
    Form1->refreshWaitingOrders();
    QVERIFY(!takeOrdersItem()->isVisible());

    QVERIFY(write(SettingsFile::kFileName, cp1251(u"книга заказов = "_s + url + u"\r\n"_s)));
    WorkingFolder::start({u"1|Своё|Авто|"_s}, u"Авто"_s);
    QVERIFY(clerkAccepts(url, u"Продам гараж"_s));
    QVERIFY(clerkAccepts(url, u"Куплю шины"_s));
    Form1->refreshWaitingOrders();
    QVERIFY(takeOrdersItem()->isVisible());
    QCOMPARE(takeOrdersItem()->text(), u"Забрать новые (2)"_s);
    QVERIFY(takeOrdersItem()->isEnabled());

    takeOrdersItem()->trigger();
    QVERIFY2(folder.messages.isEmpty(), qPrintable(folder.messages.join(u'\n')));
    QCOMPARE(news, QStringList{u"Забрано заказов: 2."_s});
    const QStringList after{u"1|Своё|Авто|"_s, u"2|Продам гараж|Авто|"_s, u"2|Куплю шины|Авто|"_s};
    QCOMPARE(gridAds(), after);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(after));
    QCOMPARE(takeOrdersItem()->text(), u"Забрать новые (0)"_s);
    QVERIFY(!takeOrdersItem()->isEnabled());

    QCOMPARE(mainWindow().UndoItem->text(), u"Отменить новые заказы"_s);
    mainWindow().UndoItem->trigger();
    QCOMPARE(gridAds(), QStringList{u"1|Своё|Авто|"_s});
    Form1->refreshWaitingOrders();
    QCOMPARE(takeOrdersItem()->text(), u"Забрать новые (2)"_s);
    MessageBox::captureInformationForTests(nullptr);
}

void TestTakeOrders::serverOutOfReach()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(write(SettingsFile::kFileName,
                  cp1251(u"книга заказов = postgresql:///nowhere?host=/nonexistent-socket-folder\r\n"_s)));
    WorkingFolder::start({u"1|Своё|Авто|"_s}, u"Авто"_s);
    Form1->refreshWaitingOrders();
    QVERIFY(takeOrdersItem()->isVisible());
    QCOMPARE(takeOrdersItem()->text(), u"Забрать новые (сервер недоступен)"_s);
    QVERIFY(!takeOrdersItem()->isEnabled());
    QVERIFY(takeOrdersItem()->toolTip().contains(u"nowhere"_s));
    QVERIFY(folder.messages.isEmpty());
    QCOMPARE(gridAds(), QStringList{u"1|Своё|Авто|"_s});
}

QTEST_MAIN(TestTakeOrders)
#include "test_takeorders.moc"
