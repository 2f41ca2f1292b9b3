// The preview's space figures: each heading row shows the lines, the column
// length and the pages of its rubric after the rubric's name, the totals below say
// the section's and the document's, with the fonts put in place of others;
// an unreadable template leaves the rows as they are and says why.

#include "ui/IssuePreviewWindow.h"
#include "ui/MessageBox.h"
#include "ui/Unit1.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "WindowTestSupport.h"

#include <memory>

using namespace Qt::StringLiterals;
using namespace TestFiles;

namespace {

// Two short ads and one long Недвижимость ad that wraps onto two lines of the sample's column.
const QStringList kAds = {
    u"3|Сдам комнату|Недвижимость|"_s,
    u"1|Продам велосипед|Разное|"_s,
    u"2|Продаю дом в пос. Заречный, 80 кв. м, газ, баня, участок 12 соток, хороший подъезд круглый год, "
    u"рядом остановка автобуса, школа и магазин. Тел. 8-912-345-67-89|Недвижимость|"_s,
};

IssuePreviewWindow *preview()
{
    return Form1->findChild<IssuePreviewWindow *>();
}

} // namespace

class TestIssuePreviewSpace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void headingsAndTotalsShowTheSpace();
    void unreadableTemplate();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    // Message boxes are captured here; no questions are expected in these tests.
    QStringList m_messages;
};

void TestIssuePreviewSpace::initTestCase()
{
    SetUpApplication(*qApp);
}

void TestIssuePreviewSpace::init()
{
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QDir examples(QStringLiteral(VERMATA_SOURCE_DIR "/examples"));
    QVERIFY(QFile::copy(examples.filePath(u"Рубрики.txt"_s), u"Рубрики.txt"_s));
    QVERIFY(QFile::copy(examples.filePath(u"Шаблон.doc"_s), u"Шаблон.doc"_s));
    QVERIFY(write(u"x.txt"_s, adsFileBytes(kAds)));
    m_messages.clear();
    MessageBox::captureForTests(&m_messages);
    WindowTest::startWindows();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestIssuePreviewSpace::cleanup()
{
    DestroyWindows();
    MessageBox::captureForTests(nullptr);
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestIssuePreviewSpace::headingsAndTotalsShowTheSpace()
{
    mainWindow().PreviewIssueAction->trigger();
    IssuePreviewWindow *window = preview();
    QVERIFY(window && window->isVisible());
    // The estimate is available because the sample template can be read.
    const SpaceEstimate::Estimate &space = window->space();
    QVERIFY(space.available);
    const QAbstractItemModel *model = window->Sections->model();

    // Недвижимость: the heading and two ads, the long one on two lines of
    // the sample's 17 cm column; Авто: the heading alone.
    const QModelIndex realty = model->index(0, 0);
    QCOMPARE(realty.data().toString(), u"Недвижимость   (объявлений: 2, слов: 27, знаков: 171)"_s);
    // One line for the heading, one for the short ad and two for the long one: 4.
    QCOMPARE(space.sections[0].lines, 4);
    // The space text starts with the line count and ends with the column length in cm and the
    // page.
    QVERIFY(realty.data(IssuePlanModel::SpaceRole).toString().startsWith(u"строк 4, "_s));
    QVERIFY(realty.data(IssuePlanModel::SpaceRole).toString().endsWith(u" см, полоса 1"_s));
    // The tooltip puts the space between the rubric's name and its counts, while the row's own
    // text leaves it out.
    QCOMPARE(realty.data(Qt::ToolTipRole).toString(),
             u"Недвижимость   — %1   (объявлений: 2, слов: 27, знаков: 171)"_s.arg(
                 realty.data(IssuePlanModel::SpaceRole).toString()));
    QCOMPARE(realty.data(IssuePlanModel::ShownRole), realty.data(Qt::ToolTipRole));
    // Rows 0–2 are Недвижимость and its two ads, so row 3 is the next heading, Авто.
    const QModelIndex cars = model->index(3, 0);
    QCOMPARE(cars.data().toString(), u"Авто   (объявлений: 0, слов: 0, знаков: 0)"_s);
    // A heading with no ads still takes one line.
    QVERIFY(cars.data(IssuePlanModel::SpaceRole).toString().startsWith(u"строк 1, "_s));
    // Ad rows show no space of their own.
    QVERIFY(!model->index(1, 0).data(IssuePlanModel::SpaceRole).isValid());

    // The list draws the heading's text and its space.
    QStyleOptionViewItem option;
    // The delegate's size hint must be at least as wide as the full tooltip text in the heading's
    // bold font, so the drawn space is not cut off.
    option.initFrom(window->Sections);
    const QFontMetrics bold(realty.data(Qt::FontRole).value<QFont>());
    QVERIFY(window->Sections->itemDelegateForIndex(realty)->sizeHint(option, realty).width() >=
            bold.horizontalAdvance(realty.data(Qt::ToolTipRole).toString()));

    const QString totals = window->Space->text();
    // The totals start with the document's total line count from the estimate.
    QVERIFY2(totals.startsWith(u"Место: строк %1, колонка "_s.arg(space.total.lines)), qPrintable(totals));
    QVERIFY(totals.contains(u"(ширина колонки 17,0 см), полос в документе 1."_s));
    // Every note in the estimate appears in the totals label.
    for (const QString &note : space.notes)
        QVERIFY(totals.contains(note));
    QCOMPARE(window->Space->accessibleName(), totals);
    QVERIFY(m_messages.isEmpty());
}

void TestIssuePreviewSpace::unreadableTemplate()
{
    // Bytes that are no document make the template unreadable.
    QVERIFY(write(u"Шаблон.doc"_s, "not a document"));
    mainWindow().PreviewIssueAction->trigger();
    IssuePreviewWindow *window = preview();
    QVERIFY(window && window->isVisible());
    // No estimate is made: the label says why, and the headings get neither a space text nor a
    // tooltip.
    QVERIFY(!window->space().available);
    QVERIFY(window->Space->text().startsWith(u"Место в выпуске не рассчитано: "_s));
    const QModelIndex realty = window->Sections->model()->index(0, 0);
    QVERIFY(!realty.data(IssuePlanModel::SpaceRole).isValid());
    QVERIFY(!realty.data(Qt::ToolTipRole).isValid());
}

QTEST_MAIN(TestIssuePreviewSpace)
#include "test_issuepreviewspace.moc"
