// "Выпуск > Страницы выпуска…": the next issue's pages drawn from LibreOffice's
// PDF, paged and zoomed; a build that would stop is a message; without
// LibreOffice the item is greyed out and says why.

#include "issue/PdfExport.h"
#include "ui/IssuePagesWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "WindowTestSupport.h"

using namespace Qt::StringLiterals;
using namespace TestFiles;
using namespace WindowTest;

namespace {

// 150 ads alternating between the two rubrics, long enough to fill more than one page; the phone's
// last digits run 10 to 99.
QStringList manyAds()
{
    QStringList ads;
    for (int i = 0; i < 150; ++i)
        ads << u"2|Объявление %1: сдаю квартиру у реки, телефон 2-33-%2|%3|"_s.arg(i)
                   .arg(10 + i % 90)
                   .arg(i % 2 ? u"Авто"_s : u"Недвижимость"_s);
    return ads;
}

void copyTemplate()
{
    QFile::remove(u"Шаблон.doc"_s);
    // QFile::copy keeps the fixture's permissions, so the copy is made owner-readable and
    // writable.
    QVERIFY(QFile::copy(QStringLiteral(VERMATA_FIXTURES "/word/styled.docx"), u"Шаблон.doc"_s));
    QVERIFY(QFile::setPermissions(u"Шаблон.doc"_s, QFile::ReadOwner | QFile::WriteOwner));
}

IssuePagesWindow *pagesWindow()
{
    return Form1->findChild<IssuePagesWindow *>();
}

int pageWidth()
{
    // The width of the pixmap currently drawn for the page.
    return namedChild<QLabel>(pagesWindow(), "PageImage")->pixmap().width();
}

} // namespace

class TestIssuePagesWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagingAndZoom();
    void buildWouldStop();
    void withoutLibreOffice();
};

void TestIssuePagesWindow::pagingAndZoom()
{
    if (PdfExport::findOffice().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed; install libreoffice-writer-nogui to see the pages");
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    copyTemplate();
    WorkingFolder::start(manyAds(), u"Недвижимость\r\nАвто"_s);
    // Snapshots of the folder before and after showing the pages prove that nothing is written
    // there.
    const auto before = snapshot(QDir::currentPath());
    QVERIFY(mainWindow().IssuePagesAction->isEnabled());
    mainWindow().IssuePagesAction->trigger();
    QVERIFY2(folder.messages.isEmpty(), qPrintable(folder.messages.join(u'\n')));
    QVERIFY(pagesWindow() && pagesWindow()->isVisible());
    QCOMPARE(snapshot(QDir::currentPath()), before);

    const int pages = pagesWindow()->pageCount();
    // At least two pages are needed so that both directions of paging can be tried.
    QVERIFY(pages >= 2);
    auto *label = namedChild<QLabel>(pagesWindow(), "PageLabel");
    auto *previous = namedChild<QPushButton>(pagesWindow(), "PreviousPageButton");
    auto *next = namedChild<QPushButton>(pagesWindow(), "NextPageButton");
    QCOMPARE(label->text(), u"Страница 1 из %1"_s.arg(pages));
    QVERIFY(!previous->isEnabled() && next->isEnabled());
    next->click();
    QCOMPARE(pagesWindow()->currentPage(), 1);
    QCOMPARE(label->text(), u"Страница 2 из %1"_s.arg(pages));
    // PageUp reaches the window only once it is the active one.
    pagesWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pagesWindow()));
    QTest::keyClick(pagesWindow(), Qt::Key_PageUp);
    QCOMPARE(pagesWindow()->currentPage(), 0);
    // A page past the end clamps to the last one: pages + 5 becomes pages − 1.
    pagesWindow()->goToPage(pages + 5);
    QCOMPARE(pagesWindow()->currentPage(), pages - 1);
    QVERIFY(!next->isEnabled() && previous->isEnabled());
    // PageDown on the last page stays put.
    QTest::keyClick(pagesWindow(), Qt::Key_PageDown);
    QCOMPARE(pagesWindow()->currentPage(), pages - 1);

    // Fitted to the width at first; zooming leaves the fit, and fitting again
    // comes back to the same width.
    QVERIFY(pagesWindow()->fitsWidth());
    const int fitted = pageWidth();
    const auto *area = namedChild<QScrollArea>(pagesWindow(), "PageArea");
    // The fitted page is wider than 100 pixels and no wider than the scroll area's viewport.
    QVERIFY(fitted > 100 && fitted <= area->viewport()->width());
    namedChild<QPushButton>(pagesWindow(), "ZoomInButton")->click();
    QVERIFY(!pagesWindow()->fitsWidth());
    // One zoom step enlarges the page by 1.25, within 2 pixels of rounding.
    QVERIFY(qAbs(pageWidth() - fitted * 1.25) <= 2);
    QCOMPARE(namedChild<QLabel>(pagesWindow(), "ZoomLabel")->text(),
             u"%1 %"_s.arg(qRound(pagesWindow()->zoom() * 100)));
    namedChild<QPushButton>(pagesWindow(), "FitWidthButton")->click();
    QVERIFY(pagesWindow()->fitsWidth());
    QCOMPARE(pageWidth(), fitted);
    QCOMPARE(snapshot(QDir::currentPath()), before);
}

void TestIssuePagesWindow::buildWouldStop()
{
    if (PdfExport::findOffice().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    WorkingFolder folder;
    QVERIFY(folder.isValid());
    copyTemplate();
    // «Кошки» is not in the rubric list «Авто», so the build would stop, and the item shows a
    // message instead of pages.
    WorkingFolder::start({u"1|Куплю кота|Кошки|"_s}, u"Авто"_s);
    mainWindow().IssuePagesAction->trigger();
    QCOMPARE(folder.messages.size(), 1);
    QVERIFY2(folder.messages[0].startsWith(u"Страницы выпуска не показать: Рубрики «Кошки» нет в списке"_s),
             qPrintable(folder.messages[0]));
    // The window either was never made or stays hidden.
    QVERIFY(!pagesWindow() || !pagesWindow()->isVisible());
}

void TestIssuePagesWindow::withoutLibreOffice()
{
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // The empty folder becomes PATH for the inner block, so the folder and the windows it starts
    // are gone before PATH is restored.
    qputenv("PATH", QFile::encodeName(empty.path()));
    {
        WorkingFolder folder;
        QVERIFY(folder.isValid());
        WorkingFolder::start({u"1|Продам гараж|Авто|"_s}, u"Авто"_s);
        QVERIFY(!mainWindow().IssuePagesAction->isEnabled());
        QVERIFY(mainWindow().IssuePagesAction->toolTip().contains(u"LibreOffice"_s));
    }
    qputenv("PATH", path);
}

QTEST_MAIN(TestIssuePagesWindow)
#include "test_issuepageswindow.moc"
