// The "Правка" menu, and taking ad edits back and making them again from it,
// driven through the real widgets and keys.

#include "ui/FindWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"
#include "ui/Unit6.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "TestFiles.h"
#include "WindowTestSupport.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;
using namespace WindowTest;

namespace {

const QString kA = u"1|Сдам комнату|Недвижимость|"_s;
const QString kB = u"2|Продам велосипед|Разное|"_s;
const QString kC = u"3|Ищу работу|Работа|"_s;
const QStringList kThreeAds = {kA, kB, kC};
const QString kComposed = u"3|Сдам гараж|Недвижимость|"_s;

void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Keys pressed with the grid focused, where the operator works.
void pressOnGrid(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    mainWindow().StringGrid1->setFocus();
    QTest::keyClick(mainWindow().StringGrid1, key, modifiers);
}

void undoKey()
{
    pressOnGrid(Qt::Key_Z, Qt::ControlModifier);
}

QString currentMemo()
{
    return mainWindow().Memo1->toPlainText();
}

} // namespace

class TestEditMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void menu();
    void menuFromTheKeyboard();
    void undoAndRedo_data();
    void undoAndRedo();
    void memoKeepsItsOwnUndo();
    void failedSaveLeavesTheStep();
    void buildForgetsTheHistory();

private:
    void startWith(const QStringList &adLines);
    void runCommand(const QString &command);

    std::unique_ptr<WorkingFolder> m_folder;
};

void TestEditMenu::initTestCase()
{
    SetUpApplication(*qApp);
}

void TestEditMenu::init()
{
    m_folder = std::make_unique<WorkingFolder>();
    QVERIFY(m_folder->isValid());
    startWith(kThreeAds);
}

void TestEditMenu::cleanup()
{
    m_folder.reset();
}

void TestEditMenu::startWith(const QStringList &adLines)
{
    WorkingFolder::start(adLines, u"Недвижимость\r\nРазное\r\nРабота"_s);
}

// "add", or "change" or "delete" of the ad in row 2, composed as kComposed.
void TestEditMenu::runCommand(const QString &command)
{
    // Row 2 (kB) is clicked first, so "change" and "delete" act on it; the memo text and the
    // rubric "Недвижимость" set after that are what kComposed expects.
    clickCell(2);
    mainWindow().Memo1->setPlainText(u"Сдам гараж"_s);
    click(mainWindow().RadioButton3);
    mainWindow().ComboBox1->setCurrentIndex(mainWindow().ComboBox1->findText(u"Недвижимость"_s));
    if (command == u"add"_s) {
        // For "add", Button1 alone completes the step; the data rows expect kComposed after the
        // three ads, as row 4.
        click(mainWindow().Button1);
    } else if (command == u"change"_s) {
        // For "change", Button2 needs Form5->Button1 pressed as well before the list changes.
        click(mainWindow().Button2);
        click(Form5->Button1);
    } else {
        // For "delete", BitBtn1 is followed by OKBottomDlg->OKBtn, and kB leaves the list.
        click(mainWindow().BitBtn1);
        click(OKBottomDlg->OKBtn);
    }
    // The dialogs clicked above can leave another window active, so Form1 is activated and awaited
    // before later key presses are sent to its grid.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
}

void TestEditMenu::menu()
{
    QStringList bar;
    for (const QAction *a : Form1->menuBar()->actions())
        bar << a->text();
    QCOMPARE(bar, (QStringList{u"Файл"_s, u"Правка"_s, u"Рубрики"_s, u"Директории"_s, u"Выпуск"_s,
                               u"Заказы"_s, u"Справка"_s}));
    // All of them fit the window's width: none is folded away behind "»".
    for (QAction *a : Form1->menuBar()->actions()) {
        // QVERIFY2 with the title's text names the item that does not fit.
        const QRect title = Form1->menuBar()->actionGeometry(a);
        QVERIFY2(title.isValid() && Form1->menuBar()->rect().contains(title), qPrintable(a->text()));
    }

    const QMenu *edit = Form1->menuBar()->actions().at(1)->menu();
    QVERIFY(edit);
    QStringList items;
    for (const QAction *a : edit->actions())
        items << (a->isSeparator() ? u"-"_s : a->text() + u' ' + a->shortcuts().value(0).toString());
    QCOMPARE(items, (QStringList{u"Отменить Ctrl+Z"_s, u"Повторить Ctrl+Y"_s, u"-"_s, u"Найти… Ctrl+F"_s,
                                 u"Найти далее F3"_s, u"Найти ранее Shift+F3"_s}));
    QCOMPARE(mainWindow().RedoItem->shortcuts(),
             (QList<QKeySequence>{QKeySequence(u"Ctrl+Y"_s), QKeySequence(u"Ctrl+Shift+Z"_s)}));

    // Nothing to take back or make again yet.
    QVERIFY(!mainWindow().UndoItem->isEnabled());
    QVERIFY(!mainWindow().RedoItem->isEnabled());
    // Find does not depend on the history, so it is enabled from the start.
    QVERIFY(mainWindow().FindItem->isEnabled());
}

void TestEditMenu::menuFromTheKeyboard()
{
    mainWindow().StringGrid1->setFocus();
    // QTRY_VERIFY polls until the grid really has focus, so the Alt press below goes to it.
    QTRY_VERIFY(mainWindow().StringGrid1->hasFocus());
    QTest::keyClick(mainWindow().StringGrid1, Qt::Key_Alt);
    QMenuBar *bar = Form1->menuBar();
    // Alt alone activates the bar's first title, "Файл".
    QTRY_COMPARE(bar->activeAction(), bar->actions().first());
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->activeAction()->text(), u"Правка"_s);
    QTest::keyClick(bar, Qt::Key_Down);
    QMenu *edit = bar->activeAction()->menu();
    QTRY_VERIFY(edit->isVisible());
    // Down to "Найти…", past the disabled "Отменить" and "Повторить".
    for (int i = 0; i < 4 && edit->activeAction() != mainWindow().FindItem; ++i)
        QTest::keyClick(edit, Qt::Key_Down);
    // The loop presses Down at most four times and stops at FindItem, so a menu that never reaches
    // it fails this compare instead of looping on.
    QCOMPARE(edit->activeAction(), mainWindow().FindItem);
    // Return triggers Find, which must show FindWindow1 with its query field focused.
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(FindWindow1->isVisible());
    QTRY_VERIFY(FindWindow1->QueryEdit->hasFocus());
}

void TestEditMenu::undoAndRedo_data()
{
    // "command" is passed to runCommand, and "step" is the name the menu items append. Rows are
    // 1-based, like currentRow.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("edited");
    QTest::addColumn<int>("rowAfterUndo");
    QTest::addColumn<int>("rowAfterRedo");

    // After undo only three rows remain and row 3 is selected; redo selects the re-added row 4.
    QTest::addRow("add") << u"add"_s << u"добавление объявления"_s << QStringList{kA, kB, kC, kComposed} << 3
                         << 4;
    QTest::addRow("change") << u"change"_s << u"изменение объявления"_s << QStringList{kA, kComposed, kC} << 2
                            << 2;
    // After undo, row 2 is kB again; after redo, row 2 is kC, which moved up into the freed place.
    QTest::addRow("delete") << u"delete"_s << u"удаление объявления"_s << QStringList{kA, kC} << 2 << 2;
}

// Each step puts the list and the file back (or forward), and selects the row
// it touched as a click on it would: the memo shows that ad, CurrentRow follows.
void TestEditMenu::undoAndRedo()
{
    QFETCH(QString, command);
    QFETCH(QString, step);
    QFETCH(QStringList, edited);
    QFETCH(int, rowAfterUndo);
    QFETCH(int, rowAfterRedo);

    runCommand(command);
    QCOMPARE(gridAds(), edited);
    QVERIFY(mainWindow().UndoItem->isEnabled());
    QCOMPARE(mainWindow().UndoItem->text(), u"Отменить "_s + step);
    QVERIFY(!mainWindow().RedoItem->isEnabled());
    QCOMPARE(mainWindow().RedoItem->text(), u"Повторить"_s);

    // Row is 1-based: grid index row-1 in the Rubric column must be current and selected, and the
    // memo must hold the ad's second '|' field. Row 2 of kThreeAds gives "Продам велосипед".
    auto expectSelected = [](int row, const QStringList &ads) {
        QCOMPARE(WindowTest::workspace().currentRow(), row);
        QCOMPARE(mainWindow().StringGrid1->currentIndex(), Form1->grid().index(row - 1, AdList::Rubric));
        QVERIFY(
            mainWindow().StringGrid1->selectionModel()->isSelected(mainWindow().StringGrid1->currentIndex()));
        QCOMPARE(currentMemo(), ads[row - 1].section(u'|', 1, 1));
    };

    // Row 1 is clicked first, so a selection at rowAfterUndo can only come from the step itself.
    clickCell(1, AdList::Rubric);
    undoKey();
    QCOMPARE(gridAds(), kThreeAds);
    // x.txt must match adsFileBytes byte for byte, so the step is saved as well as shown.
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(kThreeAds));
    expectSelected(rowAfterUndo, kThreeAds);
    // Only one step was done, so undoing it leaves nothing to undo, and its name moves to the redo
    // item.
    QVERIFY(!mainWindow().UndoItem->isEnabled());
    QCOMPARE(mainWindow().UndoItem->text(), u"Отменить"_s);
    QVERIFY(mainWindow().RedoItem->isEnabled());
    QCOMPARE(mainWindow().RedoItem->text(), u"Повторить "_s + step);

    clickCell(1, AdList::Rubric);
    pressOnGrid(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(gridAds(), edited);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(edited));
    expectSelected(rowAfterRedo, edited);
    QCOMPARE(mainWindow().UndoItem->text(), u"Отменить "_s + step);
    QVERIFY(!mainWindow().RedoItem->isEnabled());

    // The other key for making it again, and the menu items themselves.
    undoKey();
    // Ctrl+Shift+Z after an undo must redo, like Ctrl+Y.
    pressOnGrid(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(gridAds(), edited);
    mainWindow().UndoItem->trigger();
    QCOMPARE(gridAds(), kThreeAds);
    mainWindow().RedoItem->trigger();
    QCOMPARE(gridAds(), edited);
    QCOMPARE(read(u"x.txt"_s), adsFileBytes(edited));
    // No message was shown in any of the steps above.
    QVERIFY(m_folder->messages.isEmpty());
}

// Ctrl+Z in a text field takes back the typing there, as everywhere.
void TestEditMenu::memoKeepsItsOwnUndo()
{
    // After "delete" the memo still holds "Сдам гараж" from runCommand, and the list has an undo
    // step.
    runCommand(u"delete"_s);
    mainWindow().Memo1->setFocus();
    mainWindow().Memo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(mainWindow().Memo1, u"abc"_s);
    QCOMPARE(currentMemo(), u"Сдам гаражabc"_s);
    // With the memo focused, Ctrl+Z takes back only "abc". The list stays without kB and undo
    // stays enabled, so the list's step was not used up.
    QTest::keyClick(mainWindow().Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(currentMemo(), u"Сдам гараж"_s);
    QCOMPARE(gridAds(), (QStringList{kA, kC}));
    QVERIFY(mainWindow().UndoItem->isEnabled());
}

// A step whose save fails shows the message and changes nothing the operator
// sees; once the file can be written, the same step works.
void TestEditMenu::failedSaveLeavesTheStep()
{
    // A fourth ad, so that a row lies below the deleted one.
    const QString kD = u"1|Потерян зонт|Разное|"_s;
    startWith({kA, kB, kC, kD});
    runCommand(u"delete"_s);
    // Below the row that goes and comes back while the step is tried.
    clickCell(2, AdList::Rubric);
    const QByteArray before = read(u"x.txt"_s);
    // Read-only for everyone, so saving the undone list fails.
    QVERIFY(QFile::setPermissions(u"x.txt"_s, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    undoKey();
    // Exactly one message. The list, the file, the selected cell (grid index 1, row 2, kC) and the
    // memo stay as before, and the step stays offered.
    QCOMPARE(m_folder->messages, QStringList{u"File access denied."_s});
    QCOMPARE(gridAds(), (QStringList{kA, kC, kD}));
    QCOMPARE(read(u"x.txt"_s), before);
    QCOMPARE(mainWindow().StringGrid1->currentIndex(), Form1->grid().index(1, AdList::Rubric));
    QCOMPARE(WindowTest::workspace().currentRow(), 2);
    QCOMPARE(currentMemo(), u"Ищу работу"_s);
    QCOMPARE(mainWindow().UndoItem->text(), u"Отменить удаление объявления"_s);
    QVERIFY(!mainWindow().RedoItem->isEnabled());

    // Owner write is restored, so the same undo can now save.
    QVERIFY(QFile::setPermissions(u"x.txt"_s, QFile::ReadOwner | QFile::WriteOwner));
    undoKey();
    // The count is still 1: the second attempt adds no message.
    QCOMPARE(m_folder->messages.size(), 1);
    QCOMPARE(gridAds(), (QStringList{kA, kB, kC, kD}));
    QCOMPARE(read(u"x.txt"_s), adsFileBytes({kA, kB, kC, kD}));
    QCOMPARE(WindowTest::workspace().currentRow(), 2);
    QCOMPARE(currentMemo(), u"Продам велосипед"_s);
}

void TestEditMenu::buildForgetsTheHistory()
{
    // The example template is copied into the working folder before the build runs.
    QVERIFY(QFile::copy(QStringLiteral(VERMATA_SOURCE_DIR "/examples/Шаблон.doc"), u"Шаблон.doc"_s));
    runCommand(u"add"_s);
    runCommand(u"delete"_s);
    // Add, delete, then undo leaves one step each way, so the build has history on both sides to
    // clear.
    undoKey();
    QVERIFY(mainWindow().UndoItem->isEnabled());
    QVERIFY(mainWindow().RedoItem->isEnabled());

    // Button4 opens AboutBox2, where the output name is typed and OK pressed.
    click(mainWindow().Button4);
    AboutBox2->Edit1->setText(u"Выпуск.doc"_s);
    click(AboutBox2->OKButton);
    // On failure, the collected messages are printed joined by newlines.
    QVERIFY2(m_folder->messages.isEmpty(), qPrintable(m_folder->messages.join(u'\n')));
    QVERIFY(!AboutBox2->isVisible());
    QVERIFY(QFile::exists(u"Выпуск.doc"_s));

    QVERIFY(!mainWindow().UndoItem->isEnabled());
    QCOMPARE(mainWindow().UndoItem->text(), u"Отменить"_s);
    QVERIFY(!mainWindow().RedoItem->isEnabled());
    QCOMPARE(mainWindow().RedoItem->text(), u"Повторить"_s);
    // The file after the build; the undo key pressed afterwards must leave it byte for byte the
    // same.
    const QByteArray charged = read(u"x.txt"_s);
    undoKey();
    QCOMPARE(read(u"x.txt"_s), charged);
}

// QTEST_MAIN creates the application and runs each private slot. The .moc include is needed
// because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestEditMenu)
#include "test_editmenu.moc"
