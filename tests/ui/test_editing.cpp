// Adding, changing and deleting ads, and the two confirmations, driven through
// the real widgets.

#include "data/AdGridModel.h"
#include "files/Cp1251.h"
#include "ui/AdGridView.h"
#include "ui/MessageBox.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "WindowTestSupport.h"
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Drives the main window's add, change and delete commands through real widgets and checks the
// result in three places at once: the grid model, the bytes of x.txt, and the messages the program
// would have shown. Each test runs in a fresh temporary working folder holding a Windows-1251
// rubric file and an ads file, and startWith restarts the windows on it. The helpers below select
// a grid cell as a mouse click would and fill the memo, radio buttons, Edit2 and ComboBox1 from
// which an ad is composed. An ad's file line is its count, text and rubric, each followed by '|';
// kA to kC are in that form so they compare directly with gridAds.
const QString kA = u"1|Сдам комнату|Недвижимость|"_s;
const QString kB = u"2|Продам велосипед|Разное|"_s;
const QString kC = u"3|Ищу работу|Работа|"_s;
const QStringList kThreeAds = {kA, kB, kC};

// The exact text okWithNoAdDesignated expects when OK is pressed while CurrentRow points at no ad.
const QString kNoAdSelected = u"Не выбрано объявление: выделите строку в таблице."_s;

// The grid's ads in the file's line form.
QStringList gridAds()
{
    // Built from the model's cells rather than from x.txt, so a test can compare it with the file
    // bytes separately and catch a grid and a file that disagree.
    QStringList ads;
    const AdGridModel &grid = Form1->grid();
    for (int ad = 0; ad < grid.adCount(); ++ad) {
        // grid.cell takes a 0-based ad index; the '|' after the rubric makes the line end the way
        // kA to kC end.
        ads << grid.cell(ad, AdList::Runs) + u'|' + grid.cell(ad, AdList::Text) + u'|' +
                   grid.cell(ad, AdList::Rubric) + u'|';
    }
    return ads;
}

void click(QWidget *button)
{
    // With no position given, QTest clicks the centre of the widget.
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks a cell of the grid; row 1 is the first ad.
void selectCell(int row, int column = AdList::Text)
{
    // The row is 1-based as CurrentRow is, so the model row is row - 1; for example, selectCell(2)
    // clicks model row 1, the ad kB.
    AdGridView *view = mainWindow().StringGrid1;
    const QModelIndex index = Form1->grid().index(row - 1, column);
    // Scrolling first keeps visualRect inside the viewport, so the click lands on the cell even in
    // a long list.
    view->scrollTo(index);
    // The click goes to the viewport so the view's own mouse handling changes the selection, and
    // CurrentRow and the memo follow it as they would for an operator.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

QRadioButton *radioButton(int number)
{
    // Only 1 to 4 map to a button; 0 or any other number gives nullptr.
    switch (number) {
    case 1:
        return mainWindow().RadioButton1;
    case 2:
        return mainWindow().RadioButton2;
    case 3:
        return mainWindow().RadioButton3;
    case 4:
        return mainWindow().RadioButton4;
    }
    // fillInputs treats nullptr as "check nothing", but it does not uncheck a button checked
    // earlier.
    return nullptr;
}

// Sets the input controls an ad is composed from; radio 0 checks nothing.
void fillInputs(const QString &memo, int radio, const QString &edit2, const QString &rubric)
{
    mainWindow().Memo1->setPlainText(memo);
    // The button is clicked rather than setChecked, so whatever reacts to a user's click also
    // runs.
    if (QRadioButton *button = radioButton(radio))
        click(button);
    mainWindow().Edit2->setText(edit2);
    const int item = mainWindow().ComboBox1->findText(rubric);
    // An empty rubric never selects a list item, even an empty one, so the edit text is sure to
    // end up empty; a name that is not in the list is typed instead.
    if (item >= 0 && !rubric.isEmpty())
        mainWindow().ComboBox1->setCurrentIndex(item);
    else
        mainWindow().ComboBox1->setEditText(rubric);
}

// A text well beyond the memo's width, without a line break.
QString longText()
{
    // Twelve sentences of about forty characters each, so the memo has to wrap it.
    QString text;
    for (int i = 1; i <= 12; ++i)
        text += u"Продаётся дом с садом и баней номер "_s + QString::number(i) + u". "_s;
    // Each piece ends with ". ", so trimming drops only the final space and the text ends with
    // "номер 12.".
    return text.trimmed();
}

int displayLines(const QPlainTextEdit *memo)
{
    // A wrapped paragraph is one block with several layout lines, so a count above 1 shows that
    // wrapping happened without any line break in the text.
    int lines = 0;
    for (QTextBlock block = memo->document()->firstBlock(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

} // namespace

class TestEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dialogs_data();
    void dialogs();
    void pictures();

    void compose_data();
    void compose();
    void wrappedTextIsStoredAsTyped();
    void addTwice();
    void addAfterDeletingTheOnlyAd();

    void change_data();
    void change();
    void changeWithoutTouchingTheMemoKeepsTheText();

    void remove_data();
    void remove();
    void deleteTwiceInTheMiddle();

    void okWithNoAdDesignated_data();
    void okWithNoAdDesignated();
    void bothDialogsFollowTheSelection();
    void failedSave_data();
    void failedSave();
    void refusedCharacters_data();
    void refusedCharacters();

private:
    void startWith(const QStringList &adLines);

    // Owns the working folder; resetting it deletes the folder with everything the test wrote.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The folder that was current before init, restored in cleanup.
    QString m_previousDir;
    // Receives the text of each message box instead of showing it, so tests can assert on messages
    // without blocking.
    QStringList m_messages;
};

void TestEditing::initTestCase()
{
    SetUpApplication(*qApp);
}

void TestEditing::init()
{
    // The program's files are opened by relative name, so the test's folder must be current before
    // the windows start.
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // These three rubrics are the ones used by kA, kB and kC, so findText finds them in
    // fillInputs.
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(u"Недвижимость\r\nРазное\r\nРабота"_s)));
    m_messages.clear();
    // Capture is switched on before startWith, so even a message raised at startup would reach
    // m_messages.
    MessageBox::captureForTests(&m_messages);
    startWith(kThreeAds);
}

void TestEditing::cleanup()
{
    // The windows are destroyed before the folder is left and removed, while the files they may
    // touch still exist.
    DestroyWindows();
    MessageBox::captureForTests(nullptr);
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

// Starts the program afresh on an ads file holding adLines.
void TestEditing::startWith(const QStringList &adLines)
{
    // Tests such as change call this again on other ads, so the windows from init are destroyed
    // first.
    DestroyWindows();
    QVERIFY(write(u"x.txt"_s, adsFileBytes(adLines)));
    WindowTest::startWindows();
    Form1->show();
    // Waiting for exposure makes sure later mouse clicks reach a mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // Checks that the load read every line back before any edit is made.
    QCOMPARE(gridAds(), adLines);
}

void TestEditing::dialogs_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QRect>("okGeometry");
    QTest::addColumn<QRect>("cancelGeometry");

    // The change dialog is Form5, opened by Button2; the delete dialog is OKBottomDlg, opened by
    // BitBtn1.
    QTest::addRow("change") << u"change"_s << u"Изменение записи"_s << QSize(377, 112)
                            << u"Вы правда хотите изменить эту запись?"_s << QRect(112, 78, 75, 25)
                            << QRect(240, 76, 75, 25);
    QTest::addRow("delete") << u"delete"_s << u"Удаление записи"_s << QSize(313, 128)
                            << u"Вы действительно хотите удалить эту запись?"_s << QRect(31, 92, 75, 25)
                            << QRect(191, 92, 75, 25);
}

void TestEditing::dialogs()
{
    QFETCH(QString, which);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QString, question);
    QFETCH(QRect, okGeometry);
    QFETCH(QRect, cancelGeometry);

    const bool change = which == u"change"_s;
    QDialog *dialog = change ? static_cast<QDialog *>(Form5) : static_cast<QDialog *>(OKBottomDlg);
    QPushButton *mainButton = change ? mainWindow().Button2 : mainWindow().BitBtn1;
    QPushButton *ok = change ? Form5->Button1 : OKBottomDlg->OKBtn;
    QPushButton *cancel = change ? Form5->Button2 : OKBottomDlg->CancelBtn;
    QLabel *label = change ? Form5->Label1 : OKBottomDlg->Label1;

    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->size(), size);
    QCOMPARE(label->text(), question);
    // A label narrower than its size hint would cut off the question.
    QVERIFY(label->width() >= label->sizeHint().width());
    QVERIFY(dialog->rect().contains(label->geometry()));
    QCOMPARE(ok->text(), u"OK"_s);
    QCOMPARE(ok->geometry(), okGeometry);
    QVERIFY(ok->isDefault());
    QCOMPARE(cancel->text(), u"Cancel"_s);
    QCOMPARE(cancel->geometry(), cancelGeometry);

    // Ad 2 is kB, and the memo gets a new text, so a change that goes through would be visible.
    selectCell(2);
    fillInputs(u"Продам велосипед, недорого"_s, 0, QString(), u"Разное"_s);
    const QByteArray before = read(u"x.txt"_s);

    // Every way out that is not "OK" hides the dialog and changes nothing.
    click(mainButton);
    QVERIFY(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());

    click(mainButton);
    QVERIFY(dialog->close());
    QVERIFY(!dialog->isVisible());

    click(mainButton);
    click(cancel);
    QVERIFY(!dialog->isVisible());

    click(mainButton);
    // The dialog has to be active before a key event is sent, or the Return would go to another
    // window.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    cancel->setFocus();
    // With Cancel focused, Return presses Cancel and not the default OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());

    QCOMPARE(gridAds(), kThreeAds);
    QCOMPARE(read(u"x.txt"_s), before);

    // Enter presses "OK".
    click(mainButton);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    ok->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    // The change keeps count 2 because no radio button was checked, and it takes the memo's text;
    // the delete removes kB.
    const QStringList expected =
        change ? QStringList{kA, u"2|Продам велосипед, недорого|Разное|"_s, kC} : QStringList{kA, kC};
    QCOMPARE(gridAds(), expected);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(expected));
    QVERIFY(m_messages.isEmpty());
}

void TestEditing::pictures()
{
    // The pixmap is 39 by 39 inside a 41 by 41 label, so the image is checked at its own size, not
    // the widget's.
    const QImage warning = OKBottomDlg->Image1->pixmap().toImage();
    QCOMPARE(warning.size(), QSize(39, 39));
    QCOMPARE(OKBottomDlg->Image1->geometry(), QRect(16, 16, 41, 41));
    QCOMPARE(OKBottomDlg->Bevel1->geometry(), QRect(8, 8, 297, 65));
    QCOMPARE(warning.pixelColor(4, 29), QColor(Qt::red));     // the circle
    QCOMPARE(warning.pixelColor(9, 27), QColor(Qt::white));   // its exclamation mark
    QCOMPARE(warning.pixelColor(20, 6), QColor(Qt::white));   // the document
    QCOMPARE(warning.pixelColor(25, 30), QColor(Qt::yellow)); // the folder

    QCOMPARE(Form5->Shape1->geometry(), QRect(16, 16, 73, 49));
    QCOMPARE(Form5->Bevel1->geometry(), QRect(88, 8, 249, 65));
    // A red centre and transparent corners show an ellipse drawn on a transparent background, not
    // a filled rectangle.
    const QImage circle = Form5->Shape1->pixmap().toImage();
    QCOMPARE(circle.size(), QSize(73, 49));
    QCOMPARE(circle.pixelColor(36, 24), QColor(Qt::red));
    QCOMPARE(circle.pixelColor(2, 2).alpha(), 0);
    QCOMPARE(circle.pixelColor(70, 46).alpha(), 0);
}

void TestEditing::compose_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("radio");
    QTest::addColumn<QString>("edit2");
    QTest::addColumn<QString>("rubric");
    QTest::addColumn<QString>("storedLine");

    // Each memo line break becomes one space: "Сдам гараж\nу парка" is stored as "Сдам гараж у
    // парка".
    QTest::addRow("two lines") << u"Сдам гараж\nу парка"_s << 1 << QString() << u"Недвижимость"_s
                               << u"1|Сдам гараж у парка|Недвижимость|"_s;
    // Spaces are kept: " abc " + " " + " de" gives three spaces between abc and de.
    QTest::addRow("lines kept untrimmed")
        << u" abc \n de"_s << 1 << QString() << u"Разное"_s << u"1| abc   de|Разное|"_s;
    // A break at the very end adds no trailing space, and a memo holding only "\n" stores an empty
    // text.
    QTest::addRow("line break at the end")
        << u"Сдам гараж\n"_s << 2 << QString() << u"Недвижимость"_s << u"2|Сдам гараж|Недвижимость|"_s;
    // An empty line between two lines still gives one space per break, so "abc  de" has two.
    QTest::addRow("empty line between")
        << u"abc\n\nde"_s << 2 << QString() << u"Разное"_s << u"2|abc  de|Разное|"_s;
    QTest::addRow("empty memo") << QString() << 3 << QString() << u"Разное"_s << u"3||Разное|"_s;
    QTest::addRow("only a line break") << u"\n"_s << 3 << QString() << u"Разное"_s << u"3||Разное|"_s;
    QTest::addRow("other with a count") << u"Куплю"_s << 4 << u"12"_s << u"Разное"_s << u"12|Куплю|Разное|"_s;
    // With "Другое:" checked, Edit2 is stored as typed, even when it is not a number or is empty.
    QTest::addRow("other, not a number")
        << u"Куплю"_s << 4 << u"много"_s << u"Разное"_s << u"много|Куплю|Разное|"_s;
    QTest::addRow("other with empty field")
        << u"Куплю"_s << 4 << QString() << u"Разное"_s << u"|Куплю|Разное|"_s;
    // Edit2 counts only with radio 4: here "7|" is ignored and is not refused as a separator.
    QTest::addRow("field ignored unless other")
        << u"Куплю"_s << 2 << u"7|"_s << u"Разное"_s << u"2|Куплю|Разное|"_s;
    QTest::addRow("none checked") << u"Куплю"_s << 0 << u"7"_s << u"Разное"_s << u"|Куплю|Разное|"_s;
    QTest::addRow("typed rubric") << u"Куплю"_s << 1 << QString() << u"Не из списка"_s
                                  << u"1|Куплю|Не из списка|"_s;
    QTest::addRow("empty rubric") << u"Куплю"_s << 1 << QString() << QString() << u"1|Куплю||"_s;
}

void TestEditing::compose()
{
    QFETCH(QString, memo);
    QFETCH(int, radio);
    QFETCH(QString, edit2);
    QFETCH(QString, rubric);
    QFETCH(QString, storedLine);

    // A cell is selected first so the test can check that adding leaves the selection alone.
    selectCell(2);
    fillInputs(memo, radio, edit2, rubric);
    click(mainWindow().Button1);

    const QStringList expected = kThreeAds + QStringList{storedLine};
    QCOMPARE(gridAds(), expected);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(expected));
    // Index 3 is the fourth ad, the one just appended, so Edit3 shows the new ad's text.
    QCOMPARE(mainWindow().Edit3->text(), Form1->grid().cell(3, AdList::Text));
    QVERIFY(m_messages.isEmpty());

    // Adding leaves the inputs, the selection and CurrentRow alone.
    QCOMPARE(mainWindow().Memo1->toPlainText(), memo);
    QCOMPARE(mainWindow().Edit2->text(), edit2);
    QCOMPARE(mainWindow().ComboBox1->currentText(), rubric);
    // The view's row is 0-based and CurrentRow is 1-based; both still point at kB.
    QCOMPARE(mainWindow().StringGrid1->currentIndex().row(), 1);
    QCOMPARE(WindowTest::workspace().currentRow(), 2);
}

void TestEditing::wrappedTextIsStoredAsTyped()
{
    const QString text = longText();
    fillInputs(text, 1, QString(), u"Недвижимость"_s);
    // Waits until the layout has actually wrapped the text before adding.
    QTRY_VERIFY(displayLines(mainWindow().Memo1) > 1);

    click(mainWindow().Button1);
    QCOMPARE(Form1->grid().cell(3, AdList::Text), text);
    // The stored text equals the typed one, so wrapping added no breaks to the file line.
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kThreeAds + QStringList{u"1|"_s + text + u"|Недвижимость|"_s}));
}

void TestEditing::addTwice()
{
    selectCell(1);
    fillInputs(u"Отдам котят"_s, 1, QString(), u"Разное"_s);
    click(mainWindow().Button1);
    // A second click with unchanged inputs appends a duplicate; adding never checks for an
    // existing ad.
    click(mainWindow().Button1);

    const QString added = u"1|Отдам котят|Разное|"_s;
    const QStringList expected = kThreeAds + QStringList{added, added};
    QCOMPARE(gridAds(), expected);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(expected));
    QCOMPARE(WindowTest::workspace().currentRow(), 1);
    QCOMPARE(mainWindow().StringGrid1->currentIndex().row(), 0);
}

void TestEditing::addAfterDeletingTheOnlyAd()
{
    startWith({kA});
    selectCell(1);
    click(mainWindow().BitBtn1);
    click(OKBottomDlg->OKBtn);
    QCOMPARE(gridAds(), QStringList());
    // Deleting the only ad leaves x.txt with zero bytes.
    QCOMPARE(read(u"x.txt"_s), QByteArray());

    fillInputs(u"Сдам дачу"_s, 2, QString(), u"Недвижимость"_s);
    click(mainWindow().Button1);
    QCOMPARE(gridAds(), QStringList{u"2|Сдам дачу|Недвижимость|"_s});
    // CurrentRow stays at 1 through the delete and the add, and now points at the new ad.
    QCOMPARE(WindowTest::workspace().currentRow(), 1);

    // CurrentRow, still 1, designates the new ad.
    fillInputs(u"Сдам дачу на лето"_s, 3, QString(), u"Недвижимость"_s);
    click(mainWindow().Button2);
    click(Form5->Button1);
    QCOMPARE(gridAds(), QStringList{u"3|Сдам дачу на лето|Недвижимость|"_s});
    QVERIFY(m_messages.isEmpty());
}

void TestEditing::change_data()
{
    QTest::addColumn<QStringList>("ads");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("radio");
    QTest::addColumn<QString>("edit2");
    QTest::addColumn<QStringList>("expected");

    // The count comes from the checked button: 3 gives "3", 1 gives "1".
    const QString changed = u"Новый текст|Работа|"_s;
    QTest::addRow("in the middle") << kThreeAds << 2 << 3 << QString()
                                   << QStringList{kA, u"3|"_s + changed, kC};
    QTest::addRow("the first") << kThreeAds << 1 << 3 << QString() << QStringList{u"3|"_s + changed, kB, kC};
    QTest::addRow("at the end") << kThreeAds << 3 << 1 << QString() << QStringList{kA, kB, u"1|"_s + changed};
    QTest::addRow("the only ad") << QStringList{kB} << 1 << 1 << QString() << QStringList{u"1|"_s + changed};
    // With no button checked, the ad keeps its count (2) and Edit2's "9" is ignored.
    QTest::addRow("none checked keeps the count")
        << kThreeAds << 2 << 0 << u"9"_s << QStringList{kA, u"2|"_s + changed, kC};
    // "Другое:" with an empty Edit2 stores an empty count.
    QTest::addRow("other with empty field clears the count")
        << kThreeAds << 2 << 4 << QString() << QStringList{kA, u"|"_s + changed, kC};
}

void TestEditing::change()
{
    QFETCH(QStringList, ads);
    QFETCH(int, row);
    QFETCH(int, radio);
    QFETCH(QString, edit2);
    QFETCH(QStringList, expected);

    startWith(ads);
    selectCell(row);
    QCOMPARE(WindowTest::workspace().currentRow(), row);
    click(mainWindow().Button2);
    QVERIFY(Form5->isVisible());

    // The inputs as they are when "OK" is pressed count, not when the dialog opened.
    fillInputs(u"Новый текст"_s, radio, edit2, u"Работа"_s);
    click(Form5->Button1);

    QVERIFY(!Form5->isVisible());
    QCOMPARE(gridAds(), expected);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(expected));
    // A change does not move CurrentRow or the selection.
    QCOMPARE(WindowTest::workspace().currentRow(), row);
    QCOMPARE(mainWindow().StringGrid1->currentIndex().row(), row - 1);
    QVERIFY(m_messages.isEmpty());
}

void TestEditing::changeWithoutTouchingTheMemoKeepsTheText()
{
    const QStringList ads = {kA, u"2|"_s + longText() + u"|Разное|"_s, kC};
    startWith(ads);
    // The count and rubric are set to match the stored ad, so only the text could differ after the
    // change.
    click(mainWindow().RadioButton2);
    mainWindow().ComboBox1->setCurrentIndex(mainWindow().ComboBox1->findText(u"Разное"_s));
    selectCell(2);
    QTRY_VERIFY(displayLines(mainWindow().Memo1) > 1);

    click(mainWindow().Button2);
    click(Form5->Button1);

    // The unchanged line shows that text put into the memo by selecting an ad, and wrapped there,
    // is saved back as it was stored.
    QCOMPARE(gridAds(), ads);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(ads));
}

void TestEditing::remove_data()
{
    QTest::addColumn<QStringList>("ads");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QString>("memo");

    // Only removing the selected last row moves the selection, and with it
    // CurrentRow and the memo.
    QTest::addRow("in the middle") << kThreeAds << 2 << QStringList{kA, kC} << 2 << u"Продам велосипед"_s;
    QTest::addRow("the first") << kThreeAds << 1 << QStringList{kB, kC} << 1 << u"Сдам комнату"_s;
    QTest::addRow("at the end, selected")
        << kThreeAds << 3 << QStringList{kA, kB} << 2 << u"Продам велосипед"_s;
    // The list becomes empty: CurrentRow stays 1 and the memo keeps the deleted ad's text.
    QTest::addRow("the only ad") << QStringList{kC} << 1 << QStringList() << 1 << u"Ищу работу"_s;
}

void TestEditing::remove()
{
    QFETCH(QStringList, ads);
    QFETCH(int, row);
    QFETCH(QStringList, expected);
    QFETCH(int, currentRow);
    QFETCH(QString, memo);

    startWith(ads);
    // The Rubric column is selected so the test can check that the cell keeps its column after the
    // delete.
    selectCell(row, AdList::Rubric);
    click(mainWindow().BitBtn1);
    QVERIFY(OKBottomDlg->isVisible());
    click(OKBottomDlg->OKBtn);

    QVERIFY(!OKBottomDlg->isVisible());
    QCOMPARE(gridAds(), expected);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(expected));
    QCOMPARE(WindowTest::workspace().currentRow(), currentRow);
    QCOMPARE(mainWindow().Memo1->toPlainText(), memo);
    // With no ads left there is no valid index to compare.
    if (!expected.isEmpty())
        QCOMPARE(mainWindow().StringGrid1->currentIndex(),
                 Form1->grid().index(currentRow - 1, AdList::Rubric));
    QVERIFY(m_messages.isEmpty());
}

void TestEditing::deleteTwiceInTheMiddle()
{
    const QString kD = u"1|Потерян зонт|Разное|"_s;
    startWith({kA, kB, kC, kD});
    // Both deletes act on row 2: first kB, then kC, which moved up into row 2.
    selectCell(2);
    click(mainWindow().BitBtn1);
    click(OKBottomDlg->OKBtn);
    click(mainWindow().BitBtn1);
    click(OKBottomDlg->OKBtn);

    // CurrentRow designates the ad that moved up, so the second delete removes it.
    QCOMPARE(gridAds(), (QStringList{kA, kD}));
    QCOMPARE(read(u"x.txt"_s), adsFileBytes({kA, kD}));
    QCOMPARE(WindowTest::workspace().currentRow(), 2);
}

void TestEditing::okWithNoAdDesignated_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("ads");
    QTest::addColumn<int>("currentRow");

    // Each command gets two rows: an empty list with CurrentRow 1, and three ads with CurrentRow
    // 4, one past the last.
    for (const QString &which : {u"change"_s, u"delete"_s}) {
        QTest::addRow("%s, empty list", qPrintable(which)) << which << QStringList() << 1;
        QTest::addRow("%s, past the last ad", qPrintable(which)) << which << kThreeAds << 4;
    }
}

void TestEditing::okWithNoAdDesignated()
{
    QFETCH(QString, which);
    QFETCH(QStringList, ads);
    QFETCH(int, currentRow);

    startWith(ads);
    WindowTest::workspace().setCurrentRow(currentRow); // as run expiry leaves it after removing the last ads
    fillInputs(u"Сдам гараж"_s, 1, QString(), u"Недвижимость"_s);
    const bool change = which == u"change"_s;
    QDialog *dialog = change ? static_cast<QDialog *>(Form5) : static_cast<QDialog *>(OKBottomDlg);
    click(change ? mainWindow().Button2 : mainWindow().BitBtn1);

    // Gone, the file would come back if anything were written.
    QVERIFY(QFile::remove(u"x.txt"_s));
    click(change ? Form5->Button1 : OKBottomDlg->OKBtn);

    // One message and no other effect: the grid, the missing file, the open dialog, CurrentRow and
    // the memo are all unchanged.
    QCOMPARE(m_messages, QStringList{kNoAdSelected});
    QCOMPARE(gridAds(), ads);
    QVERIFY(!QFile::exists(u"x.txt"_s));
    QVERIFY(dialog->isVisible());
    QCOMPARE(WindowTest::workspace().currentRow(), currentRow);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Сдам гараж"_s);
}

void TestEditing::bothDialogsFollowTheSelection()
{
    // Both confirmations are opened for ad 1 and stay open together.
    selectCell(1);
    click(mainWindow().Button2);
    click(mainWindow().BitBtn1);
    QVERIFY(Form5->isVisible());
    QVERIFY(OKBottomDlg->isVisible());

    // The main window stays usable meanwhile.
    fillInputs(u"Отдам котят"_s, 1, QString(), u"Разное"_s);
    click(mainWindow().Button1);
    const QString added = u"1|Отдам котят|Разное|"_s;
    QCOMPARE(gridAds(), (QStringList{kA, kB, kC, added}));

    // OK in the change dialog acts on the ad selected when it is pressed (row 3), not on ad 1,
    // which was selected when it opened.
    selectCell(3);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Ищу работу"_s);
    fillInputs(u"Ищу работу водителем"_s, 2, QString(), u"Работа"_s);
    click(Form5->Button1);
    QVERIFY(!Form5->isVisible());
    QVERIFY(OKBottomDlg->isVisible());
    const QString changed = u"2|Ищу работу водителем|Работа|"_s;
    QCOMPARE(gridAds(), (QStringList{kA, kB, changed, added}));

    // Row 2 is now kB, so the delete removes kB and not the changed ad.
    selectCell(2);
    click(OKBottomDlg->OKBtn);
    QVERIFY(!OKBottomDlg->isVisible());
    QCOMPARE(gridAds(), (QStringList{kA, changed, added}));
    QCOMPARE(read(u"x.txt"_s), adsFileBytes({kA, changed, added}));
    QVERIFY(m_messages.isEmpty());
}

void TestEditing::failedSave_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<QStringList>("afterRetry");

    // A failed add has already appended the ad to the grid, so the retry appends a second copy.
    const QString composed = u"3|Сдам гараж|Недвижимость|"_s;
    QTest::addRow("add") << u"add"_s << QStringList{kA, kB, kC, composed}
                         << QStringList{kA, kB, kC, composed, composed};
    // A change writes the same line again, so the retry gives the same list.
    QTest::addRow("change") << u"change"_s << QStringList{kA, composed, kC} << QStringList{kA, composed, kC};
    // "OK" again deletes the ad that now stands at CurrentRow.
    QTest::addRow("delete") << u"delete"_s << QStringList{kA, kC} << QStringList{kA};
}

void TestEditing::failedSave()
{
    QFETCH(QString, command);
    QFETCH(QStringList, edited);
    QFETCH(QStringList, afterRetry);

    selectCell(2);
    fillInputs(u"Сдам гараж"_s, 3, QString(), u"Недвижимость"_s);
    const QByteArray before = read(u"x.txt"_s);
    // Read-only for everyone, so saving x.txt fails with "File access denied.".
    QVERIFY(QFile::setPermissions(u"x.txt"_s, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    QDialog *dialog = nullptr;
    // For add there is no dialog: Button1 itself is pressed again on retry.
    QPushButton *ok = mainWindow().Button1;
    if (command == u"change"_s) {
        dialog = Form5;
        ok = Form5->Button1;
        click(mainWindow().Button2);
    } else if (command == u"delete"_s) {
        dialog = OKBottomDlg;
        ok = OKBottomDlg->OKBtn;
        click(mainWindow().BitBtn1);
    }
    click(ok);

    QCOMPARE(m_messages, QStringList{u"File access denied."_s});
    // The grid already holds the edit even though the file kept its old bytes.
    QCOMPARE(gridAds(), edited);
    QCOMPARE(read(u"x.txt"_s), before);
    if (dialog)
        QVERIFY(dialog->isVisible());

    // Once the file can be written, "OK" runs the whole command again.
    QVERIFY(QFile::setPermissions(u"x.txt"_s, QFile::ReadOwner | QFile::WriteOwner));
    click(ok);
    // Still one message: the retry succeeded without a new one.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(gridAds(), afterRetry);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(afterRetry));
    if (dialog)
        QVERIFY(!dialog->isVisible());
}

void TestEditing::refusedCharacters_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("radio");
    QTest::addColumn<QString>("edit2");
    QTest::addColumn<QString>("rubric");
    QTest::addColumn<QString>("message");

    const QString separator = u": он разделяет поля в файле объявлений."_s;
    // '|' is refused in every field because it separates fields in x.txt.
    QTest::addRow("separator in the text")
        << u"Сдам|гараж"_s << 1 << QString() << u"Разное"_s
        << u"Символ «|» нельзя использовать в тексте объявления"_s + separator;
    QTest::addRow("separator in the rubric") << u"Сдам гараж"_s << 1 << QString() << u"Гаражи|Боксы"_s
                                             << u"Символ «|» нельзя использовать в рубрике"_s + separator;
    QTest::addRow("separator in the count")
        << u"Сдам гараж"_s << 4 << u"2|"_s << u"Разное"_s
        << u"Символ «|» нельзя использовать в поле «Другое:»"_s + separator;
    // A character with no Windows-1251 byte is reported with its code point; U+1F600, beyond 16
    // bits, is shown as one character with one code point.
    QTest::addRow("no byte in the text")
        << u"Гараж → у парка"_s << 1 << QString() << u"Разное"_s
        << u"Символ «→» (U+2192) в тексте объявления нельзя сохранить в кодировке Windows-1251."_s;
    QTest::addRow("no byte in the rubric, beyond 16 bits")
        << u"Сдам гараж"_s << 1 << QString() << u"Разное 😀"_s
        << u"Символ «😀» (U+1F600) в рубрике нельзя сохранить в кодировке Windows-1251."_s;
    QTest::addRow("no byte in the count")
        << u"Сдам гараж"_s << 4 << u"½"_s << u"Разное"_s
        << u"Символ «½» (U+00BD) в поле «Другое:» нельзя сохранить в кодировке Windows-1251."_s;
    // A carriage return in the rubric is refused because line breaks separate ads in the file.
    QTest::addRow("line break in the rubric")
        << u"Сдам гараж"_s << 1 << QString() << u"Гаражи\rБоксы"_s
        << u"Перевод строки нельзя использовать в рубрике: он разделяет объявления в файле объявлений."_s;
}

void TestEditing::refusedCharacters()
{
    QFETCH(QString, memo);
    QFETCH(int, radio);
    QFETCH(QString, edit2);
    QFETCH(QString, rubric);
    QFETCH(QString, message);

    selectCell(2);
    fillInputs(memo, radio, edit2, rubric);
    // The rubric is not in the list, so fillInputs typed it, and the combo box shows it exactly,
    // '|' or '\r' included.
    QCOMPARE(mainWindow().ComboBox1->currentText(), rubric);
    const QByteArray before = read(u"x.txt"_s);

    click(mainWindow().Button1);
    QCOMPARE(m_messages, QStringList{message});
    QCOMPARE(gridAds(), kThreeAds);
    QCOMPARE(read(u"x.txt"_s), before);

    // Change refuses the same inputs with the same message and keeps Form5 open, as add did.
    click(mainWindow().Button2);
    click(Form5->Button1);
    QCOMPARE(m_messages, (QStringList{message, message}));
    QCOMPARE(gridAds(), kThreeAds);
    QCOMPARE(read(u"x.txt"_s), before);
    QVERIFY(Form5->isVisible());
}

QTEST_MAIN(TestEditing)
#include "test_editing.moc"
