// The main window and start-up, driven through the real widgets.

#include "data/AdGridModel.h"
#include "files/FileLock.h"
#include "ui/AdGridView.h"
#include "ui/MessageBox.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"
#include "ui/Unit6.h"
#include "ui/Unit7.h"
#include "ui/Windows.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include "TestFiles.h"
#include "WindowTestSupport.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Three rubrics joined by CRLF with no line break after the last, so the startUp rows expect a
// count of 3 and "Авто" at combo index 1.
const QString kRubrics = u"Недвижимость\r\nАвто\r\nРабота"_s;
// Three ads, one per CRLF-terminated line of "|"-separated fields. The first field lands in grid
// column 0 and the second in the text column. The tests count the three CRLFs and expect the third
// ad's text at model row 2.
const QString kAds =
    u"1|Сдам комнату|Недвижимость|\r\n2|Продаю ВАЗ|Авто|\r\n3|Требуется продавец|Работа|\r\n"_s;

} // namespace

// Each slot runs inside its own temporary directory, made the current one, so the relative names
// "x.txt" and "Рубрики.txt" resolve there. Message boxes go into m_messages instead of the screen,
// so a test compares the exact texts the program would have shown, in order.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init(), so every window is built on an already configured
    // application.
    void initTestCase() { SetUpApplication(*qApp); }
    void init();
    void cleanup();

    void startUp_data();
    void startUp();
    void rubricFailureStillLoadsAdsAndSaveKeepsThem();
    void saveNeverSilentlyReplacesAnUnloadedFile();
    void secondInstanceOnlyShowsTheAds();
    void filesReadInPartReportedAtStartUp();
    void unusualFilesRefused_data();
    void unusualFilesRefused();
    void windowsAndCaptions();
    void controlsAndTabOrder();
    void gridAndMemoStretchWithTheWindow();
    void startUpSelectsNoAd();
    void selectingACellShowsItsText_data();
    void selectingACellShowsItsText();
    void keyboardMovesTheSelection();
    void headingRowCannotBeSelected();
    void clickOnCurrentCellReplacesTypedText();
    void countingIsOnDemand();
    void shownValuesReachAssistiveTechnology();
    void removingTheSelectedLastRowSelectsTheNewLast();
    void removingAnotherRowKeepsTheSelection();
    void gridModelIsConsistent();
    void commandsShowDialogsModeless();
    void aboutDialog();
    void exitClosesWithDialogsOpen();
    void menuWorksFromTheKeyboard();
    void failureBox();

private:
    // Files are written before the windows are created, because start-up reads them. A false flag
    // leaves that file absent, which start-up reports as "File not found.".
    void start(bool rubrics, bool ads, const QString &adsText = kAds);
    void clickCell(int row, int column, Qt::KeyboardModifiers modifiers = {});

    // Owned by the test. It is created in init() and deleted in cleanup() only after the current
    // directory has been moved back out of it.
    QTemporaryDir *m_dir = nullptr;
    QString m_oldCurrent;
    // Filled by MessageBox while capture points here. It is cleared in init(), so each slot sees
    // only its own messages.
    QStringList m_messages;
};

void TestMainWindow::init()
{
    m_dir = new QTemporaryDir;
    // The old directory is saved before switching, so cleanup() can leave the temporary one before
    // deleting it.
    m_oldCurrent = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    m_messages.clear();
    // Capture is set after clearing, so every box shown from here on, including the start-up ones,
    // is recorded.
    MessageBox::captureForTests(&m_messages);
}

void TestMainWindow::cleanup()
{
    // Windows are torn down first, while capture still points at m_messages and the temporary
    // directory still exists. Only then is capture detached and the directory removed.
    DestroyWindows();
    MessageBox::captureForTests(nullptr);
    QDir::setCurrent(m_oldCurrent);
    // A QTemporaryDir removes its directory and contents when deleted, so no file leaks into the
    // next slot.
    delete m_dir;
    m_dir = nullptr;
}

// Tests that prepare unusual files themselves call start(false, false), so the files they made are
// not overwritten here.
void TestMainWindow::start(bool rubrics, bool ads, const QString &adsText)
{
    if (rubrics)
        QVERIFY(writeCp1251(u"Рубрики.txt"_s, kRubrics));
    if (ads)
        QVERIFY(writeCp1251(u"x.txt"_s, adsText));
    WindowTest::startWindows();
    Form1->show();
    // Waits until the window is mapped, so geometry, focus and clicks act on a window that is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestMainWindow::clickCell(int row, int column, Qt::KeyboardModifiers modifiers)
{
    // Takes the 1-based row used by workspace().currentRow() and converts it to a 0-based model
    // row: row 2 becomes model row 1.
    AdGridView *grid = mainWindow().StringGrid1;
    const QModelIndex index = grid->model()->index(row - 1, column);
    // The column widths add up to more than the grid's width, so the cell is scrolled into view
    // first; otherwise visualRect could lie outside the viewport and the click would miss.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(index).center());
}

void TestMainWindow::startUp_data()
{
    // Each missing file adds one "File not found." message. In the "neither" row the rubric list's
    // message comes before the ads file's.
    QTest::addColumn<bool>("rubrics");
    QTest::addColumn<bool>("ads");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("rubricCount");
    QTest::addColumn<int>("adCount");
    QTest::addRow("both files") << true << true << QStringList() << 3 << 3;
    QTest::addRow("no rubric list") << false << true << QStringList{u"File not found."_s} << 0 << 3;
    QTest::addRow("no ads file") << true << false << QStringList{u"File not found."_s} << 3 << 0;
    QTest::addRow("neither") << false << false << QStringList{u"File not found."_s, u"File not found."_s} << 0
                             << 0;
}

void TestMainWindow::startUp()
{
    QFETCH(bool, rubrics);
    QFETCH(bool, ads);
    QFETCH(QStringList, messages);
    QFETCH(int, rubricCount);
    QFETCH(int, adCount);
    start(rubrics, ads);

    QCOMPARE(m_messages, messages);
    QCOMPARE(mainWindow().ComboBox1->count(), rubricCount);
    // Even with rubrics loaded, no rubric is preselected: the current text stays empty.
    QCOMPARE(mainWindow().ComboBox1->currentText(), QString());
    QCOMPARE(Form1->grid().adCount(), adCount);
    // The headings come from the program, not from either file, so they are there even when
    // nothing is loaded.
    const QStringList headings = {u"К/В"_s, u"Текст"_s, u"Рубрика"_s};
    for (int c = 0; c < 3; ++c)
        QCOMPARE(Form1->grid().headerData(c, Qt::Horizontal).toString(), headings[c]);
    // The paths stay the relative names, resolved against the current directory that init() set.
    QCOMPARE(WindowTest::workspace().adsPath(), u"x.txt"_s);
    QCOMPARE(WindowTest::workspace().rubricsPath(), u"Рубрики.txt"_s);
    QCOMPARE(WindowTest::workspace().templatePath(), u"Шаблон.doc"_s);
    if (rubrics)
        QCOMPARE(mainWindow().ComboBox1->itemText(1), u"Авто"_s);
    if (ads)
        QCOMPARE(Form1->grid().cell(2, AdList::Text), u"Требуется продавец"_s);

    // No phantom empty ad: "Всего:" counts what was loaded.
    QTest::mouseClick(mainWindow().Button3, Qt::LeftButton);
    // Label4 shows the count only after Button3 is clicked. With no ads file it must read "0", not
    // "1".
    QCOMPARE(mainWindow().Label4->text(), QString::number(adCount));
}

void TestMainWindow::rubricFailureStillLoadsAdsAndSaveKeepsThem()
{
    start(false, true);
    QCOMPARE(Form1->grid().adCount(), 3);
    // SaveAdsFile() returns a result object whose ok() tells whether the write succeeded.
    QVERIFY(Form1->SaveAdsFile().ok());
    // Exactly three CRLFs: the three loaded ads are written back with no extra empty line.
    QCOMPARE(read(u"x.txt"_s).count("\r\n"), 3);
    // The file was read whole at start-up, so no backup is made here, unlike the cases below.
    QVERIFY(!QFile::exists(u"x.txt.bak"_s));
}

void TestMainWindow::saveNeverSilentlyReplacesAnUnloadedFile()
{
    // Only the ads file is missing, so start-up shows exactly one message.
    start(true, false);
    QCOMPARE(m_messages, QStringList{u"File not found."_s});
    // The file turns up after start-up (restored by hand, say): the first save
    // keeps it aside instead of wiping it.
    QVERIFY(writeCp1251(u"x.txt"_s, u"5|восстановленное|Авто|\r\n"_s));
    QVERIFY(Form1->SaveAdsFile().ok());
    // Nothing was loaded, so the save writes an empty file, and the bytes found there beforehand
    // end up in x.txt.bak; the first two bytes "5|" identify them.
    QCOMPARE(read(u"x.txt"_s), QByteArray());
    QCOMPARE(read(u"x.txt.bak"_s).left(2), QByteArray("5|"));

    // Another existing ads file chosen for this run is kept aside the same way.
    QVERIFY(writeCp1251(u"other.txt"_s, u"7|чужое|Работа|\r\n"_s));
    (void)WindowTest::workspace().setAdsPath(u"other.txt"_s);
    QVERIFY(Form1->SaveAdsFile().ok());
    QCOMPARE(read(u"other.txt.bak"_s).left(2), QByteArray("7|"));
}

// Another instance works on the ads file: this one says which, shows the ads,
// and refuses to write, so neither overwrites the other's changes.
void TestMainWindow::secondInstanceOnlyShowsTheAds()
{
    QVERIFY(writeCp1251(u"x.txt"_s, kAds));
    // The lock is taken in this process before the window starts. The expected holder therefore
    // shows this machine and this process id.
    FileLock firstInstance;
    QCOMPARE(firstInstance.take(u"x.txt"_s), FileLock::State::Taken);
    start(true, true);
    // Only the start of the message is compared: the holder text goes on past "открыт " with
    // details this test does not build.
    const QString holder = u"(компьютер «%1», процесс %2, открыт "_s.arg(FileLock::thisHost())
                               .arg(QCoreApplication::applicationPid());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().startsWith(u"Файл объявлений «x.txt» уже открыт в другой копии программы "_s +
                                           holder),
             qPrintable(m_messages.first()));
    QVERIFY(m_messages.first().contains(u"Эта копия будет только показывать объявления"_s));
    QCOMPARE(Form1->grid().adCount(), 3);

    // Button1 with new memo text is an attempt to add an ad. It must be refused with a second
    // message naming the same holder, leaving the ad count and the file's bytes exactly as they
    // were.
    mainWindow().Memo1->setPlainText(u"Новое"_s);
    QTest::mouseClick(mainWindow().Button1, Qt::LeftButton);
    QCOMPARE(m_messages.size(), 2);
    QVERIFY2(
        m_messages.last().startsWith(u"Файл объявлений «x.txt» открыт в другой копии программы "_s + holder),
        qPrintable(m_messages.last()));
    QCOMPARE(Form1->grid().adCount(), 3);
    QCOMPARE(read(u"x.txt"_s), cp1251(kAds));
}

// Bytes the reading left out are reported at start-up, one box per file, and
// the ads file is kept as it was before the first save replaces it.
void TestMainWindow::filesReadInPartReportedAtStartUp()
{
    // The tail is a lone CR followed by Ctrl+Z (0x1A) and "|x|y|\r\n4|z|z|\r\n": 5+2+6+2 = 15
    // bytes after the Ctrl+Z. This gives the "15 байт" and "1 символ CR" in the expected message.
    const QByteArray ads = cp1251(kAds) + "\r\x1a|x|y|\r\n4|z|z|\r\n";
    // After the Ctrl+Z comes "Прочее": 6 characters, one byte each in CP1251, hence "6 байт". Only
    // the three rubrics before it are loaded.
    QVERIFY(write(u"Рубрики.txt"_s, cp1251(kRubrics + u"\r\n\x1aПрочее"_s)));
    QVERIFY(write(u"x.txt"_s, ads));
    // Both files were written above with raw bytes, so start() must not write them again.
    start(false, false);

    QCOMPARE(m_messages,
             (QStringList{
                 u"Список рубрик «Рубрики.txt» прочитан не целиком. Не прочитано: 6 байт после символа "
                 u"конца файла Ctrl+Z (1Ah). Прочитано рубрик: 3. Перед добавлением рубрики его прежнее "
                 u"содержимое будет сохранено в «Рубрики.txt.bak»."_s,
                 u"Файл объявлений «x.txt» прочитан не целиком. Не прочитано: 15 байт после символа конца "
                 u"файла Ctrl+Z (1Ah); 1 символ CR (0Dh) без следующего за ним LF. Загружено объявлений: "
                 u"3. Перед первой записью в этот файл его прежнее содержимое будет сохранено в "
                 u"«x.txt.bak»."_s}));
    QCOMPARE(mainWindow().ComboBox1->count(), 3);
    QCOMPARE(Form1->grid().adCount(), 3);

    // The first save moves the original bytes, Ctrl+Z tail included, to x.txt.bak, and writes back
    // only the three loaded ads.
    QVERIFY(Form1->SaveAdsFile().ok());
    QCOMPARE(read(u"x.txt.bak"_s), ads);
    QCOMPARE(read(u"x.txt"_s), cp1251(kAds));
}

namespace {

// What is at path, the name itself (a link is a link): "file", "folder",
// "pipe", "link" or "none".
QString entryKind(const QString &path)
{
    // Zero-initialised, so no field is left undefined if lstat fails part-way.
    struct stat st
    {
    };
    // lstat does not follow links: a link to a pipe reports "link", not "pipe". Any failure, such
    // as a missing name, reports "none".
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return u"none"_s;
    if (S_ISLNK(st.st_mode))
        return u"link"_s;
    if (S_ISDIR(st.st_mode))
        return u"folder"_s;
    if (S_ISFIFO(st.st_mode))
        return u"pipe"_s;
    // Anything else, such as a character device or a socket, reports "other".
    return S_ISREG(st.st_mode) ? u"file"_s : u"other"_s;
}

} // namespace

void TestMainWindow::unusualFilesRefused_data()
{
    // Builds eight rows: four shapes for each of the two files. The pipe and device messages name
    // the file; a folder gets the generic "File access denied.".
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    for (const QString &file : {u"x.txt"_s, u"Рубрики.txt"_s}) {
        // Row names are formatted with %s, so the file name is passed as UTF-8 bytes.
        const QByteArray name = file.toUtf8();
        QTest::addRow("%s, a named pipe", name.constData())
            << file << u"pipe"_s << u"«%1» — именованный канал (FIFO), а не обычный файл."_s.arg(file);
        QTest::addRow("%s, a link to a pipe elsewhere", name.constData())
            << file << u"link to a pipe"_s
            << u"«%1» — именованный канал (FIFO), а не обычный файл."_s.arg(file);
        QTest::addRow("%s, a link to /dev/zero", name.constData())
            << file << u"link to /dev/zero"_s
            << u"«%1» — символьное устройство, а не обычный файл."_s.arg(file);
        QTest::addRow("%s, a folder", name.constData()) << file << u"folder"_s << u"File access denied."_s;
    }
}

// An ads file or rubric list that is no plain file is refused at start-up
// with one message, at once (a pipe does not keep the window waiting, a
// device does not fill the memory), and it stays what it was when the
// operator goes on working.
void TestMainWindow::unusualFilesRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Both files start out normal; then the one under test is removed and replaced by the unusual
    // entry.
    QVERIFY(writeCp1251(u"Рубрики.txt"_s, kRubrics));
    QVERIFY(writeCp1251(u"x.txt"_s, kAds));
    QVERIFY(QFile::remove(file));
    // POSIX calls take the name in the file system's encoding, not as a QString.
    const QByteArray native = QFile::encodeName(file);
    // The pipe a link points to lives outside the working directory, so it never shows up in the
    // final listing of that directory.
    QTemporaryDir elsewhere;
    const QString pipeElsewhere = elsewhere.filePath(u"канал"_s);
    if (kind == u"pipe"_s) {
        // Creating the fifo must succeed (return 0); otherwise the row would test nothing.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == u"link to a pipe"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(pipeElsewhere).constData(), 0600), 0);
        QVERIFY(QFile::link(pipeElsewhere, file));
    } else if (kind == u"link to /dev/zero"_s) {
        QVERIFY(QFile::link(u"/dev/zero"_s, file));
    } else {
        // The remaining kind, "folder".
        QVERIFY(QDir().mkdir(file));
    }
    // The kind entryKind must still report for the name itself: both link rows stay "link",
    // whatever they point to.
    const QString shape = kind.startsWith(u"link"_s) ? u"link"_s : kind;
    const bool adsFile = file == u"x.txt"_s;

    // start(false, false) keeps the unusual entry in place instead of writing over it.
    start(false, false);
    QCOMPARE(m_messages, QStringList{message});
    // When the ads file is refused, no ads load but the three rubrics do; when the rubric list is
    // refused, the three ads load and the combo box stays empty.
    QCOMPARE(Form1->grid().adCount(), adsFile ? 0 : 3);
    QCOMPARE(mainWindow().ComboBox1->count(), adsFile ? 3 : 0);
    // Going on writes nothing through a link to a device; that a program which
    // did would replace the machine's /dev/zero is reason enough to stop here.
    if (kind == u"link to /dev/zero"_s) {
        QCOMPARE(entryKind(file), shape);
        return;
    }

    // Going on: an ad added, a rubric added. What writes the odd file is
    // refused with the same message; it is left as it was.
    m_messages.clear();
    mainWindow().Memo1->setPlainText(u"Новое"_s);
    // With RadioButton1 checked and no rubric chosen, the new ad is expected as "1|Новое||" when
    // the ads file is normal.
    mainWindow().RadioButton1->setChecked(true);
    QTest::mouseClick(mainWindow().Button1, Qt::LeftButton);
    AboutBox->Edit1->setText(u"Услуги"_s);
    // The rubric is added by calling the dialog's OK handler directly, without showing the dialog.
    AboutBox->OKButtonClick();
    // One message: the write to the unusual file is refused, and the write to the normal file goes
    // through silently.
    QCOMPARE(m_messages, QStringList{message});
    QCOMPARE(entryKind(file), shape);
    if (shape == u"link"_s) {
        // The link still points at the same pipe, and the pipe is still a pipe: nothing replaced
        // either one.
        QCOMPARE(QFileInfo(file).symLinkTarget(), pipeElsewhere);
        QCOMPARE(entryKind(pipeElsewhere), u"pipe"_s);
        QCOMPARE(QDir(elsewhere.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{u"канал"_s}); // no lock and no temporary beside it
    }
    if (adsFile) {
        // With the ads file refused, the rubric list gains "Услуги" and a file "Услуги.txt"
        // appears, as the expected listing below requires.
        QCOMPARE(read(u"Рубрики.txt"_s), cp1251(kRubrics + u"\r\nУслуги"_s));
    } else {
        QCOMPARE(read(u"x.txt"_s), cp1251(kAds + u"1|Новое||\r\n"_s));
        QVERIFY(!QFile::exists(u"Услуги.txt"_s));
    }
    // Nothing else was made: no temporary file, and the lock beside the name
    // the operator gave, not beside what it leads to.
    QStringList entries = {u"x.txt"_s, u".x.txt.lock"_s, u"Рубрики.txt"_s};
    if (adsFile)
        entries << u"Услуги.txt"_s;
    // Sorted so that the comparison does not depend on the order in which the directory lists its
    // entries.
    entries.sort();
    QCOMPARE(
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        entries);
}

void TestMainWindow::windowsAndCaptions()
{
    start(true, true);
    struct Expected
    {
        QWidget *window;
        QString caption;
        QSize size;
    };
    // Every dialog exists as soon as the main window starts: a separate window, hidden until a
    // command shows it, with a fixed title and size.
    const QList<Expected> windows = {
        {AboutBox, u"Рубрики"_s, {230, 201}},
        {AboutBox1, u"Директории"_s, {365, 177}},
        {OKBottomDlg, u"Удаление записи"_s, {313, 128}},
        {Form5, u"Изменение записи"_s, {377, 112}},
        {AboutBox2, u"Создание файла"_s, {254, 117}},
        {AboutBox3, u"About"_s, {297, 232}},
    };
    for (const Expected &e : windows) {
        QVERIFY(e.window);
        QVERIFY(e.window->isWindow());
        QVERIFY(!e.window->isVisible());
        QCOMPARE(e.window->windowTitle(), e.caption);
        QCOMPARE(e.window->size(), e.size);
    }
    QCOMPARE(Form1->windowTitle(), u"Вермата v 3.0"_s);
    // The central widget is measured, not the whole window, so the menu bar's height does not
    // affect the check.
    QCOMPARE(Form1->centralWidget()->size(), QSize(326, 406));
    QVERIFY(!Form1->windowIcon().isNull());

    // The program's own menus beyond these ("Выпуск", …) may stand between
    // them; these keep their names and order.
    const QStringList added = {u"Правка"_s, u"Выпуск"_s, u"Заказы"_s};
    const QList<QAction *> bar = Form1->menuBar()->actions();
    QStringList captions;
    // Menus named in "added" are skipped, so the remaining captions must come out in exactly this
    // order.
    for (QAction *a : bar) {
        if (added.contains(a->text()))
            continue;
        captions << a->text();
        if (a->menu()) {
            for (QAction *item : a->menu()->actions())
                captions << u"  "_s + item->text();
        }
    }
    // The lone "  " entry is an item with empty text, the only one in the expected list.
    QCOMPARE(captions, (QStringList{u"Файл"_s, u"  Импорт объявлений…"_s, u"  Экспорт объявлений…"_s, u"  "_s,
                                    u"  Выход"_s, u"Рубрики"_s, u"  Добавить"_s, u"Директории"_s,
                                    u"Справка"_s, u"  О программе"_s}));
}

void TestMainWindow::controlsAndTabOrder()
{
    start(true, true);
    struct Place
    {
        QWidget *w;
        QRect rect;
    };
    // This list gives both each control's place and the order in which Tab visits them.
    const QList<Place> places = {
        {mainWindow().StringGrid1, {0, 0, 326, 121}},    {mainWindow().ComboBox1, {8, 200, 169, 24}},
        {mainWindow().Edit2, {272, 192, 33, 24}},        {mainWindow().Button1, {8, 232, 75, 25}},
        {mainWindow().Button2, {88, 232, 75, 25}},       {mainWindow().RadioButton1, {200, 160, 33, 17}},
        {mainWindow().RadioButton2, {232, 160, 33, 17}}, {mainWindow().RadioButton3, {272, 160, 33, 17}},
        {mainWindow().RadioButton4, {200, 192, 65, 17}}, {mainWindow().BitBtn1, {168, 232, 81, 25}},
        {mainWindow().Button3, {16, 136, 73, 25}},       {mainWindow().Button4, {256, 232, 65, 25}},
        {mainWindow().Memo1, {0, 288, 326, 118}},
    };
    for (const Place &p : places)
        QCOMPARE(p.w->geometry(), p.rect);
    // The widths add up to 29+165+221 = 415 against a grid 326 wide, so the grid scrolls sideways;
    // this is why clickCell scrolls before clicking.
    QCOMPARE(mainWindow().StringGrid1->columnWidth(0), 29);
    QCOMPARE(mainWindow().StringGrid1->columnWidth(1), 165);
    QCOMPARE(mainWindow().StringGrid1->columnWidth(2), 221);
    QCOMPARE(mainWindow().StringGrid1->rowHeight(0), 20);
    QVERIFY(!mainWindow().Edit3->isVisible());
    QCOMPARE(mainWindow().Label1->text(), u"Кол-во выходов:"_s);
    QCOMPARE(mainWindow().Label2->text(), u"Текст объявления:"_s);
    QCOMPARE(mainWindow().Label3->text(), u"Рубрика:"_s);
    QCOMPARE(mainWindow().Button3->text(), u"Всего:"_s);

    const QFont font = mainWindow().Memo1->font();
    QVERIFY(font.bold());
    QCOMPARE(font.pixelSize(), 13);
    // QFontInfo checks the font actually resolved, not just the one requested.
    QVERIFY(QFontInfo(font).fixedPitch());

    // Tab walks the controls in order; the four radio buttons are one stop, as
    // a radio group is on every desktop, and the arrow keys move within it.
    // Every control announces itself.
    Form1->activateWindow();
    mainWindow().StringGrid1->setFocus();
    // Focus arrives only after activation is processed, so the test waits for it instead of
    // comparing at once.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(mainWindow().StringGrid1));
    for (const Place &p : places) {
        QWidget *expected = p.w;
        // A control counts as announced if it has an accessible name or shows a text of its own.
        QVERIFY2(!expected->accessibleName().isEmpty() || !expected->property("text").toString().isEmpty(),
                 qPrintable(expected->objectName()));
        // RadioButton2 to RadioButton4 are no Tab stops; they are reached with the arrow keys from
        // RadioButton1, below.
        if (expected == mainWindow().RadioButton2 || expected == mainWindow().RadioButton3 ||
            expected == mainWindow().RadioButton4)
            continue;
        QCOMPARE(QApplication::focusWidget(), expected);
        if (expected == mainWindow().RadioButton1) {
            const QList<QPair<Qt::Key, QWidget *>> moves = {{Qt::Key_Right, mainWindow().RadioButton2},
                                                            {Qt::Key_Right, mainWindow().RadioButton3},
                                                            {Qt::Key_Down, mainWindow().RadioButton4}};
            for (const auto &[key, next] : moves) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QCOMPARE(QApplication::focusWidget(), next);
            }
        }
        // Tab after the Memo, the last control, must wrap back to the grid.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(mainWindow().StringGrid1));
    QCOMPARE(mainWindow().ComboBox1->accessibleName(), u"Рубрика:"_s);
    QCOMPARE(mainWindow().Memo1->accessibleName(), u"Текст объявления:"_s);
}

void TestMainWindow::gridAndMemoStretchWithTheWindow()
{
    start(true, true);
    const QRect button = mainWindow().Button1->geometry();
    // The window grows by 100 in width and 50 in height: the central widget goes from 326 to 426
    // wide.
    Form1->resize(Form1->width() + 100, Form1->height() + 50);
    QTRY_COMPARE(Form1->centralWidget()->width(), 426);
    // The grid widens to 426 and keeps its height of 121. The memo moves down by 50 and keeps its
    // height of 118. Button1 does not move.
    QCOMPARE(mainWindow().StringGrid1->geometry(), QRect(0, 0, 426, 121));
    QCOMPARE(mainWindow().Memo1->geometry(), QRect(0, 288 + 50, 426, 118));
    QCOMPARE(mainWindow().Button1->geometry(), button);
}

void TestMainWindow::startUpSelectsNoAd()
{
    start(true, true);
    QCOMPARE(mainWindow().Memo1->toPlainText(), QString());
    // The current row is 1 (1-based) with the cursor on model cell (0, 0), yet the memo stays
    // empty: start-up does not show an ad.
    QCOMPARE(WindowTest::workspace().currentRow(), 1);
    QCOMPARE(mainWindow().StringGrid1->currentIndex(), Form1->grid().index(0, 0));
}

void TestMainWindow::selectingACellShowsItsText_data()
{
    // Rows are 1-based. Whichever column is clicked, the memo shows the ad's text.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addRow("runs column") << 2 << 0 << u"Продаю ВАЗ"_s;
    QTest::addRow("text column") << 3 << 1 << u"Требуется продавец"_s;
    QTest::addRow("rubric column") << 1 << 2 << u"Сдам комнату"_s;
}

void TestMainWindow::selectingACellShowsItsText()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    start(true, true);
    clickCell(row, column);
    QCOMPARE(mainWindow().Memo1->toPlainText(), text);
    QCOMPARE(WindowTest::workspace().currentRow(), row);
}

void TestMainWindow::keyboardMovesTheSelection()
{
    start(true, true);
    mainWindow().StringGrid1->setFocus();
    // Down goes from row 1 to 2, Ctrl+End to the last row (3), Up back to 2; each move updates the
    // current row.
    QTest::keyClick(mainWindow().StringGrid1, Qt::Key_Down);
    QCOMPARE(WindowTest::workspace().currentRow(), 2);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Продаю ВАЗ"_s);
    QTest::keyClick(mainWindow().StringGrid1, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(WindowTest::workspace().currentRow(), 3);
    QTest::keyClick(mainWindow().StringGrid1, Qt::Key_Up);
    QCOMPARE(WindowTest::workspace().currentRow(), 2);

    // Shift+click extends the highlight only.
    clickCell(3, 1, Qt::ShiftModifier);
    QCOMPARE(WindowTest::workspace().currentRow(), 2);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Продаю ВАЗ"_s);
}

void TestMainWindow::headingRowCannotBeSelected()
{
    start(true, true);
    clickCell(2, 1);
    QHeaderView *headings = mainWindow().StringGrid1->horizontalHeader();
    // The click lands 5 pixels into the heading of column 1. Row 2, column 1 (model index (1, 1))
    // must stay current.
    QTest::mouseClick(headings->viewport(), Qt::LeftButton, {}, QPoint(headings->sectionPosition(1) + 5, 5));
    QCOMPARE(WindowTest::workspace().currentRow(), 2);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Продаю ВАЗ"_s);
    QCOMPARE(mainWindow().StringGrid1->currentIndex(), Form1->grid().index(1, 1));
}

void TestMainWindow::clickOnCurrentCellReplacesTypedText()
{
    start(true, true);
    clickCell(2, 1);
    // Text typed into the memo is replaced when the same cell is clicked again.
    mainWindow().Memo1->setPlainText(u"набранный текст"_s);
    clickCell(2, 1);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Продаю ВАЗ"_s);
}

void TestMainWindow::countingIsOnDemand()
{
    start(true, true);
    QCOMPARE(mainWindow().Label4->text(), QString());
    QTest::mouseClick(mainWindow().Button3, Qt::LeftButton);
    QCOMPARE(mainWindow().Label4->text(), u"3"_s);
    // removeAd() takes a 0-based index. It does not refresh Label4, which keeps the stale 3 until
    // Button3 is clicked again.
    Form1->grid().removeAd(0);
    QCOMPARE(mainWindow().Label4->text(), u"3"_s);
    QTest::mouseClick(mainWindow().Button3, Qt::LeftButton);
    QCOMPARE(mainWindow().Label4->text(), u"2"_s);
}

// A screen reader reads a control by its accessible interface: every label
// that shows a text, in every window, must be announced with that text (a
// fixed accessible name would hide it), and every field's value is its text.
void TestMainWindow::shownValuesReachAssistiveTechnology()
{
    start(true, true);
    // Returns an empty string when the widget has no accessible interface, so a missing interface
    // fails the comparison instead of crashing.
    auto announced = [](QWidget *w, QAccessible::Text what) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
        return face ? face->text(what) : QString();
    };
    QTest::mouseClick(mainWindow().Button3, Qt::LeftButton);
    // The accessible name adds a prefix to the shown number and must follow each recount.
    QCOMPARE(announced(mainWindow().Label4, QAccessible::Name), u"Число объявлений: 3"_s);
    Form1->grid().removeAd(0);
    QTest::mouseClick(mainWindow().Button3, Qt::LeftButton);
    QCOMPARE(announced(mainWindow().Label4, QAccessible::Name), u"Число объявлений: 2"_s);

    // Values are typed first, so the scan below compares fields that hold real text.
    mainWindow().ComboBox1->setEditText(u"Набранная рубрика"_s);
    mainWindow().Edit2->setText(u"5"_s);
    int labels = 0;
    for (QWidget *window :
         {static_cast<QWidget *>(Form1), static_cast<QWidget *>(AboutBox), static_cast<QWidget *>(AboutBox1),
          static_cast<QWidget *>(OKBottomDlg), static_cast<QWidget *>(Form5),
          static_cast<QWidget *>(AboutBox2), static_cast<QWidget *>(AboutBox3)}) {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->text().isEmpty())
                continue;
            ++labels;
            QVERIFY2(announced(label, QAccessible::Name).contains(label->text()),
                     qPrintable(label->objectName()));
        }
        for (QLineEdit *field : window->findChildren<QLineEdit *>()) {
            // Fields hidden within their window, such as Edit3, are skipped.
            if (field->isVisibleTo(window))
                QCOMPARE(announced(field, QAccessible::Value), field->text());
        }
    }
    // The lower bound keeps the loop from passing with no labels found at all.
    QVERIFY(labels >= 10);
    QCOMPARE(announced(mainWindow().ComboBox1, QAccessible::Value), u"Набранная рубрика"_s);
}

void TestMainWindow::removingTheSelectedLastRowSelectsTheNewLast()
{
    start(true, true);
    clickCell(3, 2);
    QCOMPARE(WindowTest::workspace().currentRow(), 3);
    // The last ad (row 3) is removed while selected: the selection moves to the new last row, 2,
    // keeping column 2, which is model index (1, 2).
    Form1->grid().removeAd(2);
    QCOMPARE(WindowTest::workspace().currentRow(), 2);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Продаю ВАЗ"_s);
    QCOMPARE(mainWindow().StringGrid1->currentIndex(), Form1->grid().index(1, 2));

    // Removing from the middle while the last row is selected: the rows move
    // up, and the selection follows the grid's end.
    Form1->grid().removeAd(0);
    QCOMPARE(WindowTest::workspace().currentRow(), 1);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Продаю ВАЗ"_s);

    // The only ad goes: nothing left to select, the memo keeps its text.
    Form1->grid().removeAd(0);
    QCOMPARE(Form1->grid().adCount(), 0);
    QCOMPARE(WindowTest::workspace().currentRow(), 1);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Продаю ВАЗ"_s);
}

void TestMainWindow::removingAnotherRowKeepsTheSelection()
{
    start(true, true);
    clickCell(1, 1);
    // Index 1 (row 2) is removed while row 1 is selected: the selection stays, and the former
    // third ad moves up to model row 1.
    Form1->grid().removeAd(1);
    QCOMPARE(WindowTest::workspace().currentRow(), 1);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Сдам комнату"_s);
    QCOMPARE(Form1->grid().cell(1, AdList::Text), u"Требуется продавец"_s);
}

void TestMainWindow::gridModelIsConsistent()
{
    AdGridModel model;
    // The model is checked on its own, without windows. The tester verifies every change against
    // the model's signals and fails the test through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setHeadings({u"К/В"_s, u"Текст"_s, u"Рубрика"_s});
    model.replaceAll(AdList::fromFileBytes("1|a|b|\r\n2|c|d|\r\n"));
    model.appendAd();
    QVERIFY(model.setCell(2, AdList::Text, u"новое"_s));
    // A rejected value returns false and leaves the cell as it was: row 2 still reads "новое".
    QVERIFY(!model.setCell(2, AdList::Text, u"ü"_s));
    QCOMPARE(model.data(model.index(2, 1)).toString(), u"новое"_s);
    model.removeAd(0);
    // Trace: the rows are [a/b, c/d, new]. Removing index 0 gives [c/d, new]; removing index 1
    // leaves [c/d], so row 0's rubric is "d".
    model.removeAd(1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.cell(0, AdList::Rubric), u"d"_s);
}

void TestMainWindow::commandsShowDialogsModeless()
{
    start(true, true);
    // Each command is paired with the dialog it must show.
    const QList<QPair<std::function<void()>, QWidget *>> commands = {
        {[] { mainWindow().N4->trigger(); }, AboutBox},
        {[] { mainWindow().N5->trigger(); }, AboutBox1},
        {[] { QTest::mouseClick(mainWindow().Button4, Qt::LeftButton); }, AboutBox2},
        {[] { mainWindow().N7->trigger(); }, AboutBox3},
    };
    for (const auto &[command, dialog] : commands) {
        command();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isModal());
        // No modal widget is active, so the main window keeps getting input; the click below
        // proves it.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
    // The main window still works while they are all open.
    clickCell(3, 0);
    QCOMPARE(WindowTest::workspace().currentRow(), 3);
}

void TestMainWindow::aboutDialog()
{
    start(true, true);
    mainWindow().N7->trigger();
    mainWindow().N7->trigger();
    // Triggering the action twice still leaves a single top-level instance.
    QCOMPARE(QApplication::topLevelWidgets().count(AboutBox3), 1);
    QVERIFY(AboutBox3->isVisible());
    QCOMPARE(AboutBox3->ProductName->text(), u"Редактор \"Вермата\""_s);
    QCOMPARE(AboutBox3->Version->text(), u"v. 3.0"_s);
    QVERIFY(!AboutBox3->Image1->pixmap().isNull());
    QCOMPARE(AboutBox3->Image1->pixmap().size(), QSize(32, 32));
    QVERIFY(AboutBox3->OKButton->isDefault());

    // Return activates the default OK button and hides the dialog; clicking OK or closing the
    // window hides it too.
    QTest::keyClick(AboutBox3, Qt::Key_Escape); // no cancel button: Esc does nothing
    QVERIFY(AboutBox3->isVisible());
    QTest::keyClick(AboutBox3, Qt::Key_Return);
    QVERIFY(!AboutBox3->isVisible());

    mainWindow().N7->trigger();
    QTest::mouseClick(AboutBox3->OKButton, Qt::LeftButton);
    QVERIFY(!AboutBox3->isVisible());
    mainWindow().N7->trigger();
    AboutBox3->close();
    QVERIFY(!AboutBox3->isVisible());
}

void TestMainWindow::exitClosesWithDialogsOpen()
{
    start(true, true);
    const QByteArray before = read(u"x.txt"_s);
    mainWindow().N7->trigger();
    mainWindow().N5->trigger();
    mainWindow().N2->trigger();
    // With two dialogs open, the third action must leave the main window hidden, with no message
    // shown and x.txt byte-for-byte unchanged.
    QVERIFY(!Form1->isVisible());
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(read(u"x.txt"_s), before); // nothing is written at the end
}

void TestMainWindow::menuWorksFromTheKeyboard()
{
    start(true, true);
    Form1->activateWindow();
    mainWindow().StringGrid1->setFocus();
    QTRY_VERIFY(mainWindow().StringGrid1->hasFocus());
    // Alt enters the menu bar; the arrows and Enter open "Справка" > "О программе".
    QTest::keyClick(mainWindow().StringGrid1, Qt::Key_Alt);
    QMenuBar *bar = Form1->menuBar();
    QTRY_COMPARE(bar->activeAction(), bar->actions().first());
    // The loop is bounded by the number of menus, so a missing "Справка" fails the QCOMPARE below
    // instead of looping forever.
    for (int i = 0; i < bar->actions().size() && bar->activeAction()->text() != u"Справка"_s; ++i)
        QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->activeAction()->text(), u"Справка"_s);
    QTest::keyClick(bar, Qt::Key_Down);
    QMenu *help = bar->activeAction()->menu();
    QTRY_VERIFY(help->isVisible());
    QTest::keyClick(help, Qt::Key_Return);
    QTRY_VERIFY(AboutBox3->isVisible());
}

void TestMainWindow::failureBox()
{
    // Capture is turned off so that a real QMessageBox runs.
    MessageBox::captureForTests(nullptr);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // The zero-delay timer fires inside the box's own modal loop. It records the box's properties,
    // then presses Return to close it, so showError() returns.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        QTest::keyClick(box, Qt::Key_Return);
    });
    MessageBox::showError(nullptr, u"File not found"_s);
    QCOMPARE(title, u"Вермата v 3.0"_s);
    // The caller's text "File not found" is shown with a period added, the same form the startUp
    // rows expect.
    QCOMPARE(text, u"File not found."_s);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Creates the application object and runs every private slot in declaration order, with init() and
// cleanup() around each one.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
