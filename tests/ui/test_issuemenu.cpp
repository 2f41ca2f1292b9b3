// "Выпуск": the preview window and taking back the last issue, driven through
// the real widgets.

#include "ui/AdGridView.h"
#include "ui/FileDialog.h"
#include "ui/IssuePreviewWindow.h"
#include "ui/MessageBox.h"
#include "ui/Unit1.h"
#include "ui/Unit6.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "AdLines.h"
#include "TestFiles.h"
#include "WindowTestSupport.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Four ads in the program's line form; the last one's rubric is not in the sample's rubric list,
// which makes the preview report a stopping problem.
const QStringList kAds = {u"3|Сдам комнату|Недвижимость|"_s, u"1|Продам велосипед|Разное|"_s,
                          u"2|Ищу работу|Работа|"_s, u"1|Сирота|Нет в списке|"_s};

// The preview window is looked up among Form1's children, so this returns null until the menu item
// has made it.
IssuePreviewWindow *preview()
{
    return Form1->findChild<IssuePreviewWindow *>();
}

// The rows of the preview's list of rubrics and ads, as shown.
QStringList sectionRows(const IssuePreviewWindow &window)
{
    // Headings and ads share one flat list model; only column 0 is read, as shown.
    QStringList rows;
    const QAbstractItemModel *model = window.Sections->model();
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, 0).data().toString();
    return rows;
}

} // namespace

class TestIssueMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void menu();
    void previewShowsThePlan();
    void previewShowsPrices();
    void doubleClickSelectsTheAd();
    void takeBack_data();
    void takeBack();
    void nothingToTakeBack();
    void savePdf();
    void pdfBeforeAnyIssue();
    void pdfItemWithoutLibreOffice();
    void saveForWebsite();

private:
    void buildIssue();

    // A fresh temporary folder for each test is made the working folder; cleanup leaves it before
    // deleting it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    QStringList m_messages;
    // Every question the program asks is recorded here and answered with m_answer, read at the
    // moment of asking, so a test sets it just before the action that asks.
    QStringList m_questions;
    bool m_answer = false;
};

void TestIssueMenu::initTestCase()
{
    SetUpApplication(*qApp);
}

void TestIssueMenu::init()
{
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // Each test starts from the sample rubric list and template, copied from the source tree's
    // examples, plus the four ads.
    const QDir examples(QStringLiteral(VERMATA_SOURCE_DIR "/examples"));
    QVERIFY(QFile::copy(examples.filePath(u"Рубрики.txt"_s), u"Рубрики.txt"_s));
    QVERIFY(QFile::copy(examples.filePath(u"Шаблон.doc"_s), u"Шаблон.doc"_s));
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
    m_messages.clear();
    m_questions.clear();
    MessageBox::captureForTests(&m_messages);
    MessageBox::captureInformationForTests(&m_messages);
    MessageBox::answerQuestionsForTests([this](const QString &question) {
        m_questions << question;
        return m_answer;
    });
    // The windows are made and Form1 is shown and exposed before a test drives any widget.
    WindowTest::startWindows();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestIssueMenu::cleanup()
{
    // Windows go first, then the message seams are cleared, and the folder is left before the
    // temporary one is removed.
    DestroyWindows();
    MessageBox::captureForTests(nullptr);
    MessageBox::captureInformationForTests(nullptr);
    MessageBox::answerQuestionsForTests({});
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestIssueMenu::buildIssue()
{
    // The build dialog: Edit1 names the document to build and OK runs the build.
    showModeless(AboutBox2);
    AboutBox2->Edit1->setText(u"Выпуск.doc"_s);
    QVERIFY(write(u"Нет в списке.txt"_s, QByteArray())); // so that the build goes through
    AboutBox2->OKButton->click();
    // The dialog hides only when the build went through; otherwise the captured messages explain
    // why.
    QVERIFY2(!AboutBox2->isVisible(), qPrintable(m_messages.join(u'\n')));
}

void TestIssueMenu::menu()
{
    QStringList captions;
    for (QAction *a : Form1->menuBar()->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{u"Файл"_s, u"Правка"_s, u"Рубрики"_s, u"Директории"_s, u"Выпуск"_s,
                                    u"Заказы"_s, u"Справка"_s}));
    QCOMPARE(mainWindow().PreviewIssueAction->text(), u"Предпросмотр…"_s);
    QCOMPARE(mainWindow().TakeBackIssueAction->text(), u"Отменить последний выпуск"_s);
    QCOMPARE(mainWindow().SavePdfAction->text(), u"Сохранить в PDF…"_s);
    // The website item is not a member of mainWindow and is found by object name.
    QCOMPARE(Form1->findChild<QAction *>(u"SaveForWebsiteAction"_s)->text(), u"Сохранить для сайта…"_s);
}

void TestIssueMenu::previewShowsThePlan()
{
    // The ads file is kept to show that the preview writes nothing.
    const QByteArray before = read(u"x.txt"_s);
    mainWindow().PreviewIssueAction->trigger();
    IssuePreviewWindow *window = preview();
    QVERIFY(window && window->isVisible());
    // Headings of the sample's six rubrics, each followed by its ads.
    const QAbstractItemModel *model = window->Sections->model();
    // Each ad row carries the ad's 1-based line in x.txt, so «Ищу работу» is 3. Heading counts
    // come from the texts: 12, 10 and 16 characters. The unlisted ad appears nowhere.
    QCOMPARE(sectionRows(*window),
             (QStringList{u"Недвижимость   (объявлений: 1, слов: 2, знаков: 12)"_s, u"    1. Сдам комнату"_s,
                          u"Авто   (объявлений: 0, слов: 0, знаков: 0)"_s,
                          u"Работа   (объявлений: 1, слов: 2, знаков: 10)"_s, u"    3. Ищу работу"_s,
                          u"Услуги   (объявлений: 0, слов: 0, знаков: 0)"_s,
                          u"Знакомства   (объявлений: 0, слов: 0, знаков: 0)"_s,
                          u"Разное   (объявлений: 1, слов: 2, знаков: 16)"_s,
                          u"    2. Продам велосипед   — последний выход"_s}));
    // Row 8, the ad on its last run, has a foreground colour; the ordinary ad in row 1 has none.
    QVERIFY(model->index(8, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY(!model->index(1, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY(window->Problems->findItems(u"Сборка остановится: Рубрики «Нет в списке»"_s, Qt::MatchStartsWith)
                .size() == 1);
    // Ads in the issue are the three listed ones, and their characters add up to 12 + 10 + 16 =
    // 38. The two ads with a first field of 1 are counted as taken off, the unlisted one included.
    QCOMPARE(window->Totals->text(),
             u"Итого: объявлений в выпуске 3, снимается после выпуска 2, слов 6, знаков 38."_s);
    QCOMPARE(window->Totals->accessibleName(), window->Totals->text());
    QCOMPARE(read(u"x.txt"_s), before);
    QVERIFY(!QDir(u"Выпуски"_s).exists());

    // Shown again, it works the plan out afresh.
    mainWindow().Memo1->setPlainText(u"Новое объявление"_s);
    // A new ad is added in Разное so the next preview must show one more row.
    mainWindow().RadioButton2->click();
    mainWindow().ComboBox1->setEditText(u"Разное"_s);
    mainWindow().Button1->click();
    mainWindow().PreviewIssueAction->trigger();
    // Nine rows before, plus the new ad's row.
    QCOMPARE(model->rowCount(), 10);
}

// With a rate card in the working folder each ad shows its price in the issue,
// each heading its rubric's sum and the totals the issue's; an ad over the
// card's length limit is a problem that does not stop the build.
void TestIssueMenu::previewShowsPrices()
{
    // Two words at 6,75, the minimum; Работа free; Разное 1,50 for the first
    // word and 1,00 for the second.
    QVERIFY(writeCp1251(u"Тарифы.txt"_s,
                        u"цена: 0,25\nминимум: 6,75 за 25\nрубрика Работа: бесплатно\n"
                        u"рубрика Разное: цена 1,00, минимум 1,50 за 1\nпредел: 11 знаков\n"_s));
    // Per ad: 6,75 for the two-word Недвижимость ad, 0,00 in Работа, and 1,50 + 1,00 = 2,50 in
    // Разное. The issue sum is 6,75 + 0,00 + 2,50 = 9,25.
    mainWindow().PreviewIssueAction->trigger();
    IssuePreviewWindow *window = preview();
    QVERIFY(window && window->isVisible());
    const QStringList rows = sectionRows(*window).replaceInStrings(u"\u00A0"_s, u" "_s);
    QCOMPARE(rows, (QStringList{u"Недвижимость   (объявлений: 1, слов: 2, знаков: 12, сумма: 6,75 руб.)"_s,
                                u"    1. Сдам комнату   (6,75 руб.)"_s,
                                u"Авто   (объявлений: 0, слов: 0, знаков: 0, сумма: 0,00 руб.)"_s,
                                u"Работа   (объявлений: 1, слов: 2, знаков: 10, сумма: 0,00 руб.)"_s,
                                u"    3. Ищу работу   (0,00 руб.)"_s,
                                u"Услуги   (объявлений: 0, слов: 0, знаков: 0, сумма: 0,00 руб.)"_s,
                                u"Знакомства   (объявлений: 0, слов: 0, знаков: 0, сумма: 0,00 руб.)"_s,
                                u"Разное   (объявлений: 1, слов: 2, знаков: 16, сумма: 2,50 руб.)"_s,
                                u"    2. Продам велосипед   (2,50 руб.)   — последний выход"_s}));
    QCOMPARE(
        window->Totals->text(),
        u"Итого: объявлений в выпуске 3, снимается после выпуска 2, слов 6, знаков 38, сумма 9,25\u00A0руб."_s);
    QCOMPARE(window->Problems->findItems(u"Объявление в строке"_s, Qt::MatchStartsWith).size(), 2);
    QCOMPARE(window->Problems
                 ->findItems(u"Объявление в строке 2 длиннее предела тарифов: знаков 16 при "
                             u"пределе 11, лишних 5"_s,
                             Qt::MatchExactly)
                 .size(),
             1);
}

void TestIssueMenu::doubleClickSelectsTheAd()
{
    mainWindow().PreviewIssueAction->trigger();
    // The window must be exposed before mouse events can reach its viewport.
    QVERIFY(QTest::qWaitForWindowExposed(preview()));
    QListView *tree = preview()->Sections;
    // Rows 0–3 are the Недвижимость heading, its ad, the Авто heading and the Работа heading, so
    // row 4 is «3. Ищу работу».
    const QModelIndex item = tree->model()->index(4, 0); // under Работа: row 3
    tree->scrollTo(item);
    const QPoint at = tree->visualRect(item).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    // The workspace row matches the 1-based number shown, while the grid's model index is
    // zero-based, hence 3 and 2.
    QCOMPARE(WindowTest::workspace().currentRow(), 3);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Ищу работу"_s);
    QCOMPARE(mainWindow().StringGrid1->currentIndex().row(), 2);

    // Again on the ad that is already current: the memo is refilled, as a
    // click on the current cell would.
    mainWindow().Memo1->setPlainText(u"набранный текст"_s);
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Ищу работу"_s);

    // Enter on an ad does the same from the keyboard.
    tree->setCurrentIndex(tree->model()->index(1, 0));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(WindowTest::workspace().currentRow(), 1);
    QCOMPARE(mainWindow().Memo1->toPlainText(), u"Сдам комнату"_s);
}

void TestIssueMenu::takeBack_data()
{
    // Whether the take-back question is confirmed, and whether an ad is added between the build
    // and the take-back.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("editSince");
    QTest::addRow("declined") << false << false;
    QTest::addRow("confirmed") << true << false;
    QTest::addRow("confirmed after an edit") << true << true;
}

void TestIssueMenu::takeBack()
{
    QFETCH(bool, answer);
    QFETCH(bool, editSince);
    // before is the ads file before the build and after the one after the build and any edit. A
    // confirmed take-back brings back before; a declined one leaves after.
    const QByteArray before = read(u"x.txt"_s);
    buildIssue();
    if (editSince) {
        mainWindow().Memo1->setPlainText(u"После выпуска"_s);
        mainWindow().Button1->click();
    }
    const QByteArray after = read(u"x.txt"_s);
    m_answer = answer;
    mainWindow().TakeBackIssueAction->trigger();
    QCOMPARE(m_questions.size(), 1);
    const QString &question = m_questions.first();
    // The question names the built document's full path and all four ads, the unlisted one
    // included. «отличий: 1» appears only when an ad was added after the build.
    QVERIFY2(question.contains(QDir(m_dir->path()).filePath(u"Выпуск.doc"_s)), qPrintable(question));
    QVERIFY2(question.contains(u"объявлений: 4"_s), qPrintable(question));
    QCOMPARE(question.contains(u"отличий: 1"_s), editSince);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
    QCOMPARE(read(u"x.txt"_s), answer ? before : after);
    // Either way the grid shows exactly what the file now holds.
    QCOMPARE(adLines(Form1->grid().ads()), adLines(AdList::fromFileBytes(read(u"x.txt"_s))));
    QVERIFY(read(u"Выпуск.doc"_s).startsWith("{\\rtf1")); // the document is left alone
}

void TestIssueMenu::nothingToTakeBack()
{
    // With nothing built there is no question, only one message.
    mainWindow().TakeBackIssueAction->trigger();
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().startsWith(u"Нет выпуска, который можно отменить"_s));
}

void TestIssueMenu::savePdf()
{
    // The test is skipped when soffice is not on PATH.
    if (QStandardPaths::findExecutable(u"soffice"_s).isEmpty())
        QSKIP("LibreOffice (soffice) is not installed; install libreoffice-writer-nogui to make PDFs");
    buildIssue();
    const QByteArray ads = read(u"x.txt"_s);
    QVERIFY(mainWindow().SavePdfAction->isEnabled());
    mainWindow().SavePdfAction->trigger();
    const QString pdf = QDir(m_dir->path()).filePath(u"Выпуск.pdf"_s);
    // The PDF goes next to the built document under the same base name, and a single message gives
    // its full path.
    QCOMPARE(m_messages, QStringList{u"PDF сохранён: «%1»."_s.arg(pdf)});
    QVERIFY(read(pdf).startsWith("%PDF"));
    QCOMPARE(read(u"x.txt"_s), ads);
}

void TestIssueMenu::pdfBeforeAnyIssue()
{
    // Before any build the item only explains itself and creates no PDF.
    mainWindow().SavePdfAction->trigger();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().startsWith(u"В этой папке ещё не собран ни один выпуск"_s),
             qPrintable(m_messages.first()));
    QVERIFY(!QFile::exists(u"Выпуск.pdf"_s));
}

void TestIssueMenu::pdfItemWithoutLibreOffice()
{
    const QByteArray path = qgetenv("PATH");
    // PATH is narrowed to the empty temporary folder while the windows are made again, so their
    // start finds no soffice. The item stays disabled after PATH is restored.
    qputenv("PATH", m_dir->path().toLocal8Bit());
    DestroyWindows();
    WindowTest::startWindows();
    qputenv("PATH", path);
    QVERIFY(!mainWindow().SavePdfAction->isEnabled());
    QVERIFY2(mainWindow().SavePdfAction->toolTip().contains(u"нужен LibreOffice"_s),
             qPrintable(mainWindow().SavePdfAction->toolTip()));
}

// "Сохранить для сайта…" asks for a folder and saves the last issue there; a
// cancel does nothing, and before any issue, or into a folder that is gone, a
// message box says why nothing was saved.
void TestIssueMenu::saveForWebsite()
{
    QAction *item = Form1->findChild<QAction *>(u"SaveForWebsiteAction"_s);
    QVERIFY(item);
    QStringList asked;
    // Captured by reference: each later assignment sets what the folder dialog returns next, and
    // nullopt means a cancel.
    std::optional<QString> answer = m_dir->filePath(u"сайт"_s);
    FileDialog::answerFoldersForTests([&](const QString &caption) {
        asked << caption;
        return answer;
    });
    QVERIFY(QDir().mkdir(u"сайт"_s));

    // Before any build the folder is still asked for, and the message says the archive is empty.
    item->trigger();
    QCOMPARE(asked, QStringList{u"Папка для выпуска на сайт"_s});
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].startsWith(u"Выпуск для сайта не сохранён: В архиве выпусков нет"_s),
             qPrintable(m_messages[0]));

    buildIssue();
    m_messages.clear();
    item->trigger();
    // The page is named «Выпуск » plus today's ISO date, in the chosen folder.
    const QString page = u"сайт/Выпуск "_s + QDate::currentDate().toString(Qt::ISODate) + u".html"_s;
    QCOMPARE(m_messages,
             QStringList{u"Выпуск для сайта сохранён: «%1»."_s.arg(QFileInfo(page).absoluteFilePath())});
    QVERIFY(read(page).contains("Сдам комнату"));

    m_messages.clear();
    // A cancelled folder dialog shows no message.
    answer = std::nullopt;
    item->trigger();
    QCOMPARE(m_messages, QStringList());

    // A folder that does not exist gives one message and saves nothing.
    answer = m_dir->filePath(u"нет такой"_s);
    item->trigger();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].startsWith(u"Выпуск для сайта не сохранён: Папки"_s), qPrintable(m_messages[0]));
    // Clears the folder seam.
    FileDialog::answerFoldersForTests({});
}

QTEST_MAIN(TestIssueMenu)
#include "test_issuemenu.moc"
