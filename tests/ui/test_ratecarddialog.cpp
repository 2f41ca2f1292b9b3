// "Заказы > Тарифы…": the rate card as a form, read from and written to
// «Тарифы.txt» of the working folder, driven through the real widgets.

#include "pricing/RateCard.h"
#include "pricing/RateCardFile.h"
#include "ui/MessageBox.h"
#include "ui/Unit1.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "TestFiles.h"
#include "WindowTestSupport.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;
using WindowTest::WorkingFolder;

namespace {

// Two ads in the pipe-separated form that the working folder starts with. They sit in two of the
// three rubrics in kRubrics, so "Работа" has no ads.
const QStringList kAds = {u"1|Сдам комнату|Недвижимость|"_s, u"2|Продаю ВАЗ|Авто|"_s};
// Rubric names separated by CR LF, with none after the last. Both rubric rules in kCardText name
// rubrics from this list, so loading the card raises no note about an unknown rubric.
const QString kRubrics = u"Недвижимость\r\nАвто\r\nРабота"_s;

// The card in its text form, with CR LF line ends, passed through cp1251 before it is written.
// showsTheCard expects each rule back in its control: price 0,25, minimum 6,75 for 25, set-off 1
// unit, frame 50 %, discount rows 3 → 10 and 5 → 15, a free row for Работа, a by-character row for
// Авто, a limit of 300 and rounding to the rouble.
const QString kCardText = u"# Первые 25 слов 6,75 руб.\r\n"
                          u"единица: слово\r\n"
                          u"цена: 0,25\r\n"
                          u"минимум: 6,75 за 25\r\n"
                          u"выделение: 1 единица\r\n"
                          u"рамка: 50 %\r\n"
                          u"скидка: от 3 выходов 10 %\r\n"
                          u"скидка: от 5 выходов 15 %\r\n"
                          u"рубрика Работа: бесплатно\r\n"
                          u"рубрика Авто: единица знак, цена 0,05, минимум 5,00 за 100\r\n"
                          u"предел: 300 знаков\r\n"
                          u"округление: рубль\r\n"_s;

// The card's file name as RateCardFile gives it. The tests use it as a path relative to the
// current folder, which is the same folder listing(QDir::currentPath()) watches.
const QString kCardFile = RateCardFile::fileName();

// Shorthand for Money in expected cards: kop(150) is the "1,50" typed into PriceEdit.
Money kop(qint64 kopecks)
{
    return Money::fromKopecks(kopecks);
}

// Finds the dialog by object name on each call rather than keeping a pointer. This works across
// reopenings and returns null when no top-level widget has that name.
QWidget *dialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"RateCardDialog")
            return w;
    }
    return nullptr;
}

// Every lookup below searches the dialog's children, so these helpers are used only after open()
// has made the dialog.
template <typename Control> Control *control(const char *name)
{
    return namedChild<Control>(dialog(), name);
}

// A real mouse click, so the button's own click handling runs as it would for a user.
void click(const char *button)
{
    QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
}

// Changes an item already in the cell; the tests rely on loaded or added rows having items, since
// QTableWidget::item() gives null for a cell without one.
void setCell(const char *table, int row, int column, const QString &text)
{
    auto *t = control<QTableWidget>(table);
    t->item(row, column)->setText(text);
}

QString cell(const char *table, int row, int column)
{
    return control<QTableWidget>(table)->item(row, column)->text();
}

// The rubric-name and unit columns hold combo boxes set as cell widgets, not items. The cast gives
// null for a cell without a combo.
QComboBox *cellCombo(const char *table, int row, int column)
{
    return qobject_cast<QComboBox *>(control<QTableWidget>(table)->cellWidget(row, column));
}

// The file's lines in Windows-1251, each ended by CR LF.
QByteArray fileBytes(const QString &text)
{
    // Each LF becomes CR LF, so the text passed in must have bare LF line ends, as the literal in
    // badCardIsKeptUntilOk does.
    QString lines = text;
    lines.replace(u"\n"_s, u"\r\n"_s);
    return cp1251(lines);
}

} // namespace

// Each test gets a fresh working folder with no card file, opens the dialog through the main
// window's menu, and checks the form, the card file's bytes and the messages it raises.
class TestRateCardDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void sevenMenusFit();
    void opensFromTheMenu();
    void showsTheCard();
    void okWritesTheCard();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void invalidFormIsRefused_data();
    void invalidFormIsRefused();
    void badCardIsKeptUntilOk();
    void writeFailureKeepsTheDialog();
    void samplePrice();

private:
    void open();

    // Rebuilt in init() and dropped in cleanup(). Its messages list collects every message shown
    // during one test, which is what the tests count.
    std::unique_ptr<WorkingFolder> m_folder;
    // Information notes diverted here instead of being shown. In these tests only saving a card
    // with an unknown rubric produces one.
    QStringList m_information;
};

void TestRateCardDialog::initTestCase()
{
    SetUpApplication(*qApp);
}

void TestRateCardDialog::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    m_information.clear();
    // Hooked before the windows start so that no information box can block a test, and so that
    // notes from this test land in the list just cleared.
    MessageBox::captureInformationForTests(&m_information);
    // Started over the two ads and three rubrics only once the folder exists.
    WorkingFolder::start(kAds, kRubrics);
}

void TestRateCardDialog::cleanup()
{
    // Unhooks the pointer set in init(); the next init() clears the list and hooks it again.
    MessageBox::captureInformationForTests(nullptr);
    m_folder.reset();
}

// "Заказы > Тарифы…" from the main window.
void TestRateCardDialog::open()
{
    // The dialog may exist hidden from an earlier opening in the same test. It must not already be
    // showing, so that the trigger below is what shows it.
    QVERIFY(!dialog() || !dialog()->isVisible());
    // trigger() emits the action's signal at once, so the dialog is already visible when the next
    // line checks it.
    mainWindow().RateCardItem->trigger();
    QVERIFY(dialog());
    QVERIFY(dialog()->isVisible());
}

void TestRateCardDialog::sevenMenusFit()
{
    QMenuBar *bar = Form1->menuBar();
    // The fit checks below are measured at this width.
    QCOMPARE(Form1->width(), 326);
    QStringList titles;
    for (const QAction *a : bar->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{u"Файл"_s, u"Правка"_s, u"Рубрики"_s, u"Директории"_s, u"Выпуск"_s,
                                  u"Заказы"_s, u"Справка"_s}));
    const QMenu *orders = namedChild<QMenu>(Form1, "OrdersMenu");
    // "Заказы" is the sixth title, at index 5, and its action must carry the OrdersMenu object.
    QCOMPARE(bar->actions().at(5)->menu(), orders);
    // TakeOrdersItem has no member on mainWindow(), so it is looked up by object name.
    QCOMPARE(orders->actions(),
             (QList<QAction *>{mainWindow().IntakeItem, mainWindow().RateCardItem, mainWindow().IssueCostItem,
                               mainWindow().OrderReportsItem, mainWindow().RenewalItem,
                               namedChild<QAction>(Form1, "TakeOrdersItem")}));
    // Orders wait to be taken only on a desk whose order book is on a server.
    QVERIFY(!namedChild<QAction>(Form1, "TakeOrdersItem")->isVisible());
    QCOMPARE(mainWindow().RateCardItem->text(), u"Тарифы…"_s);
    QCOMPARE(mainWindow().IssueCostItem->text(), u"Стоимость выпусков…"_s);

    // Each title whole inside the bar, none folded away behind "»".
    for (QAction *a : bar->actions()) {
        const QRect title = bar->actionGeometry(a);
        // A title whose rectangle is invalid or sticks out of the bar fails, with the title text
        // as the message.
        QVERIFY2(title.isValid() && bar->rect().contains(title), qPrintable(a->text()));
        // The slot must be at least as wide as the text in the bar's own font, so no title is cut
        // short.
        QVERIFY2(title.width() >= bar->fontMetrics().horizontalAdvance(a->text()), qPrintable(a->text()));
    }
    // The menu bar's overflow button is a QToolButton child; it must stay hidden when all seven
    // titles fit.
    for (const QToolButton *extension : bar->findChildren<QToolButton *>())
        QVERIFY(!extension->isVisible());
}

void TestRateCardDialog::opensFromTheMenu()
{
    // The listing taken here must match at the end, showing that opening with no card creates and
    // changes nothing.
    const auto before = listing(QDir::currentPath());
    open();
    QCOMPARE(dialog()->windowTitle(), u"Тарифы"_s);
    // The whole dialog must fit within 1024 by 728 pixels.
    QVERIFY(dialog()->width() <= 1024 && dialog()->height() <= 768 - 40);
    QVERIFY(m_folder->messages.isEmpty());
    // No card yet: the defaults, and a price still to be given.
    QCOMPARE(control<QComboBox>("UnitCombo")->currentText(), u"слово"_s);
    QCOMPARE(control<QLineEdit>("PriceEdit")->text(), QString());
    QVERIFY(!control<QCheckBox>("MinimumCheck")->isChecked());
    QCOMPARE(control<QTableWidget>("DiscountTable")->rowCount(), 0);
    QCOMPARE(control<QTableWidget>("RubricTable")->rowCount(), 0);
    QCOMPARE(control<QComboBox>("RoundingCombo")->currentIndex(), 0);
    QCOMPARE(control<QLineEdit>("PriceEdit")->accessibleName(), u"Цена единицы"_s);
    // Every control the form names is announced by a name of its own.
    int named = 0;
    for (const QWidget *w : dialog()->findChildren<QWidget *>()) {
        // Widgets without an object name, and Qt's own "qt_" children, are not form controls and
        // are skipped.
        if (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_"))
            continue;
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        ++named;
    }
    // Requiring at least 25 named controls keeps the loop from passing when the search finds few
    // widgets.
    QVERIFY(named >= 25);
    // OK is the default button, so Return in a field accepts the form.
    QVERIFY(control<QPushButton>("OKButton")->isDefault());
    QVERIFY(!control<QPushButton>("CancelButton")->isDefault());
    QCOMPARE(listing(QDir::currentPath()), before);
}

void TestRateCardDialog::showsTheCard()
{
    QVERIFY(write(kCardFile, cp1251(kCardText)));
    open();
    QVERIFY(m_folder->messages.isEmpty());
    QCOMPARE(control<QComboBox>("UnitCombo")->currentText(), u"слово"_s);
    // The line length applies only to the line unit, so it is disabled while the unit is "слово".
    QVERIFY(!control<QSpinBox>("LineLengthSpin")->isEnabled());
    QCOMPARE(control<QLineEdit>("PriceEdit")->text(), u"0,25"_s);
    QVERIFY(control<QCheckBox>("MinimumCheck")->isChecked());
    QCOMPARE(control<QLineEdit>("MinimumSumEdit")->text(), u"6,75"_s);
    QCOMPARE(control<QSpinBox>("MinimumUnitsSpin")->value(), 25);
    // The rule "выделение: 1 единица" comes back as kind "единиц" with value 1.
    QCOMPARE(control<QComboBox>("SetOffKindCombo")->currentText(), u"единиц"_s);
    QCOMPARE(control<QLineEdit>("SetOffValueEdit")->text(), u"1"_s);
    QCOMPARE(control<QComboBox>("FrameKindCombo")->currentText(), u"%"_s);
    QCOMPARE(control<QLineEdit>("FrameValueEdit")->text(), u"50"_s);
    QCOMPARE(control<QTableWidget>("DiscountTable")->rowCount(), 2);
    // Rows keep the file's order: row 1 is the discount from 5 insertions, 15 %.
    QCOMPARE(cell("DiscountTable", 1, 0), u"5"_s);
    QCOMPARE(cell("DiscountTable", 1, 1), u"15"_s);
    QCOMPARE(control<QTableWidget>("RubricTable")->rowCount(), 2);
    QCOMPARE(cellCombo("RubricTable", 0, 0)->currentText(), u"Работа"_s);
    // A free rubric shows as a checked box in column 1. Авто's row carries its unit, price,
    // minimum sum and minimum units in columns 2 to 5.
    QCOMPARE(control<QTableWidget>("RubricTable")->item(0, 1)->checkState(), Qt::Checked);
    QCOMPARE(cellCombo("RubricTable", 1, 0)->currentText(), u"Авто"_s);
    QCOMPARE(cellCombo("RubricTable", 1, 2)->currentText(), u"знак"_s);
    QCOMPARE(cell("RubricTable", 1, 3), u"0,05"_s);
    QCOMPARE(cell("RubricTable", 1, 4), u"5,00"_s);
    QCOMPARE(cell("RubricTable", 1, 5), u"100"_s);
    QVERIFY(control<QCheckBox>("LengthLimitCheck")->isChecked());
    QCOMPARE(control<QSpinBox>("LengthLimitSpin")->value(), 300);
    // Index 1 is rouble rounding; index 0 is the default, written as "копейка" in
    // badCardIsKeptUntilOk.
    QCOMPARE(control<QComboBox>("RoundingCombo")->currentIndex(), 1);
}

void TestRateCardDialog::okWritesTheCard()
{
    open();
    control<QComboBox>("UnitCombo")->setCurrentIndex(3); // строка
    control<QSpinBox>("LineLengthSpin")->setValue(40);
    // Typed key by key so input goes through the field as a user's would.
    QTest::keyClicks(control<QLineEdit>("PriceEdit"), u"1,50"_s);
    control<QCheckBox>("MinimumCheck")->setChecked(true);
    control<QLineEdit>("MinimumSumEdit")->setText(u"10"_s);
    // A minimum of 10 roubles for 5 units becomes Minimum{kop(1000), 5}.
    control<QSpinBox>("MinimumUnitsSpin")->setValue(5);
    control<QComboBox>("FrameKindCombo")->setCurrentIndex(3); // руб.
    // A frame of 20 as a sum (index 3) becomes Surcharge::Sum with kop(2000).
    control<QLineEdit>("FrameValueEdit")->setText(u"20"_s);
    click("AddDiscountButton");
    setCell("DiscountTable", 0, 0, u"3"_s);
    // A threshold of 3 and "12,5" % become Discount{3, 1250}: the percentage is held in
    // hundredths.
    setCell("DiscountTable", 0, 1, u"12,5"_s);
    click("AddRubricButton");
    // A name typed into the new row that is not in the rubric list. With only the price column
    // filled ("2"), the row becomes a RubricTariff that is not free, priced kop(200), with its
    // other parts empty.
    cellCombo("RubricTable", 0, 0)->setEditText(u"Знакомства"_s);
    setCell("RubricTable", 0, 3, u"2"_s);
    control<QComboBox>("RoundingCombo")->setCurrentIndex(1);
    click("OKButton");

    QVERIFY(m_folder->messages.isEmpty());
    QVERIFY(!dialog()->isVisible());
    // Built by hand and compared both as text and with ==, so a field that toText() leaves out
    // still has to match.
    RateCard expected;
    expected.tariff = Tariff{PricingUnit{PricingUnit::Line, 40}, kop(150), Minimum{kop(1000), 5}};
    expected.frame.kind = Surcharge::Sum;
    expected.frame.sum = kop(2000);
    expected.discounts = {Discount{3, 1250}};
    expected.rubrics = {RubricTariff{u"Знакомства"_s, false, {}, kop(200), {}}};
    expected.rounding = Rounding::Rouble;
    // Read back with RateCardFile's own reader, so the written card must parse without error.
    const Result<std::optional<RateCard>> written = RateCardFile::read(kCardFile);
    QVERIFY2(written.ok(), qPrintable(written.status().message()));
    QVERIFY(written.value().has_value());
    QCOMPARE(written.value()->toText(), expected.toText());
    QVERIFY(*written.value() == expected);
    const QByteArray bytes = read(kCardFile);
    // The exact bytes must equal toText()'s lines with CR LF ends, in cp1251.
    QCOMPARE(bytes, fileBytes(expected.toText()));
    QVERIFY(bytes.contains("\r\n"));
    // Every LF in the file belongs to a CR LF pair.
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
    QVERIFY(bytes.contains("\xF6\xE5\xED\xE0: 1,50")); // "цена" in Windows-1251

    // A rubric not in the rubric list prices nothing: said once, after saving.
    QCOMPARE(m_information.size(), 1);
    QVERIFY(m_information.first().contains(u"«Знакомства»"_s));
}

void TestRateCardDialog::cancelWritesNothing_data()
{
    // Three ways of closing with a card in place, and two with none.
    QTest::addColumn<bool>("withCard");
    QTest::addColumn<QString>("how");
    QTest::newRow("Отмена") << true << u"button"_s;
    QTest::newRow("Esc") << true << u"escape"_s;
    QTest::newRow("close box") << true << u"close"_s;
    QTest::newRow("Отмена, no card") << false << u"button"_s;
    QTest::newRow("Esc, no card") << false << u"escape"_s;
}

void TestRateCardDialog::cancelWritesNothing()
{
    QFETCH(bool, withCard);
    QFETCH(QString, how);
    if (withCard)
        QVERIFY(write(kCardFile, cp1251(kCardText)));
    const auto before = listing(QDir::currentPath());
    open();
    // Edits that cancelling must discard: the price, the rounding and a newly added discount row.
    control<QLineEdit>("PriceEdit")->setText(u"3"_s);
    control<QComboBox>("RoundingCombo")->setCurrentIndex(0);
    click("AddDiscountButton");
    if (how == u"button")
        click("CancelButton");
    else if (how == u"escape")
        QTest::keyClick(control<QLineEdit>("PriceEdit"), Qt::Key_Escape);
    else
        dialog()->close();
    QVERIFY(!dialog()->isVisible());
    QVERIFY(m_folder->messages.isEmpty());
    QCOMPARE(listing(QDir::currentPath()), before);
    // Cancelling creates no card where none existed and removes none that did.
    QCOMPARE(QFileInfo::exists(kCardFile), withCard);

    // Shown again, the form shows the file, not what was typed.
    open();
    // Reopening reads the file again: "0,25" with the card, empty without it.
    QCOMPARE(control<QLineEdit>("PriceEdit")->text(), withCard ? u"0,25"_s : QString());
}

void TestRateCardDialog::invalidFormIsRefused_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("secondDiscountFrom");
    QTest::addColumn<QString>("message");
    QTest::newRow("negative price") << u"-1"_s << u"5"_s << u"Цена не может быть отрицательной."_s;
    QTest::newRow("no price") << u""_s << u"5"_s << u"Цена не указана."_s;
    // Setting the second row's threshold to 3 repeats the first row's 3. The other rows keep 5, so
    // each row has exactly one fault.
    QTest::newRow("equal thresholds") << u"0,25"_s << u"3"_s << u"Скидка от 3 выходов указана дважды."_s;
}

void TestRateCardDialog::invalidFormIsRefused()
{
    QFETCH(QString, price);
    QFETCH(QString, secondDiscountFrom);
    QFETCH(QString, message);
    QVERIFY(write(kCardFile, cp1251(kCardText)));
    const auto before = listing(QDir::currentPath());
    open();
    control<QLineEdit>("PriceEdit")->setText(price);
    // Row 1 exists because kCardText loads two discount rows.
    setCell("DiscountTable", 1, 0, secondDiscountFrom);
    click("OKButton");
    // Exactly one message, the one for this row's fault.
    QCOMPARE(m_folder->messages, QStringList{message});
    // The dialog stays open so the form can be corrected, and the file listing stays unchanged.
    QVERIFY(dialog()->isVisible());
    QCOMPARE(listing(QDir::currentPath()), before);
    // No note about rubrics, since nothing was saved.
    QVERIFY(m_information.isEmpty());
}

void TestRateCardDialog::badCardIsKeptUntilOk()
{
    const QByteArray bad = cp1251(u"единица: слово\r\nцена: -0,25\r\n"_s);
    QVERIFY(write(kCardFile, bad));
    open();
    QCOMPARE(m_folder->messages.size(), 1);
    const QString message = m_folder->messages.first();
    // The message names the file, the line and the reason.
    QVERIFY2(message.contains(u"«Тарифы.txt»"_s) && message.contains(u"строка 2"_s) &&
                 message.contains(u"цена не может быть отрицательной"_s),
             qPrintable(message));
    // The form starts from the defaults; the file stays as it is.
    QCOMPARE(control<QLineEdit>("PriceEdit")->text(), QString());
    // A failed read leaves the file as it is, both on opening and after cancelling.
    QCOMPARE(read(kCardFile), bad);
    click("CancelButton");
    QCOMPARE(read(kCardFile), bad);

    m_folder->messages.clear();
    // The file is read on every opening, so the same message comes again.
    open();
    QCOMPARE(m_folder->messages.size(), 1);
    QCOMPARE(read(kCardFile), bad);
    control<QLineEdit>("PriceEdit")->setText(u"0,25"_s);
    click("OKButton");
    // Saving adds no message. The count stays at the one from opening.
    QCOMPARE(m_folder->messages.size(), 1);
    QVERIFY(!dialog()->isVisible());
    // The file is replaced by the form's card: unit, price and the default rounding "копейка".
    QCOMPARE(read(kCardFile), fileBytes(u"единица: слово\nцена: 0,25\nокругление: копейка\n"_s));
}

void TestRateCardDialog::writeFailureKeepsTheDialog()
{
    // A folder where the card should be: neither read nor replaced.
    QVERIFY(QDir().mkdir(kCardFile));
    open();
    // Opening reports the directory standing in the card's place.
    QCOMPARE(m_folder->messages.size(), 1);
    control<QLineEdit>("PriceEdit")->setText(u"0,25"_s);
    click("OKButton");
    // The write's own message, once; the dialog stays for another try.
    QCOMPARE(m_folder->messages.size(), 2);
    // The second message is the write's own error text, with nothing added.
    QCOMPARE(m_folder->messages.last(), u"File access denied."_s);
    QVERIFY(dialog()->isVisible());
    // The failed write leaves the directory where it was.
    QVERIFY(QFileInfo(kCardFile).isDir());
    QVERIFY(m_information.isEmpty());
}

void TestRateCardDialog::samplePrice()
{
    // Price 2 per word (the unit was not given), frame 50 %, and 10 % off from 3 insertions.
    QVERIFY(write(kCardFile, cp1251(u"цена: 2\r\nрамка: 50 %\r\nскидка: от 3 выходов 10 %\r\n"_s)));
    open();
    // Three words and 21 characters, counting the two spaces.
    control<QLineEdit>("SampleTextEdit")->setText(u"Продам гараж недорого"_s);
    control<QComboBox>("SampleRubricCombo")->setEditText(u"Недвижимость"_s);
    control<QSpinBox>("SampleInsertionsSpin")->setValue(3);
    // Set-off is cleared so that it adds nothing to these prices.
    control<QCheckBox>("SampleSetOffCheck")->setChecked(false);
    control<QCheckBox>("SampleFrameCheck")->setChecked(false);
    auto *label = control<QLabel>("SamplePriceLabel");
    // 3 words at 2,00: 6,00 an insertion; three of them 18,00 less 10 %.
    QCOMPARE(label->text(), u"Слов: 3, знаков: 21 · 1 выход 6,00\u00A0руб. · 3 выхода 16,20\u00A0руб."_s);

    // The frame adds half: 9,00 an insertion, 27,00 less 10 % for three.
    control<QCheckBox>("SampleFrameCheck")->setChecked(true);
    QCOMPARE(label->text(), u"Слов: 3, знаков: 21 · 1 выход 9,00\u00A0руб. · 3 выхода 24,30\u00A0руб."_s);
    // Recorded so the colour can be compared once the error state clears.
    const QColor normal = label->palette().color(QPalette::WindowText);

    // A rule changed in the form changes the price at once.
    control<QLineEdit>("PriceEdit")->setText(u"1"_s);
    // At 1 per word: 3,00 plus half for the frame gives 4,50. Three insertions give 13,50, less 10
    // % is 12,15.
    QCOMPARE(label->text(), u"Слов: 3, знаков: 21 · 1 выход 4,50\u00A0руб. · 3 выхода 12,15\u00A0руб."_s);

    // No card in the form: the reason instead, in red.
    control<QLineEdit>("PriceEdit")->setText(u"abc"_s);
    QVERIFY2(label->text().startsWith(u"Цена «abc» непонятна"_s), qPrintable(label->text()));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(normal != QColor(Qt::red));
    control<QLineEdit>("PriceEdit")->setText(u"2"_s);
    // A valid price brings back the colour recorded above.
    QCOMPARE(label->palette().color(QPalette::WindowText), normal);
    // A faulty sample form shows only in the label and raises no message.
    QVERIFY(m_folder->messages.isEmpty());
}

QTEST_MAIN(TestRateCardDialog)
#include "test_ratecarddialog.moc"
