// The counter's windows under "Заказы": "Приём…" (an order taken with the
// price by the rate card, the advertiser found by telephone, an earlier
// order repeated, refusals that keep the input, undo from the main window),
// "Отчёты…" and "Продление…".

#include "orders/OrderReports.h"
#include "ui/FileDialog.h"
#include "ui/IntakeWindow.h"
#include "ui/OrderReportsWindow.h"
#include "ui/RenewalWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include "WindowTestSupport.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;
using namespace WindowTest;

namespace {

// Triggers "Приём…" from the main window and finds the window among Form1's children; returns null
// when it is missing or hidden, so each test's QVERIFY(intake) fails at once rather than later on
// a null widget.
IntakeWindow *openIntake()
{
    mainWindow().IntakeItem->trigger();
    auto *intake = Form1->findChild<IntakeWindow *>();
    return intake && intake->isVisible() ? intake : nullptr;
}

// Shorthand for namedChild, so the many control lookups in the tests stay on one line.
template <typename Control> Control *in(QWidget *window, const char *name)
{
    return namedChild<Control>(window, name);
}

// The orders as the sqlite3 tool reads them: "number|state|text|paid" lines.
QStringList ordersInBook()
{
    // Reads the book with the external sqlite3 tool rather than through the program's own code;
    // its default list mode joins the columns with «|». A timeout or nonzero exit yields one
    // marker line, so a comparison fails visibly instead of matching an empty book; empty lines
    // are skipped, so an empty table gives an empty list.
    QProcess sqlite;
    sqlite.start(u"sqlite3"_s,
                 {u"Заказы.sqlite"_s, u"SELECT number, state, text, paid_kopecks FROM orders ORDER BY id"_s});
    if (!sqlite.waitForFinished(30000) || sqlite.exitCode() != 0)
        return {u"<sqlite3 failed>"_s};
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Types an order into the window, as the clerk would.
void typeOrder(IntakeWindow *intake, const QString &telephone, const QString &text, int runs)
{
    // Cleared and then typed key by key, so the window reacts to each keystroke as it would for a
    // clerk; findsTheAdvertiserAndRepeats depends on that reaction to look the advertiser up. The
    // name, text and insertions are set directly.
    auto *telephoneEdit = in<QLineEdit>(intake, "TelephoneEdit");
    telephoneEdit->clear();
    QTest::keyClicks(telephoneEdit, telephone);
    in<QLineEdit>(intake, "NameEdit")->setText(u"Иван"_s);
    in<QPlainTextEdit>(intake, "TextEdit")->setPlainText(text);
    in<QSpinBox>(intake, "RunsSpin")->setValue(runs);
}

} // namespace

// Every slot opens its own WorkingFolder, so no test sees the files or the order book of another.
class TestIntakeWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takesAnOrder();
    void findsTheAdvertiserAndRepeats();
    void refusalKeepsTheInput();
    void reportsAndRenewals();
};

// The price by the card as the ad is typed; "Принять" records the order,
// adds the ad to the grid and empties the form; "Отменить" in the main
// window cancels the order.
void TestIntakeWindow::takesAnOrder()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    // Rate card in Windows-1251: charged per word at 2,00, with 5 roubles for a frame.
    QVERIFY(write(u"Тарифы.txt"_s, cp1251(u"единица: слово\r\nцена: 2,00\r\nрамка: 5 руб.\r\n"_s)));
    WorkingFolder::start({u"1|Продам гараж|Авто|"_s}, u"Авто\r\nДом"_s);
    IntakeWindow *intake = openIntake();
    QVERIFY(intake);
    QCOMPARE(intake->windowTitle(), u"Приём объявления"_s);

    typeOrder(intake, u"+7 912 345-67-89"_s, u"Продам дом\nу реки"_s, 3);
    in<QComboBox>(intake, "RubricBox")->setCurrentText(u"Дом"_s);
    // 4 words at 2,00 for 3 insertions; the frame adds 5,00 to each.
    QCOMPARE(in<QLineEdit>(intake, "PriceEdit")->text(), u"24,00"_s);
    QVERIFY(in<QLineEdit>(intake, "PriceEdit")->isReadOnly());
    in<QCheckBox>(intake, "FrameCheck")->setChecked(true);
    // With the frame each insertion costs 4 × 2,00 + 5,00 = 13,00, and 13,00 × 3 = 39,00.
    QCOMPARE(in<QLineEdit>(intake, "PriceEdit")->text(), u"39,00"_s);
    QCOMPARE(in<QLineEdit>(intake, "PaidEdit")->text(), u"39,00"_s);
    // The paid amount follows the price until it is edited; 20 typed here is stored as 2000
    // kopecks in the book.
    auto *paid = in<QLineEdit>(intake, "PaidEdit");
    paid->clear();
    QTest::keyClicks(paid, u"20"_s);
    in<QComboBox>(intake, "PaymentFormBox")->setCurrentText(u"карта"_s);

    auto *accept = in<QPushButton>(intake, "AcceptButton");
    QVERIFY(accept->isDefault());
    accept->click();
    QVERIFY2(folder.messages.isEmpty(), qPrintable(folder.messages.join(u'\n')));
    QVERIFY(intake->lastOrder());
    const QString number = intake->lastOrder()->number;
    // In a fresh folder the first number is the current year followed by the six-digit sequence
    // 000001.
    QCOMPARE(number, QString::number(QDate::currentDate().year()) + u"-000001"_s);
    // The line break of the typed text becomes a space in the ad, which is appended after the
    // existing one with 3 insertions and the rubric «Дом».
    QCOMPARE(gridAds(), (QStringList{u"1|Продам гараж|Авто|"_s, u"3|Продам дом у реки|Дом|"_s}));
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(gridAds()));
    QCOMPARE(ordersInBook(), QStringList{number + u"|accepted|Продам дом у реки|2000"_s});
    QVERIFY(in<QLabel>(intake, "StatusLabel")->text().contains(number));
    QVERIFY(in<QPlainTextEdit>(intake, "TextEdit")->toPlainText().isEmpty());
    QVERIFY(in<QPushButton>(intake, "ReceiptButton")->isEnabled());

    // The undo item names the step. Undoing removes the ad but keeps the order in the book, marked
    // cancelled, with the paid amount unchanged.
    QCOMPARE(mainWindow().UndoItem->text(), u"Отменить приём заказа"_s);
    mainWindow().UndoItem->trigger();
    QCOMPARE(gridAds(), QStringList{u"1|Продам гараж|Авто|"_s});
    QCOMPARE(ordersInBook(), QStringList{number + u"|cancelled|Продам дом у реки|2000"_s});
}

// A telephone the book knows fills the name and lists the earlier orders;
// "Повторить" copies one into the form.
void TestIntakeWindow::findsTheAdvertiserAndRepeats()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    // No Тарифы.txt is written here, and the price is typed by hand.
    WorkingFolder::start({}, u"Авто\r\nДом"_s);
    IntakeWindow *intake = openIntake();
    QVERIFY(intake);
    typeOrder(intake, u"89123456789"_s, u"Сдам гараж"_s, 2);
    in<QComboBox>(intake, "RubricBox")->setCurrentText(u"Авто"_s);
    in<QCheckBox>(intake, "SetOffCheck")->setChecked(true);
    QTest::keyClicks(in<QLineEdit>(intake, "PriceEdit"), u"150"_s);
    in<QPushButton>(intake, "AcceptButton")->click();
    QVERIFY2(folder.messages.isEmpty(), qPrintable(folder.messages.join(u'\n')));

    // The number is typed in another format than at 578, yet the same advertiser is found; the
    // reports below show it as «+7 912 345-67-89» and «79123456789».
    QTest::keyClicks(in<QLineEdit>(intake, "TelephoneEdit"), u"+7 (912) 345-67-89"_s);
    QCOMPARE(in<QLineEdit>(intake, "NameEdit")->text(), u"Иван"_s);
    auto *earlier = in<QTableWidget>(intake, "EarlierOrders");
    QCOMPARE(earlier->rowCount(), 1);
    QCOMPARE(earlier->item(0, 2)->text(), u"Сдам гараж"_s);
    earlier->selectRow(0);
    // Repeat copies the text, rubric, insertions and the set-off flag of the selected earlier
    // order.
    in<QPushButton>(intake, "RepeatButton")->click();
    QCOMPARE(in<QPlainTextEdit>(intake, "TextEdit")->toPlainText(), u"Сдам гараж"_s);
    QCOMPARE(in<QComboBox>(intake, "RubricBox")->currentText(), u"Авто"_s);
    QCOMPARE(in<QSpinBox>(intake, "RunsSpin")->value(), 2);
    QVERIFY(in<QCheckBox>(intake, "SetOffCheck")->isChecked());

    // Another number empties what the first one found.
    auto *telephone = in<QLineEdit>(intake, "TelephoneEdit");
    // selectAll makes the typing replace the old number rather than append to it.
    telephone->selectAll();
    QTest::keyClicks(telephone, u"22-33-44"_s);
    QVERIFY(in<QLineEdit>(intake, "NameEdit")->text().isEmpty());
    QCOMPARE(earlier->rowCount(), 0);
}

// A refused ad or amount is a message; the input stays, nothing is recorded.
void TestIntakeWindow::refusalKeepsTheInput()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    WorkingFolder::start({u"1|Продам гараж|Авто|"_s}, u"Авто"_s);
    IntakeWindow *intake = openIntake();
    QVERIFY(intake);
    const QByteArray file = read(u"x.txt"_s);
    // «|» separates the fields of a line in the ads file, so such a text is refused with a message
    // that names it.
    typeOrder(intake, u"22-33-44"_s, u"Куплю | продам"_s, 1);
    QTest::keyClicks(in<QLineEdit>(intake, "PriceEdit"), u"10"_s);
    in<QPushButton>(intake, "AcceptButton")->click();
    QCOMPARE(folder.messages.size(), 1);
    QVERIFY(folder.messages[0].contains(u"«|»"_s));

    in<QPlainTextEdit>(intake, "TextEdit")->setPlainText(u"Куплю гараж"_s);
    auto *paid = in<QLineEdit>(intake, "PaidEdit");
    // A paid amount that is not a number is the second refusal; 11 against a price of 10 is the
    // third.
    paid->setText(u"десять"_s);
    in<QPushButton>(intake, "AcceptButton")->click();
    QCOMPARE(folder.messages.size(), 2);
    paid->setText(u"11"_s); // more than the price
    in<QPushButton>(intake, "AcceptButton")->click();
    QCOMPARE(folder.messages.size(), 3);
    QVERIFY(folder.messages[2].contains(u"Оплачено больше цены"_s));

    QCOMPARE(in<QPlainTextEdit>(intake, "TextEdit")->toPlainText(), u"Куплю гараж"_s);
    QCOMPARE(in<QLineEdit>(intake, "TelephoneEdit")->text(), u"22-33-44"_s);
    QCOMPARE(read(u"x.txt"_s), file);
    QCOMPARE(gridAds(), QStringList{u"1|Продам гараж|Авто|"_s});
    // A refusal may leave the book not created at all or created with no orders; either passes.
    QVERIFY(!QFileInfo::exists(u"Заказы.sqlite"_s) || ordersInBook().isEmpty());
    QVERIFY(!intake->lastOrder());
}

// "Отчёты…" shows the day's takings as its CSV holds them; "Продление…" the
// ads on their last insertion with the advertiser from the book.
void TestIntakeWindow::reportsAndRenewals()
{
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    // The existing ad carries a telephone only in its text; the renewal list reports it from
    // there.
    WorkingFolder::start({u"1|Котята, тел. 5-55-55|Авто|"_s}, u"Авто"_s);
    IntakeWindow *intake = openIntake();
    QVERIFY(intake);
    // Two orders from one telephone: 100,50 + 49,50 = 150,00 for the day.
    for (const auto &[text, price] : {std::pair{u"Гараж"_s, u"100,50"_s}, std::pair{u"Шины"_s, u"49,50"_s}}) {
        typeOrder(intake, u"89123456789"_s, text, 1);
        QTest::keyClicks(in<QLineEdit>(intake, "PriceEdit"), price);
        in<QPushButton>(intake, "AcceptButton")->click();
    }
    QVERIFY2(folder.messages.isEmpty(), qPrintable(folder.messages.join(u'\n')));

    mainWindow().OrderReportsItem->trigger();
    auto *reports = Form1->findChild<OrderReportsWindow *>();
    QVERIFY(reports && reports->isVisible());
    auto *table = in<QTableWidget>(reports, "ReportTable");
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 3)->text(), u"150,00"_s);
    QCOMPARE(in<QLabel>(reports, "TotalLabel")->text(), u"Итого — заказов: 2, оплачено: 150,00"_s);
    // The advertiser view groups both orders under one telephone, hence one row.
    in<QComboBox>(reports, "KindBox")->setCurrentIndex(OrderReportsWindow::Advertisers);
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), u"+7 912 345-67-89"_s);
    // The hook captures answer by reference, so reassigning it at 682 sends the renewal save to
    // another file without installing the hook again.
    QString answer = QDir::current().filePath(u"рекламодатели.csv"_s);
    FileDialog::answerForTests([&](const FileDialog &dialog) -> std::optional<FileDialog::Answer> {
        return FileDialog::Answer{answer, dialog.filters().first()};
    });
    in<QPushButton>(reports, "SaveCsvButton")->click();
    QCOMPARE(read(answer), reports->csv());
    // The CSV ends with a total row of 2 orders, 150,00 priced and 150,00 paid, with CRLF line
    // ends.
    QVERIFY(reports->csv().contains("\r\nИтого;;2;150,00;150,00\r\n"));

    mainWindow().RenewalItem->trigger();
    auto *renewal = Form1->findChild<RenewalWindow *>();
    QVERIFY(renewal && renewal->isVisible());
    auto *last = in<QTableWidget>(renewal, "LastInsertionTable");
    // Three ads in the grid: the one started with and the two ordered with a single insertion
    // each. Rows 0 and 1 show the two telephone sources, the ad text and the order book.
    QCOMPARE(last->rowCount(), 3);
    QCOMPARE(last->item(0, 0)->text(), u"5-55-55"_s);
    QCOMPARE(last->item(0, 4)->text(), u"текст объявления"_s);
    QCOMPARE(last->item(1, 0)->text(), u"79123456789"_s);
    QCOMPARE(last->item(1, 1)->text(), u"Иван"_s);
    QCOMPARE(last->item(1, 4)->text(), u"книга заказов"_s);
    answer = QDir::current().filePath(u"продление.csv"_s);
    in<QPushButton>(renewal, "SaveCsvButton")->click();
    // The renewal CSV starts with the UTF-8 byte order mark, then the header, then the ad whose
    // advertiser has no name.
    QVERIFY(read(answer).startsWith("\xEF\xBB\xBFТелефон;Имя;Текст;Рубрика;Откуда телефон\r\n5-55-55;;"));
    // The hook is cleared so that no later dialog is answered by this test's lambda.
    FileDialog::answerForTests(nullptr);
    QVERIFY(folder.messages.isEmpty());
}

// Generates main(), which runs every private slot of TestIntakeWindow in declaration order.
QTEST_MAIN(TestIntakeWindow)
#include "test_intakewindow.moc"
