// "Выпуск" > "Порядок объявлений": two exclusive items that show the order in
// force, store the one chosen in Вермата.ini, and go back when it cannot be
// stored; the preview follows the order.

#include "files/AtomicFile.h"
#include "ui/IssuePreviewWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QListView>
#include <QMenu>

#include "WindowTestSupport.h"

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace TestFiles;
using WindowTest::WorkingFolder;

namespace {

// The third ad begins in lower case. Alphabetical order puts it first, which shows that case is
// ignored; by plain code point the lower-case а would sort after К and П.
const QStringList kAds = {u"2|Продам гараж|Авто|"_s, u"2|Куплю шины|Авто|"_s, u"3|авто в кредит|Авто|"_s};
// The path is relative, so it names the file in the temporary folder that WorkingFolder makes
// current.
const QString kSettings = u"Вермата.ini"_s;

// Which item is checked: "list", "alpha", or what else is wrong.
QString checked()
{
    const bool list = mainWindow().ListOrderItem->isChecked();
    const bool alpha = mainWindow().AlphabeticalOrderItem->isChecked();
    // "both" and "none" are returned as text, so a broken exclusive group shows up in the QCOMPARE
    // failure message.
    if (list == alpha)
        return list ? u"both"_s : u"none"_s;
    return list ? u"list"_s : u"alpha"_s;
}

// The ads the preview shows, in its order.
QStringList previewAds()
{
    mainWindow().PreviewIssueAction->trigger();
    // The preview is found as a child of Form1, and a missing one becomes a marker string that
    // fails the comparison.
    auto *window = Form1->findChild<IssuePreviewWindow *>();
    if (!window)
        return {u"<no preview>"_s};
    QStringList ads;
    const QAbstractItemModel *model = window->Sections->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString row = model->index(r, 0).data().toString();
        // Only rows indented by four spaces are counted as ads, and the other rows in Sections are
        // skipped.
        if (row.startsWith(u"    "_s))
            ads << row.trimmed();
    }
    // Closing it means each call opens the preview afresh through the menu action.
    window->close();
    return ads;
}

// Each ad keeps the number of its place in the list.
const QStringList kListOrder = {u"1. Продам гараж"_s, u"2. Куплю шины"_s, u"3. авто в кредит"_s};
// Alphabetical order moves the ads but keeps their list numbers, so 3 comes first.
const QStringList kAlphabetical = {u"3. авто в кредит"_s, u"2. Куплю шины"_s, u"1. Продам гараж"_s};

} // namespace

class TestAdOrderMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void items();
    void choosingStoresTheOrder();
    void startReadsTheFile_data();
    void startReadsTheFile();
    void failedSaveGoesBack_data();
    void failedSaveGoesBack();
};

// The application is set up once, before all the test functions, which then run in declaration
// order.
void TestAdOrderMenu::initTestCase()
{
    SetUpApplication(*qApp);
}

void TestAdOrderMenu::items()
{
    WorkingFolder folder;
    // isValid is false when the temporary folder could not be made or entered, so the test stops
    // before it writes into the real working folder.
    QVERIFY(folder.isValid());
    WorkingFolder::start(kAds, u"Авто"_s);
    auto *issueMenu = Form1->findChild<QMenu *>(u"IssueMenu"_s);
    auto *orderMenu = Form1->findChild<QMenu *>(u"AdOrderMenu"_s);
    QVERIFY(issueMenu && orderMenu);
    QStringList captions;
    for (const QAction *a : issueMenu->actions())
        captions << a->text();
    // The empty caption is the separator's text.
    QCOMPARE(captions,
             (QStringList{u"Предпросмотр…"_s, u"Порядок объявлений"_s, u"Отменить последний выпуск"_s, u""_s,
                          u"Сохранить в PDF…"_s, u"Страницы выпуска…"_s, u"Сохранить для сайта…"_s}));
    // The second item carries the order submenu.
    QCOMPARE(issueMenu->actions().at(1)->menu(), orderMenu);
    QCOMPARE(orderMenu->actions(),
             (QList<QAction *>{mainWindow().ListOrderItem, mainWindow().AlphabeticalOrderItem}));
    QCOMPARE(mainWindow().ListOrderItem->text(), u"Как в списке"_s);
    QCOMPARE(mainWindow().AlphabeticalOrderItem->text(), u"По алфавиту"_s);
    for (const QAction *item : orderMenu->actions()) {
        QVERIFY(item->isCheckable());
        QVERIFY(item->actionGroup() && item->actionGroup()->isExclusive());
    }
    // No settings file: list order, and no file is made by starting.
    QCOMPARE(checked(), u"list"_s);
    QCOMPARE(WindowTest::workspace().adOrder(), AdOrder::Order::List);
    // Reading the default order must not create a settings file.
    QVERIFY(!QFile::exists(kSettings));
    QVERIFY(folder.messages.isEmpty());
}

void TestAdOrderMenu::choosingStoresTheOrder()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    // A comment line and an unrelated key are already present, to show that storing the order
    // keeps them and adds its own key at the end.
    QVERIFY(write(kSettings, cp1251(u"; мои настройки\r\nсервер = http://x\r\n"_s)));
    WorkingFolder::start(kAds, u"Авто"_s);
    QCOMPARE(previewAds(), kListOrder);

    mainWindow().AlphabeticalOrderItem->trigger();
    QCOMPARE(checked(), u"alpha"_s);
    QCOMPARE(WindowTest::workspace().adOrder(), AdOrder::Order::Alphabetical);
    // The new key is appended with CRLF and in cp1251, like the lines before it.
    QCOMPARE(read(kSettings), cp1251(u"; мои настройки\r\nсервер = http://x\r\nпорядок = алфавит\r\n"_s));
    QCOMPARE(previewAds(), kAlphabetical);

    // Triggering an exclusive item that is already checked does not uncheck it.
    mainWindow().AlphabeticalOrderItem->trigger(); // already chosen: stays
    QCOMPARE(checked(), u"alpha"_s);

    mainWindow().ListOrderItem->trigger();
    QCOMPARE(checked(), u"list"_s);
    QCOMPARE(read(kSettings), cp1251(u"; мои настройки\r\nсервер = http://x\r\nпорядок = список\r\n"_s));
    QCOMPARE(previewAds(), kListOrder);
    // The order lives only in the view and the settings file, so the ads file is never rewritten.
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds)); // the ads file keeps its order
    QVERIFY(folder.messages.isEmpty());
}

void TestAdOrderMenu::startReadsTheFile_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("messages");

    QTest::addRow("алфавит") << u"порядок = алфавит\r\n"_s << u"alpha"_s << QStringList();
    // There are no spaces around '=', so both spellings must be read.
    QTest::addRow("список") << u"порядок=список\r\n"_s << u"list"_s << QStringList();
    // «по алфавиту» is neither allowed value, so it produces one message and list order.
    QTest::addRow("bad value")
        << u"порядок = по алфавиту\r\n"_s << u"list"_s
        << QStringList{
               u"Файл настроек «Вермата.ini», строка 1: у ключа «порядок» значение «по алфавиту», а должно "
               u"быть «список» или «алфавит». Пока используется «список»."_s};
}

// At start the window shows the order the settings file sets; a bad value is
// said once, and list order stands meanwhile.
void TestAdOrderMenu::startReadsTheFile()
{
    QFETCH(QString, settings);
    QFETCH(QString, order);
    QFETCH(QStringList, messages);
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(write(kSettings, cp1251(settings)));
    WorkingFolder::start(kAds, u"Авто"_s);
    QCOMPARE(checked(), order);
    QCOMPARE(folder.messages, messages);
    QCOMPARE(previewAds(), order == u"alpha"_s ? kAlphabetical : kListOrder);
    // Starting only reads the file and leaves even a bad value untouched.
    QCOMPARE(read(kSettings), cp1251(settings));
}

void TestAdOrderMenu::failedSaveGoesBack_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("message");

    QTest::addRow("disk full") << false
                               << u"Порядок объявлений не сохранён в файле настроек «Вермата.ini»: "_s;
    QTest::addRow("write-protected file")
        << true << u"Порядок объявлений не сохранён в файле настроек «Вермата.ini»: File access denied."_s;
}

// A choice that cannot be stored is said in a message box; the check mark,
// the order and the file stay as they were.
void TestAdOrderMenu::failedSaveGoesBack()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, message);
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    const QByteArray before = cp1251(u"порядок = список\r\n"_s);
    QVERIFY(write(kSettings, before));
    WorkingFolder::start(kAds, u"Авто"_s);
    if (readOnly)
        QVERIFY(::chmod(QFile::encodeName(kSettings).constData(), 0444) == 0);
    else
        AtomicFile::injectWriteFailureForTests(0, ENOSPC);
    mainWindow().AlphabeticalOrderItem->trigger();
    // Exactly one message box is expected for the failed choice.
    QCOMPARE(folder.messages.size(), 1);
    QVERIFY2(folder.messages[0].startsWith(message), qPrintable(folder.messages[0]));
    // The check mark, the workspace's order, the file's bytes and the preview all stay as they
    // were before the choice.
    QCOMPARE(checked(), u"list"_s);
    QCOMPARE(WindowTest::workspace().adOrder(), AdOrder::Order::List);
    QCOMPARE(read(kSettings), before);
    QCOMPARE(previewAds(), kListOrder);
}

// QTEST_MAIN creates the application object and runs the private slots of TestAdOrderMenu.
QTEST_MAIN(TestAdOrderMenu)
#include "test_adordermenu.moc"
