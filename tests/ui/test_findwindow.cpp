// "Поиск объявления": finding ads from the window and the keys, and the grid,
// memo and CurrentRow after a find, as a click would leave them.

#include "ui/FindWindow.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "TestFiles.h"
#include "WindowTestSupport.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;
using namespace WindowTest;

namespace {

// 300 ads, most of them alike; the ones a search is after lie far down, so
// that finding them means scrolling.
const QMap<int, QString> kSpecial = {
    {40, u"2|Продам ЁЛКУ искусственную|Разное|"_s},
    {120, u"1|Сдам гараж, тел. 2-34-56-7|Недвижимость|"_s},
    {200, u"3|Продам елку живую|Разное|"_s},
    {260, u"1|Мастер на час|Ремонт квартир|"_s},
};

// Rows 1 to 300 take kSpecial's line where one is set, otherwise a generic ad. Row 41 becomes
// "1|Объявление номер 41|Разное|".
QStringList manyAds()
{
    QStringList ads;
    for (int row = 1; row <= 300; ++row)
        ads << kSpecial.value(row, u"1|Объявление номер "_s + QString::number(row) + u"|Разное|"_s);
    return ads;
}

QModelIndex currentCell()
{
    // The grid's current index, the cell a find moves to.
    return mainWindow().StringGrid1->currentIndex();
}

bool onScreen(const QModelIndex &index)
{
    const AdGridView *view = mainWindow().StringGrid1;
    // True only when the whole cell lies inside the viewport, so a partly shown cell counts as not
    // scrolled to.
    return view->viewport()->rect().contains(view->visualRect(index));
}

void pressInWindow(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // The key goes to the focused widget if there is one, else to the window itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key, modifiers);
}

// The texts NoteLabel shows after a find wraps past an end, or finds nothing.
const QString kWrappedForward = u"Поиск дошёл до конца списка и продолжен с начала."_s;
const QString kWrappedBackward = u"Поиск дошёл до начала списка и продолжен с конца."_s;
const QString kNotFound = u"Объявление не найдено."_s;

} // namespace

class TestFindWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void windowAndKeyboard();
    void findsLikeAClick_data();
    void findsLikeAClick();
    void nextPreviousAndWrap();
    void onlyTheCurrentAdMatches();
    void noMatchSaysSoInTheWindow();
    void keysFromTheMainWindow();

private:
    void openFind();
    void search(const QString &query);

    std::unique_ptr<WorkingFolder> m_folder;
};

void TestFindWindow::initTestCase()
{
    SetUpApplication(*qApp);
}

void TestFindWindow::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    // The rubric list includes "Ремонт квартир", used by row 260.
    WorkingFolder::start(manyAds(), u"Недвижимость\r\nРазное\r\nРемонт квартир"_s);
}

void TestFindWindow::cleanup()
{
    m_folder.reset();
}

// Ctrl+F from the grid.
void TestFindWindow::openFind()
{
    // Form1 is made active and its grid focused first, so Ctrl+F comes from the main window.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    mainWindow().StringGrid1->setFocus();
    QTest::keyClick(mainWindow().StringGrid1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(FindWindow1->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(FindWindow1));
    QTRY_VERIFY(FindWindow1->QueryEdit->hasFocus());
}

// Types the query over the old one and presses Enter.
void TestFindWindow::search(const QString &query)
{
    openFind();
    // The old query must be selected whole on each opening, so typing replaces it.
    QVERIFY(FindWindow1->QueryEdit->selectedText() == FindWindow1->QueryEdit->text());
    FindWindow1->QueryEdit->setText(query);
    // Return presses NextButton, the default button windowAndKeyboard checks.
    QTest::keyClick(FindWindow1->QueryEdit, Qt::Key_Return);
}

void TestFindWindow::windowAndKeyboard()
{
    QVERIFY(!FindWindow1->isVisible());
    openFind();
    QCOMPARE(FindWindow1->windowTitle(), u"Поиск объявления"_s);
    QVERIFY(!FindWindow1->NextButton->isEnabled()); // nothing to look for yet
    QVERIFY(!FindWindow1->PreviousButton->isEnabled());
    FindWindow1->QueryEdit->setText(u"елку"_s);
    // Once there is a query, NextButton becomes the default for Return.
    QVERIFY(FindWindow1->NextButton->isDefault());

    // Tab order, and a name for every control and note.
    const QList<QWidget *> order = {FindWindow1->QueryEdit, FindWindow1->NextButton,
                                    FindWindow1->PreviousButton};
    // Focus must go QueryEdit, NextButton, PreviousButton, and the third Tab must bring it back to
    // QueryEdit. Each control also needs a non-empty accessible name.
    for (QWidget *expected : order) {
        QCOMPARE(QApplication::focusWidget(), expected);
        QVERIFY2(!expected->accessibleName().isEmpty(), qPrintable(expected->objectName()));
        QTest::keyClick(expected, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), order.first());
    QVERIFY(!FindWindow1->NoteLabel->accessibleName().isEmpty());
    QVERIFY(!FindWindow1->CountLabel->accessibleName().isEmpty());
    // The label's buddy lets its mnemonic move focus to the query field.
    QCOMPARE(FindWindow1->QueryLabel->buddy(), FindWindow1->QueryEdit);
    for (QWidget *w :
         {static_cast<QWidget *>(FindWindow1->QueryEdit), static_cast<QWidget *>(FindWindow1->NextButton),
          static_cast<QWidget *>(FindWindow1->PreviousButton), static_cast<QWidget *>(FindWindow1->NoteLabel),
          static_cast<QWidget *>(FindWindow1->CountLabel)})
        QVERIFY2(FindWindow1->rect().contains(w->geometry()), qPrintable(w->objectName()));

    // Alt+Р presses "Найти &ранее".
    QTest::sendKeyEvent(QTest::Click, FindWindow1->windowHandle(), Qt::Key(0x0420), u"Р"_s, Qt::AltModifier);
    // Searching backwards for "елку" lands on row 200 (grid index 199) in the Text column.
    QTRY_COMPARE(currentCell(), Form1->grid().index(199, AdList::Text));

    QTest::keyClick(FindWindow1, Qt::Key_Escape);
    QVERIFY(!FindWindow1->isVisible());
    // Shown again, it keeps the query, selected for typing over.
    openFind();
    // Escape only hides the window, so the query survives and is selected again.
    QCOMPARE(FindWindow1->QueryEdit->text(), u"елку"_s);
    QCOMPARE(FindWindow1->QueryEdit->selectedText(), u"елку"_s);
}

void TestFindWindow::findsLikeAClick_data()
{
    // Row is 1-based; column is an AdList column cast to int.
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");

    // Matching ignores case and treats е and ё alike: row 40 holds "ЁЛКУ".
    QTest::addRow("ё and capitals in the ad") << u"ёлку искусственную"_s << 40 << int(AdList::Text);
    QTest::addRow("е for ё") << u"елку искусственную"_s << 40 << int(AdList::Text);
    QTest::addRow("capitals in the query") << u"ЕЛКУ ЖИВУЮ"_s << 200 << int(AdList::Text);
    // The ad's "2-34-56-7" is found both by the bare digits and by "23-45 67", so separators in
    // the number do not count.
    QTest::addRow("phone digits written together") << u"234567"_s << 120 << int(AdList::Text);
    QTest::addRow("phone written otherwise") << u"23-45 67"_s << 120 << int(AdList::Text);
    // A rubric match makes the Rubric cell current, not the Text cell.
    QTest::addRow("rubric") << u"ремонт"_s << 260 << int(AdList::Rubric);
}

void TestFindWindow::findsLikeAClick()
{
    QFETCH(QString, query);
    QFETCH(int, row);
    QFETCH(int, column);

    // The search starts from row 1, with typed text in the memo that a find must replace, as a
    // click would.
    clickCell(1);
    mainWindow().Memo1->setPlainText(u"набранный текст"_s);
    search(query);

    const QModelIndex found = Form1->grid().index(row - 1, column);
    QCOMPARE(currentCell(), found);
    // Exactly one cell, the found one, is selected.
    QCOMPARE(mainWindow().StringGrid1->selectionModel()->selectedIndexes(), QModelIndexList{found});
    QVERIFY(onScreen(found));
    QCOMPARE(WindowTest::workspace().currentRow(), row);
    QCOMPARE(mainWindow().Memo1->toPlainText(), Form1->grid().cell(row - 1, AdList::Text));
    // No wrap happened, so the note is empty.
    QCOMPARE(FindWindow1->CountLabel->text(), u"Найдено объявлений: 1"_s);
    QCOMPARE(FindWindow1->NoteLabel->text(), QString());
    QVERIFY(FindWindow1->isVisible());
    QVERIFY(m_folder->messages.isEmpty());
}

// "елку" matches rows 40 and 200.
void TestFindWindow::nextPreviousAndWrap()
{
    clickCell(1);
    search(u"елку"_s);
    // From row 1, the first of the two matches is row 40.
    QCOMPARE(WindowTest::workspace().currentRow(), 40);
    QCOMPARE(FindWindow1->CountLabel->text(), u"Найдено объявлений: 2"_s);
    pressInWindow(FindWindow1, Qt::Key_F3);
    QCOMPARE(WindowTest::workspace().currentRow(), 200);
    QCOMPARE(FindWindow1->NoteLabel->text(), QString());

    // Past the last match, F3 wraps to row 40 and the note says so.
    pressInWindow(FindWindow1, Qt::Key_F3);
    QCOMPARE(WindowTest::workspace().currentRow(), 40);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Продам ЁЛКУ искусственную"_s);
    QCOMPARE(FindWindow1->NoteLabel->text(), kWrappedForward);
    QVERIFY(onScreen(currentCell()));

    // Shift+F3 from row 40 passes the start and wraps backwards to row 200.
    pressInWindow(FindWindow1, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(WindowTest::workspace().currentRow(), 200);
    QCOMPARE(FindWindow1->NoteLabel->text(), kWrappedBackward);
    // PreviousButton from row 200 reaches row 40 without wrapping, so the note clears.
    QTest::mouseClick(FindWindow1->PreviousButton, Qt::LeftButton);
    QCOMPARE(WindowTest::workspace().currentRow(), 40);
    QCOMPARE(FindWindow1->NoteLabel->text(), QString());

    // The search starts from wherever the operator has since clicked.
    clickCell(150);
    // From row 150, Next finds row 200, not the match after row 40.
    QTest::mouseClick(FindWindow1->NextButton, Qt::LeftButton);
    QCOMPARE(WindowTest::workspace().currentRow(), 200);

    // Editing the query clears what was said about the last one.
    pressInWindow(FindWindow1, Qt::Key_F3);
    QCOMPARE(FindWindow1->NoteLabel->text(), kWrappedForward);
    // Changing the query clears both labels, the note and the count.
    FindWindow1->QueryEdit->setText(u"елк"_s);
    QCOMPARE(FindWindow1->NoteLabel->text(), QString());
    QCOMPARE(FindWindow1->CountLabel->text(), QString());
}

// The only match is the current ad: the search comes round to it, and the
// memo shows its text again, as a click on the current cell would.
void TestFindWindow::onlyTheCurrentAdMatches()
{
    // From the starting position the only match is row 260.
    search(u"мастер"_s);
    QCOMPARE(WindowTest::workspace().currentRow(), 260);
    mainWindow().Memo1->setPlainText(u"набранный текст"_s);
    // The only match is the current ad, so F3 wraps onto it and the memo gets its text back.
    pressInWindow(FindWindow1, Qt::Key_F3);
    QCOMPARE(WindowTest::workspace().currentRow(), 260);
    QCOMPARE(currentCell(), Form1->grid().index(259, AdList::Text));
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Мастер на час"_s);
    QCOMPARE(FindWindow1->NoteLabel->text(), kWrappedForward);
}

void TestFindWindow::noMatchSaysSoInTheWindow()
{
    clickCell(3, AdList::Rubric);
    mainWindow().Memo1->setPlainText(u"набранный текст"_s);
    search(u"самолёт"_s);
    // No match gives a note in the window, a count of 0, no message and no modal dialog; the
    // clicked cell (grid index 2, Rubric) and the typed memo stay.
    QCOMPARE(FindWindow1->NoteLabel->text(), kNotFound);
    QCOMPARE(FindWindow1->CountLabel->text(), u"Найдено объявлений: 0"_s);
    QVERIFY(m_folder->messages.isEmpty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(currentCell(), Form1->grid().index(2, AdList::Rubric));
    QCOMPARE(WindowTest::workspace().currentRow(), 3);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"набранный текст"_s);
}

// F3 and Shift+F3 work from the main window too; with nothing to look for,
// F3 opens the window.
void TestFindWindow::keysFromTheMainWindow()
{
    mainWindow().StringGrid1->setFocus();
    // With an empty query, F3 on the grid only opens the window.
    QTest::keyClick(mainWindow().StringGrid1, Qt::Key_F3);
    QVERIFY(FindWindow1->isVisible());
    QTRY_VERIFY(FindWindow1->QueryEdit->hasFocus());
    FindWindow1->QueryEdit->setText(u"продам"_s);
    // Hiding keeps the typed query "продам" for F3 from the main window.
    FindWindow1->hide();

    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    clickCell(100);
    // From row 100, the next "продам" match is row 200.
    QTest::keyClick(mainWindow().StringGrid1, Qt::Key_F3);
    QCOMPARE(WindowTest::workspace().currentRow(), 200);
    QVERIFY(FindWindow1->isVisible()); // its notes can be read
    QCOMPARE(FindWindow1->CountLabel->text(), u"Найдено объявлений: 2"_s);
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    // Shift+F3 from row 200 goes back to row 40; pressed again, it wraps to row 200 with the
    // backward note.
    QTest::keyClick(mainWindow().StringGrid1, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(WindowTest::workspace().currentRow(), 40);
    QTest::keyClick(mainWindow().StringGrid1, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(WindowTest::workspace().currentRow(), 200);
    QCOMPARE(FindWindow1->NoteLabel->text(), kWrappedBackward);
}

// QTEST_MAIN creates the application and runs the private slots; moc's output is included for the
// Q_OBJECT class.
QTEST_MAIN(TestFindWindow)
#include "test_findwindow.moc"
