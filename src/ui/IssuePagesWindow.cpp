/*
 * Shows the next issue's pages one at a time, from a PDF that IssuePages typesets through
 * LibreOffice and Poppler reads. showPages builds the PDF under a progress window and checks it.
 * Only then does it swap the PDF into m_document and go back to the first page. goToPage, setZoom,
 * setFitWidth and resizes all end in render, which draws the current page from m_page, m_zoom and
 * m_fitWidth. In fit-width mode render itself works out m_zoom from the scroll area's width, and a
 * zoom chosen by hand turns that mode off.
 */
#include "ui/IssuePagesWindow.h"

#include "issue/IssuePages.h"
#include "ui/MessageBox.h"
#include "ui/OfficeProgress.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Zoom stays between 25 % and 400 % and moves by a factor of 1.25: from 1.0, two steps in give
// 1.5625, and a step out from 0.25 stays at 0.25.
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
constexpr double kZoomStep = 1.25;
// Points (1/72 inch) to pixels of a screen of 96 dots per inch.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

} // namespace

IssuePagesWindow::IssuePagesWindow(Workspace &workspace, QWidget *parent)
    : QDialog(parent, Qt::Window), m_workspace(workspace)
{
    setObjectName(u"IssuePages"_s);
    setWindowTitle(u"Страницы выпуска"_s);
    setModal(false);
    resize(640, 760);

    // Buttons are not auto-default, so Enter in the dialog does not page or zoom.
    auto button = [this](const QString &text, const char *name, const QString &accessibleName) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(accessibleName);
        b->setToolTip(accessibleName);
        b->setAutoDefault(false);
        return b;
    };
    PreviousPageButton = button(u"◀"_s, "PreviousPageButton", u"Предыдущая страница (PageUp)"_s);
    NextPageButton = button(u"▶"_s, "NextPageButton", u"Следующая страница (PageDown)"_s);
    ZoomOutButton = button(u"−"_s, "ZoomOutButton", u"Мельче (Ctrl+-)"_s);
    ZoomInButton = button(u"+"_s, "ZoomInButton", u"Крупнее (Ctrl++)"_s);
    FitWidthButton = button(u"По ширине"_s, "FitWidthButton", u"Страница по ширине окна"_s);
    FitWidthButton->setCheckable(true);
    PageLabel = new QLabel(this);
    PageLabel->setObjectName(u"PageLabel"_s);
    ZoomLabel = new QLabel(this);
    ZoomLabel->setObjectName(u"ZoomLabel"_s);

    // The label has no parent here; setWidget below reparents it into the scroll area, which then
    // owns it.
    PageImage = new QLabel;
    PageImage->setObjectName(u"PageImage"_s);
    PageImage->setAlignment(Qt::AlignCenter);
    PageArea = new QScrollArea(this);
    PageArea->setObjectName(u"PageArea"_s);
    PageArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    PageArea->setBackgroundRole(QPalette::Dark);
    PageArea->setWidget(PageImage);
    // With resizing off, the label keeps the size of the rendered page and the scroll area scrolls
    // instead of squeezing it.
    PageArea->setWidgetResizable(false);

    auto *tools = new QHBoxLayout;
    tools->addWidget(PreviousPageButton);
    tools->addWidget(PageLabel);
    tools->addWidget(NextPageButton);
    tools->addStretch(1);
    tools->addWidget(ZoomOutButton);
    tools->addWidget(ZoomLabel);
    tools->addWidget(ZoomInButton);
    tools->addWidget(FitWidthButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(PageArea, 1);

    // Paging passes m_page ± 1 and lets goToPage clamp it, so this needs no bounds check.
    connect(PreviousPageButton, &QPushButton::clicked, this, [this] { goToPage(m_page - 1); });
    connect(NextPageButton, &QPushButton::clicked, this, [this] { goToPage(m_page + 1); });
    connect(ZoomOutButton, &QPushButton::clicked, this, [this] { setZoom(m_zoom / kZoomStep); });
    connect(ZoomInButton, &QPushButton::clicked, this, [this] { setZoom(m_zoom * kZoomStep); });
    connect(FitWidthButton, &QPushButton::toggled, this, &IssuePagesWindow::setFitWidth);
    auto shortcut = [this](const QKeySequence &keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::Key_PageUp), [this] { goToPage(m_page - 1); });
    shortcut(QKeySequence(Qt::Key_PageDown), [this] { goToPage(m_page + 1); });
    shortcut(QKeySequence::ZoomIn, [this] { setZoom(m_zoom * kZoomStep); });
    shortcut(QKeySequence::ZoomOut, [this] { setZoom(m_zoom / kZoomStep); });
    // With no document yet, this render shows "Нет страниц" and disables both paging buttons.
    render();
}

IssuePagesWindow::~IssuePagesWindow() = default;

void IssuePagesWindow::showPages()
{
    // Progress and error boxes go over the parent when there is one, since this window may still
    // be hidden.
    QWidget *owner = parentWidget() ? parentWidget() : this;
    OfficeProgress progress(u"LibreOffice вёрстает страницы выпуска…"_s, owner);
    // Gives the event loop a turn so the progress window is drawn before typesetting starts.
    QCoreApplication::processEvents();
    const Result<QByteArray> pdf =
        IssuePages::typesetPdf(m_workspace.ads().ads(), m_workspace.files(), m_engine, progress.options());
    // When finish reports true the method returns with no message, leaving any earlier document
    // and page untouched.
    if (progress.finish())
        return;
    std::unique_ptr<Poppler::Document> document;
    if (pdf) {
        document = Poppler::Document::loadFromData(pdf.value());
        // A PDF that loads but is locked or has no pages is refused as well, and m_document keeps
        // the previous pages.
        if (!document || document->isLocked() || document->numPages() < 1) {
            MessageBox::showError(owner, u"Страницы выпуска не прочитаны: LibreOffice сделал негодный PDF"_s);
            return;
        }
    } else {
        MessageBox::showError(owner, pdf.status().message());
        return;
    }
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    // The old document is replaced only after every check passes. The page goes back to 0 because
    // the new document may have fewer pages.
    m_document = std::move(document);
    m_page = 0;
    show();
    raise();
    activateWindow();
    render();
}

int IssuePagesWindow::pageCount() const
{
    return m_document ? m_document->numPages() : 0;
}

void IssuePagesWindow::goToPage(int page)
{
    // The clamp keeps the page in [0, pageCount − 1]; std::max keeps the upper bound at 0 when
    // there is no document, so the clamp's low ≤ high rule holds. With 5 pages, goToPage(7) gives
    // 4, and asking for the page already shown neither redraws nor scrolls.
    const int clamped = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (clamped == m_page)
        return;
    m_page = clamped;
    render();
    // A new page starts scrolled to its top.
    PageArea->verticalScrollBar()->setValue(0);
}

void IssuePagesWindow::setZoom(double zoom)
{
    // A zoom set by hand ends fit-width mode; the blocker stops the button's toggled signal from
    // calling setFitWidth and rendering a second time.
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (m_fitWidth) {
        m_fitWidth = false;
        const QSignalBlocker blocked(FitWidthButton);
        FitWidthButton->setChecked(false);
    }
    render();
}

void IssuePagesWindow::setFitWidth(bool fit)
{
    m_fitWidth = fit;
    // setFitWidth is called both from the button's toggle and directly; blocking keeps setChecked
    // from emitting toggled back into this method.
    const QSignalBlocker blocked(FitWidthButton);
    FitWidthButton->setChecked(fit);
    render();
}

void IssuePagesWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only fit-width mode depends on the window size, so other resizes keep the image as it is.
    if (m_fitWidth)
        render();
}

void IssuePagesWindow::render()
{
    const int pages = pageCount();
    // The buttons follow the bounds of m_page; with no pages, both are disabled.
    PreviousPageButton->setEnabled(m_page > 0);
    NextPageButton->setEnabled(m_page + 1 < pages);
    PageLabel->setText(pages > 0 ? u"Страница %1 из %2"_s.arg(m_page + 1).arg(pages) : u"Нет страниц"_s);
    // Keeps the button in step with m_fitWidth, which starts true.
    FitWidthButton->setChecked(m_fitWidth);
    const std::unique_ptr<Poppler::Page> page = pages > 0 ? m_document->page(m_page) : nullptr;
    if (!page) {
        PageImage->clear();
        // The zoom label is still updated when there is no page to draw.
        ZoomLabel->setText(u"%1 %"_s.arg(std::lround(m_zoom * 100)));
        return;
    }
    const QSizeF points = page->pageSizeF();
    // A zero-width page is skipped so the division below cannot divide by zero.
    if (m_fitWidth && points.width() > 0) {
        // The width left beside a vertical scroll bar, shown or not, so that
        // fitting never brings up a horizontal one.
        const int room = PageArea->width() - 2 * PageArea->frameWidth() -
                         PageArea->verticalScrollBar()->sizeHint().width() - 2;
        // With 600 px of room and an A4 page 595 pt wide (595 × 4/3 ≈ 793 px), zoom is about 0.757
        // and the label reads 76 %.
        m_zoom = std::clamp(room / (points.width() * kPixelsPerPoint), kMinZoom, kMaxZoom);
    }
    ZoomLabel->setText(u"%1 %"_s.arg(std::lround(m_zoom * 100)));
    // The page is rendered at physical pixels: dpi = 96 × zoom × ratio, so zoom 1.0 on a ratio-2
    // screen gives 192 dpi. Marking the image with the same ratio makes it display at the logical
    // size of 96 dpi.
    const qreal ratio = devicePixelRatioF();
    const double dpi = 72.0 * kPixelsPerPoint * m_zoom * ratio;
    QImage image = page->renderToImage(dpi, dpi);
    image.setDevicePixelRatio(ratio);
    PageImage->setPixmap(QPixmap::fromImage(image));
    // Since the scroll area does not resize its widget, the label is sized to the new pixmap here.
    PageImage->resize(PageImage->sizeHint());
    // Screen readers get the page number as the image's name.
    PageImage->setAccessibleName(PageLabel->text());
}
