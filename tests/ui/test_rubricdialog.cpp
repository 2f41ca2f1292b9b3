// "Рубрики": the dialog, and additions through it checked in the dialog's
// list, the main window's selector, the rubric list file's bytes and the
// bucket files.

#include "ui/MessageBox.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "TestFiles.h"
#include "WindowTestSupport.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// CR LF between lines, an empty line, a repeated Авто, and no line end after the last line. kNames
// is what the list shows for it: one entry per line.
const QByteArray kRubrics = cp1251(u"Авто\r\nРабота\r\n\r\nАвто"_s);
const QStringList kNames = {u"Авто"_s, u"Работа"_s, QString(), u"Авто"_s};

// Names as the dialog's list model holds them, row by row.
QStringList listItems()
{
    QStringList names;
    const QAbstractItemModel *model = AboutBox->ListBox1->model();
    for (int i = 0; i < model->rowCount(); ++i)
        names << model->index(i, 0).data().toString();
    return names;
}

// Names as the main window's selector holds them.
QStringList selectorItems()
{
    QStringList names;
    for (int i = 0; i < mainWindow().ComboBox1->count(); ++i)
        names << mainWindow().ComboBox1->itemText(i);
    return names;
}

void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// startWith writes the rubric list, starts the windows and opens the dialog. Additions are then
// checked in the list, the selector and the files.
class TestRubricDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void layoutAndKeyboard();
    void additions_data();
    void additions();
    void missingRubricList();
    void refusedNames_data();
    void refusedNames();
    void bucketCannotBeCreated();

private:
    void startWith(const QByteArray &rubrics);
    void add(const QString &name);

    // A fresh folder per test. cleanup() destroys the windows before removing it.
    std::unique_ptr<ScratchWorkingFolder> m_dir;
    // Messages diverted here instead of being shown, so each test can count them.
    QStringList m_messages;
};

void TestRubricDialog::initTestCase()
{
    SetUpApplication(*qApp);
}

void TestRubricDialog::init()
{
    m_dir = std::make_unique<ScratchWorkingFolder>();
    QVERIFY(m_dir->isValid());
    // The ads file x.txt; refusedNames relies on it when the name "x" is refused.
    QVERIFY(write(u"x.txt"_s, adsFileBytes({u"1|Продам «Ниву»|Авто|"_s})));
    m_messages.clear();
    MessageBox::captureForTests(&m_messages);
}

void TestRubricDialog::cleanup()
{
    // The windows are destroyed first, so the next startWith builds them over the next test's
    // folder.
    DestroyWindows();
    MessageBox::captureForTests(nullptr);
    m_dir.reset();
}

void TestRubricDialog::startWith(const QByteArray &rubrics)
{
    // Written before the windows start, so the list shown is this file's.
    QVERIFY(write(u"Рубрики.txt"_s, rubrics));
    WindowTest::startWindows();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    mainWindow().N4->trigger();
    QVERIFY(AboutBox->isVisible());
    // Waiting for activation makes the focus checks in layoutAndKeyboard start from the dialog.
    QVERIFY(QTest::qWaitForWindowActive(AboutBox));
}

void TestRubricDialog::add(const QString &name)
{
    // Only the field and the button, as a user would use them. Tests then check that the field
    // keeps the text.
    AboutBox->Edit1->setText(name);
    click(AboutBox->OKButton);
}

void TestRubricDialog::layoutAndKeyboard()
{
    startWith(kRubrics);
    QCOMPARE(AboutBox->windowTitle(), u"Рубрики"_s);
    // Fixed sizes and positions of the dialog and its four controls.
    QCOMPARE(AboutBox->size(), QSize(230, 201));
    QCOMPARE(AboutBox->ListBox1->geometry(), QRect(8, 8, 213, 121));
    QCOMPARE(AboutBox->Edit1->geometry(), QRect(8, 138, 129, 21));
    QCOMPARE(AboutBox->OKButton->geometry(), QRect(146, 136, 75, 25));
    QCOMPARE(AboutBox->Button1->geometry(), QRect(8, 168, 75, 25));
    QCOMPARE(AboutBox->OKButton->text(), u"Добавить"_s);
    QCOMPARE(AboutBox->Button1->text(), u"Отмена"_s);
    QCOMPARE(AboutBox->Edit1->text(), QString());
    QVERIFY(AboutBox->OKButton->isDefault());
    QCOMPARE(AboutBox->ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    // The list and the selector show the workspace's names as the file holds
    // them, unsorted, empty line and repeated name included.
    QCOMPARE(AboutBox->ListBox1->model(), &WindowTest::workspace().rubrics());
    QCOMPARE(mainWindow().ComboBox1->model(), &WindowTest::workspace().rubrics());
    QCOMPARE(listItems(), kNames);
    QCOMPARE(selectorItems(), kNames);

    // Tab order: "Добавить", the list, the name field, "Отмена"; each control
    // announces itself.
    const QList<QWidget *> order = {AboutBox->OKButton, AboutBox->ListBox1, AboutBox->Edit1,
                                    AboutBox->Button1};
    // Focus settles on "Добавить" after activation, which may take some event processing.
    QTRY_COMPARE(QApplication::focusWidget(), order.first());
    for (QWidget *expected : order) {
        QCOMPARE(QApplication::focusWidget(), expected);
        QVERIFY2(!expected->accessibleName().isEmpty(), qPrintable(expected->objectName()));
        // Each Tab must move to the next control in order; after the fourth, focus wraps back to
        // the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), order.first());

    // Selecting a rubric does nothing; Esc does nothing.
    AboutBox->ListBox1->setCurrentIndex(AboutBox->ListBox1->model()->index(1, 0));
    QTest::keyClick(AboutBox->ListBox1, Qt::Key_Escape);
    QVERIFY(AboutBox->isVisible());
    // Neither selecting a row nor pressing Escape writes to the rubric list.
    QCOMPARE(read(u"Рубрики.txt"_s), kRubrics);

    // Enter in the name field adds; Enter on "Отмена" hides without adding.
    AboutBox->Edit1->setText(u"Услуги"_s);
    AboutBox->Edit1->setFocus();
    // Return in the field presses the default button, "Добавить".
    QTest::keyClick(AboutBox->Edit1, Qt::Key_Return);
    QCOMPARE(listItems(), kNames + QStringList{u"Услуги"_s});
    AboutBox->Button1->setFocus();
    QTest::keyClick(AboutBox->Button1, Qt::Key_Return);
    QVERIFY(!AboutBox->isVisible());
    // "Отмена" hid the dialog without adding a second name.
    QCOMPARE(listItems().size(), kNames.size() + 1);

    // Hiding keeps the list and the field; the close box hides as well.
    mainWindow().N4->trigger();
    QVERIFY(AboutBox->isVisible());
    // Reopening keeps the field's text and the added name.
    QCOMPARE(AboutBox->Edit1->text(), u"Услуги"_s);
    QCOMPARE(listItems(), kNames + QStringList{u"Услуги"_s});
    // close() succeeds and only hides, so the next trigger shows the same dialog.
    QVERIFY(AboutBox->close());
    QVERIFY(!AboutBox->isVisible());
    mainWindow().N4->trigger();
    click(AboutBox->Button1);
    QVERIFY(!AboutBox->isVisible());
    // The addition went on as CR LF followed by the name, with no line end after it.
    QCOMPARE(read(u"Рубрики.txt"_s), cp1251(u"Авто\r\nРабота\r\n\r\nАвто\r\nУслуги"_s));
    QVERIFY(m_messages.isEmpty());
}

void TestRubricDialog::additions_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("listed"); // what the selector starts with
    QTest::addColumn<QStringList>("names");  // added in this order
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("staleBucket"); // the first name's bucket holds lines of an earlier build

    QTest::addRow("empty file") << QByteArray() << QStringList() << QStringList{u"Услуги"_s}
                                << QByteArray::fromHex("D3F1EBF3E3E8") << false;
    // A file ending in CR LF gets no empty line: the first name follows directly and the second is
    // joined with CR LF.
    QTest::addRow("file ending in CR LF")
        << cp1251(u"Авто\r\nРабота\r\n"_s) << QStringList{u"Авто"_s, u"Работа"_s}
        << QStringList{u"Услуги"_s, u"Кино"_s} << cp1251(u"Авто\r\nРабота\r\nУслуги\r\nКино"_s) << false;
    // An LF-only file comes back with CR LF between all its lines, not only before the new name.
    QTest::addRow("LF-only file") << cp1251(u"Авто\nРабота"_s) << QStringList{u"Авто"_s, u"Работа"_s}
                                  << QStringList{u"Услуги"_s} << cp1251(u"Авто\r\nРабота\r\nУслуги"_s)
                                  << false;
    QTest::addRow("an empty line kept")
        << cp1251(u"Авто\r\n\r\nРабота"_s) << QStringList{u"Авто"_s, QString(), u"Работа"_s}
        << QStringList{u"Услуги"_s} << cp1251(u"Авто\r\n\r\nРабота\r\nУслуги"_s) << false;
    // A repeated name is accepted and appended each time, and its old bucket is emptied.
    QTest::addRow("a duplicate name, its bucket emptied")
        << cp1251(u"Авто\r\nРабота"_s) << QStringList{u"Авто"_s, u"Работа"_s}
        << QStringList{u"Авто"_s, u"Авто"_s} << cp1251(u"Авто\r\nРабота\r\nАвто\r\nАвто"_s) << true;
    // Spaces around a name are kept in the list, the file and the bucket name " Кино .txt".
    QTest::addRow("a new name with a bucket left from before")
        << cp1251(u"Авто"_s) << QStringList{u"Авто"_s} << QStringList{u" Кино "_s}
        << cp1251(u"Авто\r\n Кино "_s) << true;

    QByteArray many;
    QStringList manyNames;
    for (int i = 1; i <= 1200; ++i) {
        manyNames << u"Рубрика %1"_s.arg(i);
        many += cp1251(manyNames.last()) + "\r\n";
    }
    // 1200 lines, each ending in CR LF; the new name is appended after them with no line end.
    QTest::addRow("1200 lines") << many << manyNames << QStringList{u"Услуги"_s} << many + cp1251(u"Услуги"_s)
                                << false;
}

// Each addition extends the list and the selector, keeps the selector's text
// and the name field, appends to the file and leaves an empty bucket; the
// dialog stays open.
void TestRubricDialog::additions()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, after);
    QFETCH(bool, staleBucket);
    if (staleBucket)
        QVERIFY(write(names.first() + u".txt"_s, "old\r\n"));
    startWith(before);
    QCOMPARE(listItems(), listed);
    // Text typed in the selector must survive every addition.
    mainWindow().ComboBox1->setEditText(u"Набранная рубрика"_s);

    QStringList expected = listed;
    for (const QString &name : names) {
        add(name);
        expected << name;
        QCOMPARE(listItems(), expected);
        QCOMPARE(selectorItems(), expected);
        QCOMPARE(mainWindow().ComboBox1->currentText(), u"Набранная рубрика"_s);
        QCOMPARE(AboutBox->Edit1->text(), name);
        QVERIFY(AboutBox->isVisible());
        // Whether the bucket existed before or not, it is left empty.
        QCOMPARE(read(name + u".txt"_s), QByteArray());
    }
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(read(u"Рубрики.txt"_s), after);
}

// The list and the selector show the name, the file cannot take it, and no
// bucket is made; each press does the same again.
void TestRubricDialog::missingRubricList()
{
    startWith(kRubrics);
    // Removed after the start, so the workspace still has the names but the file is gone.
    QVERIFY(QFile::remove(u"Рубрики.txt"_s));
    mainWindow().ComboBox1->setEditText(u"Набранная рубрика"_s);
    add(u"Услуги"_s);
    QCOMPARE(m_messages, QStringList{u"File not found."_s});
    QCOMPARE(listItems(), kNames + QStringList{u"Услуги"_s});
    QCOMPARE(selectorItems(), listItems());
    QCOMPARE(mainWindow().ComboBox1->currentText(), u"Набранная рубрика"_s);
    // Neither a bucket nor a new rubric list is created.
    QVERIFY(!QFile::exists(u"Услуги.txt"_s));
    QVERIFY(!QFile::exists(u"Рубрики.txt"_s));

    // The field still holds "Услуги", so a second press repeats everything: a second message and a
    // second entry.
    click(AboutBox->OKButton);
    QCOMPARE(m_messages.size(), 2);
    QCOMPARE(listItems(), kNames + QStringList(2, u"Услуги"_s));
    QVERIFY(AboutBox->isVisible());
}

void TestRubricDialog::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // the start of it
    QTest::addRow("empty") << QString() << u"Название рубрики не задано"_s;
    QTest::addRow("|") << u"Авто|Мото"_s << u"Символ «|» нельзя использовать в названии рубрики"_s;
    // When a name has both a line break and "|", the "|" reason is given.
    QTest::addRow("line break and |") << u"C\r\nD|E"_s << u"Символ «|»"_s;
    QTest::addRow("line break") << u"Авто\nМото"_s
                                << u"Перевод строки нельзя использовать в названии рубрики"_s;
    // A character outside Windows-1251 is reported with its code point.
    QTest::addRow("outside Windows-1251") << u"Кафе ☕"_s << u"Символ «☕» (U+2615)"_s;
    QTest::addRow("/") << u"Авто/Мото"_s << u"Символ «/» нельзя использовать в названии рубрики"_s;
    // A name of 126 characters is refused as too long for a file name.
    QTest::addRow("too long for a file name") << QString(126, u'Ж') << u"Название рубрики слишком длинное"_s;
    QTest::addRow("the ads file")
        << u"x"_s << u"Рубрику «x» нельзя добавить: её рабочий файл «x.txt» — это файл объявлений"_s;
    QTest::addRow("the rubric list")
        << u"Рубрики"_s
        << u"Рубрику «Рубрики» нельзя добавить: её рабочий файл «Рубрики.txt» — это список рубрик"_s;
    QTest::addRow("a folder in the way") << u"Папка"_s << u"Рубрику «Папка» нельзя добавить: «Папка.txt»"_s;
}

// Refused with the reason before anything changes: the lists, the
// selector's text, the field and every file stay as they were.
void TestRubricDialog::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    // The directory is made before the windows start, so "Папка" has a folder in place of its
    // bucket.
    QVERIFY(QDir().mkdir(u"Папка.txt"_s));
    startWith(kRubrics);
    mainWindow().ComboBox1->setEditText(u"Набранная рубрика"_s);
    // Every file's bytes, compared after the refusal.
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());

    add(name);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().startsWith(message), qPrintable(m_messages.first()));
    // Each reason ends with a full stop.
    QVERIFY(m_messages.first().endsWith(u'.'));
    QCOMPARE(listItems(), kNames);
    QCOMPARE(selectorItems(), kNames);
    QCOMPARE(mainWindow().ComboBox1->currentText(), u"Набранная рубрика"_s);
    // The refused name stays in the field so it can be corrected.
    QCOMPARE(AboutBox->Edit1->text(), name);
    QCOMPARE(snapshot(m_dir->path()), before);
    QVERIFY(AboutBox->isVisible());
}

// Listed everywhere, and the missing bucket is reported.
void TestRubricDialog::bucketCannotBeCreated()
{
    startWith(kRubrics);
    // Услуги.txt is a link into a folder that does not exist, so creating the bucket through it
    // fails.
    QVERIFY(QFile::link(m_dir->filePath(u"нет такой папки/Услуги.txt"_s), u"Услуги.txt"_s));
    add(u"Услуги"_s);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(
        m_messages.first().startsWith(
            u"Рубрика «Услуги» добавлена в список рубрик, но её рабочий файл «Услуги.txt» создать не удалось: "_s),
        qPrintable(m_messages.first()));
    QCOMPARE(listItems(), kNames + QStringList{u"Услуги"_s});
    QCOMPARE(selectorItems(), listItems());
    // The name is still appended to the list, and the message reports only the bucket.
    QCOMPARE(read(u"Рубрики.txt"_s), kRubrics + cp1251(u"\r\nУслуги"_s));
}

QTEST_MAIN(TestRubricDialog)
#include "test_rubricdialog.moc"
