// The counter line under the memo: the ad being typed counted and priced as
// the operator types or picks, by the rate card as its file is now.

#include "ui/Unit1.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

#include "TestFiles.h"
#include "WindowTestSupport.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;
using namespace WindowTest;

namespace {

const QStringList kAds = {u"1|Продам гараж|Авто|"_s};
const QString kRubrics = u"Авто\r\nРабота"_s;
// First 25 words 6,75 руб., each further word 0,25; from 3 insertions 10 %
// off; "Работа" free; at most 20 characters.
const QString kCard = u"цена: 0,25\r\nминимум: 6,75 за 25\r\nскидка: от 3 выходов 10 %\r\n"
                      u"рубрика Работа: бесплатно\r\nпредел: 20 знаков\r\n"_s;

QLabel *counterLine()
{
    return namedChild<QLabel>(Form1, "CounterLine");
}

QString rub(const char16_t *amount)
{
    return QString::fromUtf16(amount) + u"\u00A0руб."_s;
}

void type(const QString &text)
{
    mainWindow().Memo1->setPlainText(text);
}

} // namespace

class TestCounterLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { SetUpApplication(*qApp); }
    void init();
    void cleanup() { m_folder.reset(); }

    void clientAreaKeepsItsSize();
    void withoutRateCard();
    void followsTheControls();
    void redOverTheLimit();
    void followsTheFile();
    void announcedOnPause();

private:
    std::unique_ptr<WorkingFolder> m_folder;
};

void TestCounterLine::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
}

// The designed controls keep their places: the window grows by the line.
void TestCounterLine::clientAreaKeepsItsSize()
{
    WorkingFolder::start(kAds, kRubrics);
    QCOMPARE(Form1->centralWidget()->size(), QSize(326, 406));
    QVERIFY(counterLine()->isVisible());
    QVERIFY(Form1->statusBar()->geometry().top() >= Form1->centralWidget()->geometry().bottom());
    // A long line wraps; it never widens the window or moves the client area.
    type(QString(400, u'ж'));
    QCOMPARE(Form1->width(), 326);
    QCOMPARE(Form1->centralWidget()->size(), QSize(326, 406));
}

void TestCounterLine::withoutRateCard()
{
    WorkingFolder::start(kAds, kRubrics);
    QCOMPARE(counterLine()->text(), u"Слов: 0, знаков: 0"_s);
    // The memo's hard lines are joined as the ad will be stored.
    type(u"Продам гараж,\nтел. 2-33-71\n"_s);
    QCOMPARE(counterLine()->text(), u"Слов: 4, знаков: 26"_s);
    QVERIFY(m_folder->messages.isEmpty());
}

// The text, the rubric and the count of insertions in the controls, as they
// change.
void TestCounterLine::followsTheControls()
{
    QVERIFY(writeCp1251(u"Тарифы.txt"_s, kCard));
    WorkingFolder::start(kAds, kRubrics);
    type(u"Продам гараж"_s);
    const QString counted = u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"6,75");
    QCOMPARE(counterLine()->text(), counted);
    mainWindow().RadioButton3->setChecked(true);
    QCOMPARE(counterLine()->text(), counted + u" · 3 выхода "_s + rub(u"18,22"));
    mainWindow().RadioButton4->setChecked(true);
    mainWindow().Edit2->setText(u"5"_s);
    QCOMPARE(counterLine()->text(), counted + u" · 5 выходов "_s + rub(u"30,37"));
    mainWindow().Edit2->setText(u"пять"_s);
    QCOMPARE(counterLine()->text(), counted);
    mainWindow().ComboBox1->setEditText(u"Работа"_s);
    QCOMPARE(counterLine()->text(), u"Слов: 2, знаков: 12 · бесплатно"_s);
    // Selecting an ad shows its text: the line counts it.
    Form1->selectCell(1, AdList::Text);
    QCOMPARE(counterLine()->text(), u"Слов: 2, знаков: 12 · бесплатно"_s);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kAds)); // counting writes nothing
}

void TestCounterLine::redOverTheLimit()
{
    QVERIFY(writeCp1251(u"Тарифы.txt"_s, kCard));
    WorkingFolder::start(kAds, kRubrics);
    const QColor normal = counterLine()->palette().color(QPalette::WindowText);
    type(u"Продам гараж, сарай!"_s); // 20 characters: at the limit
    QCOMPARE(counterLine()->palette().color(QPalette::WindowText), normal);
    type(u"Продам гараж, сарай!!"_s);
    QCOMPARE(counterLine()->text(),
             u"Слов: 3, знаков: 21 — на 1 знак больше предела · 1 выход "_s + rub(u"6,75"));
    QCOMPARE(counterLine()->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    QVERIFY(normal != QColor(192, 0, 0));
    type(u"Продам гараж"_s);
    QCOMPARE(counterLine()->palette().color(QPalette::WindowText), normal);
}

// Edited by hand while the program runs: the next keystroke, or coming back
// to the window, shows the card as the file is; a card it cannot read shows
// no prices and says why in the tooltip.
void TestCounterLine::followsTheFile()
{
    WorkingFolder::start(kAds, kRubrics);
    type(u"Продам гараж"_s);
    QCOMPARE(counterLine()->text(), u"Слов: 2, знаков: 12"_s);

    QVERIFY(writeCp1251(u"Тарифы.txt"_s, u"цена: 1,00\r\n"_s));
    type(u"Продам гараж"_s);
    QCOMPARE(counterLine()->text(), u"Слов: 2, знаков: 12 · 1 выход "_s + rub(u"2,00"));

    QVERIFY(writeCp1251(u"Тарифы.txt"_s, u"цена: 1,00\r\nцена: 2,00\r\n"_s));
    QEvent activated(QEvent::ActivationChange);
    QApplication::sendEvent(Form1, &activated);
    QCOMPARE(counterLine()->text(), u"Слов: 2, знаков: 12 · тарифы с ошибкой, цены не показаны"_s);
    QVERIFY2(counterLine()->toolTip().endsWith(
                 u"Тарифы «Тарифы.txt», строка 2: правило «цена» указано дважды (уже в строке 1)"_s),
             qPrintable(counterLine()->toolTip()));
    QVERIFY(m_folder->messages.isEmpty()); // nothing else is affected
    QCOMPARE(read(u"Тарифы.txt"_s), cp1251(u"цена: 1,00\r\nцена: 2,00\r\n"_s));
}

// Screen readers hear the line when typing pauses, not on every key.
void TestCounterLine::announcedOnPause()
{
    WorkingFolder::start(kAds, kRubrics);
    QCOMPARE(counterLine()->accessibleName(), u"Слов: 0, знаков: 0"_s);
    type(u"Продам"_s);
    type(u"Продам гараж"_s);
    QCOMPARE(counterLine()->accessibleName(), u"Слов: 0, знаков: 0"_s);
    QTRY_COMPARE(counterLine()->accessibleName(), u"Слов: 2, знаков: 12"_s);
}

QTEST_MAIN(TestCounterLine)
#include "test_counterline.moc"
