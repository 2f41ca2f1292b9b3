/*
 * Builds and runs the main form: an ad grid on the workspace's ad model, a rubric selector,
 * insertion-count radio buttons, a memo for the ad's text and a counter line, placed at fixed
 * pixel positions under a menu bar. The workspace holds the ads, rubrics, edit history, settings
 * and current row; most menu items either call it and report the returned Status, or emit a signal
 * for code outside this form. The constructor builds the menu, then the controls, then the counter
 * line, which connects to those controls, then FormCreate loads the files, and only then connects
 * the grid's cell signals. The grid's current cell drives the memo through StringGrid1SelectCell,
 * while placeCurrentCell moves the cell without touching the memo.
 */
#include "ui/Unit1.h"

#include "issue/PdfExport.h"
#include "pricing/AdSummary.h"
#include "ui/AdGridView.h"
#include "ui/MessageBox.h"
#include "ui/ModelessDialog.h"
#include "ui/OfficeProgress.h"
#include "ui/Pictures.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>

namespace {

// Client area below the menu bar, in pixels; the grid takes a fixed height at its top and the memo
// a fixed height at its bottom, and the other controls sit between them.
constexpr int kClientWidth = 326;
constexpr int kClientHeight = 406;
constexpr int kGridHeight = 121;
constexpr int kMemoHeight = 118;

// The light blue of a classic active title bar's gradient.
const QColor kAccent(185, 209, 234);
// Face colour for the window background and the grid's header buttons.
const QColor kButtonFace(240, 240, 240);

// Less room around each title of the menu bar.
class CompactMenuBarStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    // Takes 8 pixels off the width of each menu bar title; an empty hint is left as it is so no
    // item gets a negative width.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize hint = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem && !hint.isEmpty())
            hint.rwidth() -= 8;
        return hint;
    }
};

// Each menu item is found by its design name, as the controls are.
void nameActions(std::initializer_list<std::pair<QAction *, const char *>> actions)
{
    // Object names are set from Latin-1, as the design names are plain ASCII literals.
    for (const auto &[action, name] : actions)
        action->setObjectName(QLatin1String(name));
}

} // namespace

// Bold 13-pixel fixed-pitch face for the whole form; the TypeWriter hint steers Qt's font matching
// toward a monospace face when the named family is missing.
QFont mainWindowFont()
{
    QFont font(QStringLiteral("Courier New Cyr"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

TForm1::TForm1(Workspace &workspace, QWidget *parent) : QMainWindow(parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(MessageBox::kApplicationTitle);
    setWindowIcon(Pictures::programIconSet());
    setFont(mainWindowFont());
    // Black text on the face colour for the window, its text fields and its buttons, whatever
    // palette the platform style gives.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kButtonFace);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    setPalette(pal);

    buildMenu();
    buildControls();
    buildCounterLine();
    FormCreate();

    // Model rows count from 0 and the form's rows from 1, hence row() + 1. A move made by
    // placeCurrentCell sets m_placingCell, so it changes the cell without reloading the memo.
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && !m_placingCell)
                    StringGrid1SelectCell(current.column(), current.row() + 1);
            });
    // A click on the cell already current changes nothing in the selection model, so AdGridView
    // reports it on its own and the memo is reloaded from it.
    connect(StringGrid1, &AdGridView::currentCellClickedAgain, this,
            [this](const QModelIndex &index) { StringGrid1SelectCell(index.column(), index.row() + 1); });
    // A reset drops the current index, so its column, or 0 when none, is kept here; showBuiltIssue
    // puts the cell back in that column.
    connect(&grid(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_columnBeforeReset = std::max(0, StringGrid1->currentIndex().column()); });
    // The selector keeps the text it shows while rubrics are added to it.
    connect(&m_workspace.rubrics(), &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this] { m_rubricShown = ComboBox1->currentText(); });
    // Once rows are in, keepShownRubric puts back the text saved before the insert.
    connect(&m_workspace.rubrics(), &QAbstractItemModel::rowsInserted, this, &TForm1::keepShownRubric);

    // The client area below the menu is 326 x 406, whatever height the style
    // gives the menu bar; the counter line adds its own below it.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    // activate lays out the menu bar, central widget and status bar now, so
    // centralWidget()->height() is real; the second resize makes up the difference. If the central
    // widget came out 380 high, the window grows by 26.
    layout()->activate();
    resize(kClientWidth, height() + kClientHeight - centralWidget()->height());
    // Centres the window on its screen's available area; with no screen the window stays where it
    // is.
    if (const QScreen *screen = this->screen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

TForm1::~TForm1() = default;

void TForm1::buildMenu()
{
    // A main menu is drawn in the desktop's menu font, not the window's bold
    // fixed-pitch one; with a little less room around each title all seven fit
    // the window's 326 pixels instead of folding "Справка" away behind "»".
    QFont menuFont(QStringLiteral("MS Sans Serif"));
    // The SansSerif hint finds a similar face where the family is missing; 8 points and not bold,
    // whatever the window's font.
    menuFont.setStyleHint(QFont::SansSerif);
    menuFont.setPointSize(8);
    menuFont.setBold(false);
    menuBar()->setFont(menuFont);
    // The proxy wraps a new copy of the current style made by name and is parented to the menu bar
    // so it goes with it, since QWidget::setStyle takes no ownership.
    auto *barStyle = new CompactMenuBarStyle(QStyleFactory::create(style()->name()));
    barStyle->setParent(menuBar());
    menuBar()->setStyle(barStyle);
    QMenu *N1 = menuBar()->addMenu(QStringLiteral("Файл"));
    ImportAdsItem = N1->addAction(QStringLiteral("Импорт объявлений…"));
    ImportAdsItem->setToolTip(QStringLiteral("Добавить в список объявления из таблицы CSV или TSV"));
    ExportAdsItem = N1->addAction(QStringLiteral("Экспорт объявлений…"));
    ExportAdsItem->setToolTip(QStringLiteral("Сохранить список объявлений в таблицу CSV"));
    N1->addSeparator();
    N1->setToolTipsVisible(true);
    N2 = N1->addAction(QStringLiteral("Выход"));
    buildEditMenu();
    QMenu *N3 = menuBar()->addMenu(QStringLiteral("Рубрики"));
    N4 = N3->addAction(QStringLiteral("Добавить"));
    N5 = menuBar()->addAction(QStringLiteral("Директории"));
    QMenu *issueMenu = menuBar()->addMenu(QStringLiteral("Выпуск"));
    issueMenu->setObjectName(QStringLiteral("IssueMenu"));
    PreviewIssueAction = issueMenu->addAction(QStringLiteral("Предпросмотр…"));
    QMenu *adOrderMenu = issueMenu->addMenu(QStringLiteral("Порядок объявлений"));
    adOrderMenu->setObjectName(QStringLiteral("AdOrderMenu"));
    // Exclusive, so checking one order unchecks the other.
    auto *adOrders = new QActionGroup(adOrderMenu);
    adOrders->setExclusive(true);
    ListOrderItem = adOrderMenu->addAction(QStringLiteral("Как в списке"));
    AlphabeticalOrderItem = adOrderMenu->addAction(QStringLiteral("По алфавиту"));
    for (QAction *item : {ListOrderItem, AlphabeticalOrderItem}) {
        item->setCheckable(true);
        adOrders->addAction(item);
    }
    // Marks the order as the workspace has it now; FormCreate marks it again once the settings are
    // read.
    showAdOrder();
    TakeBackIssueAction = issueMenu->addAction(QStringLiteral("Отменить последний выпуск"));
    issueMenu->addSeparator();
    SavePdfAction = issueMenu->addAction(QStringLiteral("Сохранить в PDF…"));
    IssuePagesAction = issueMenu->addAction(QStringLiteral("Страницы выпуска…"));
    SaveForWebsiteAction = issueMenu->addAction(QStringLiteral("Сохранить для сайта…"));
    SaveForWebsiteAction->setToolTip(QStringLiteral(
        "Сохранить последний собранный выпуск в папку как страницу HTML и файл JSON для сайта"));
    // Without LibreOffice the items stay in place and say what they need.
    const QString pdfUnavailable = PdfExport::unavailableReason(PdfExport::findOffice());
    // An empty reason means the office program was found; the same reason enables or disables both
    // items that need it and becomes their tooltip.
    SavePdfAction->setEnabled(pdfUnavailable.isEmpty());
    SavePdfAction->setToolTip(pdfUnavailable.isEmpty()
                                  ? QStringLiteral("Сохранить последний собранный выпуск в PDF рядом с ним")
                                  : messageForDisplay(pdfUnavailable));
    IssuePagesAction->setEnabled(pdfUnavailable.isEmpty());
    IssuePagesAction->setToolTip(
        pdfUnavailable.isEmpty()
            ? QStringLiteral("Сверстать следующий выпуск во временный документ и показать его страницы")
            : messageForDisplay(pdfUnavailable));
    issueMenu->setToolTipsVisible(true);
    QMenu *ordersMenu = menuBar()->addMenu(QStringLiteral("Заказы"));
    ordersMenu->setObjectName(QStringLiteral("OrdersMenu"));
    IntakeItem = ordersMenu->addAction(QStringLiteral("Приём…"));
    RateCardItem = ordersMenu->addAction(QStringLiteral("Тарифы…"));
    IssueCostItem = ordersMenu->addAction(QStringLiteral("Стоимость выпусков…"));
    OrderReportsItem = ordersMenu->addAction(QStringLiteral("Отчёты…"));
    RenewalItem = ordersMenu->addAction(QStringLiteral("Продление…"));
    // Only a desk whose order book is on a server has orders waiting.
    TakeOrdersItem = ordersMenu->addAction(QStringLiteral("Забрать новые"));
    // Hidden until refreshWaitingOrders finds the order book on a server; the timer made here runs
    // only while it is, once a minute.
    TakeOrdersItem->setVisible(false);
    m_waitingOrdersTimer = new QTimer(this);
    m_waitingOrdersTimer->setInterval(60'000);
    connect(m_waitingOrdersTimer, &QTimer::timeout, this, &TForm1::refreshWaitingOrders);
    QMenu *N6 = menuBar()->addMenu(QStringLiteral("Справка"));
    N7 = N6->addAction(QStringLiteral("О программе"));
    // Menus are named too, so each can be found by its design name.
    N1->setObjectName(QStringLiteral("N1"));
    N3->setObjectName(QStringLiteral("N3"));
    N6->setObjectName(QStringLiteral("N6"));

    nameActions({{N2, "N2"},
                 {ImportAdsItem, "ImportAdsItem"},
                 {ExportAdsItem, "ExportAdsItem"},
                 {N4, "N4"},
                 {N5, "N5"},
                 {N7, "N7"},
                 {PreviewIssueAction, "PreviewIssueAction"},
                 {TakeBackIssueAction, "TakeBackIssueAction"},
                 {SavePdfAction, "SavePdfAction"},
                 {IssuePagesAction, "IssuePagesAction"},
                 {SaveForWebsiteAction, "SaveForWebsiteAction"},
                 {RateCardItem, "RateCardItem"},
                 {ListOrderItem, "ListOrderItem"},
                 {AlphabeticalOrderItem, "AlphabeticalOrderItem"},
                 {IssueCostItem, "IssueCostItem"},
                 {IntakeItem, "IntakeItem"},
                 {OrderReportsItem, "OrderReportsItem"},
                 {RenewalItem, "RenewalItem"},
                 {TakeOrdersItem, "TakeOrdersItem"}});

    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(ImportAdsItem, &QAction::triggered, this, &TForm1::importRequested);
    connect(ExportAdsItem, &QAction::triggered, this, &TForm1::exportRequested);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(N5, &QAction::triggered, this, &TForm1::N5Click);
    connect(N7, &QAction::triggered, this, &TForm1::N7Click);
    connect(PreviewIssueAction, &QAction::triggered, this, &TForm1::PreviewIssueClick);
    connect(TakeBackIssueAction, &QAction::triggered, this, &TForm1::TakeBackIssueClick);
    connect(SavePdfAction, &QAction::triggered, this, &TForm1::SavePdfClick);
    connect(IssuePagesAction, &QAction::triggered, this, &TForm1::issuePagesRequested);
    connect(SaveForWebsiteAction, &QAction::triggered, this, &TForm1::saveForWebsiteRequested);
    connect(RateCardItem, &QAction::triggered, this, &TForm1::rateCardRequested);
    // The group passes the triggered action and AdOrderItemClick tells the two apart; opening the
    // submenu marks the workspace's current order again.
    connect(adOrders, &QActionGroup::triggered, this, &TForm1::AdOrderItemClick);
    connect(adOrderMenu, &QMenu::aboutToShow, this, &TForm1::showAdOrder);
    connect(IssueCostItem, &QAction::triggered, this, &TForm1::issueCostRequested);
    connect(IntakeItem, &QAction::triggered, this, &TForm1::intakeRequested);
    connect(OrderReportsItem, &QAction::triggered, this, &TForm1::orderReportsRequested);
    connect(RenewalItem, &QAction::triggered, this, &TForm1::renewalRequested);
    connect(TakeOrdersItem, &QAction::triggered, this, &TForm1::TakeOrdersItemClick);
}

namespace {

// Names each kind of edit for the text of Undo and Redo; a value outside the switch gives an empty
// name.
QString editName(EditHistory::Edit edit)
{
    switch (edit) {
    case EditHistory::Edit::Add:
        return QStringLiteral("добавление объявления");
    case EditHistory::Edit::Change:
        return QStringLiteral("изменение объявления");
    case EditHistory::Edit::Remove:
        return QStringLiteral("удаление объявления");
    case EditHistory::Edit::Import:
        return QStringLiteral("импорт объявлений");
    case EditHistory::Edit::Intake:
        return QStringLiteral("приём заказа");
    case EditHistory::Edit::Take:
        return QStringLiteral("новые заказы");
    }
    return {};
}

} // namespace

void TForm1::buildEditMenu()
{
    QMenu *edit = menuBar()->addMenu(QStringLiteral("Правка"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    UndoItem = edit->addAction(QStringLiteral("Отменить"));
    UndoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoItem = edit->addAction(QStringLiteral("Повторить"));
    // Two shortcuts redo: Ctrl+Y and Ctrl+Shift+Z.
    RedoItem->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    FindItem = edit->addAction(QStringLiteral("Найти…"));
    FindItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    FindNextItem = edit->addAction(QStringLiteral("Найти далее"));
    FindNextItem->setShortcut(QKeySequence(Qt::Key_F3));
    FindPreviousItem = edit->addAction(QStringLiteral("Найти ранее"));
    FindPreviousItem->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));

    nameActions({{UndoItem, "UndoItem"},
                 {RedoItem, "RedoItem"},
                 {FindItem, "FindItem"},
                 {FindNextItem, "FindNextItem"},
                 {FindPreviousItem, "FindPreviousItem"}});

    connect(UndoItem, &QAction::triggered, this, &TForm1::UndoItemClick);
    connect(RedoItem, &QAction::triggered, this, &TForm1::RedoItemClick);
    connect(FindItem, &QAction::triggered, this, &TForm1::FindItemClick);
    connect(FindNextItem, &QAction::triggered, this, &TForm1::FindNextItemClick);
    connect(FindPreviousItem, &QAction::triggered, this, &TForm1::FindPreviousItemClick);
    // updateEditMenu runs now, so the items start right, and again on each change the history
    // signals.
    connect(&m_workspace.history(), &EditHistory::changed, this, &TForm1::updateEditMenu);
    updateEditMenu();
}

// Each item is enabled only when the history has a step that way, and its text names that step;
// after adding an ad, Undo reads "Отменить добавление объявления".
void TForm1::updateEditMenu()
{
    const EditHistory &history = m_workspace.history();
    const std::optional<EditHistory::Edit> undo = history.nextUndo();
    const std::optional<EditHistory::Edit> redo = history.nextRedo();
    UndoItem->setEnabled(undo.has_value());
    UndoItem->setText(undo ? QStringLiteral("Отменить ") + editName(*undo) : QStringLiteral("Отменить"));
    RedoItem->setEnabled(redo.has_value());
    RedoItem->setText(redo ? QStringLiteral("Повторить ") + editName(*redo) : QStringLiteral("Повторить"));
}

// Places the controls at fixed coordinates on a central widget with no layout; only the grid and
// the memo follow the window's size, through the event filter installed here.
void TForm1::buildControls()
{
    auto *client = new QWidget(this);
    setCentralWidget(client);
    client->installEventFilter(this);

    // The accessible name is set only when one is given; for the others an empty string leaves it
    // unset.
    auto named = [](QWidget *w, const char *name, const QString &accessible) {
        w->setObjectName(QLatin1String(name));
        if (!accessible.isEmpty())
            w->setAccessibleName(accessible);
    };

    StringGrid1 = new AdGridView(client);
    named(StringGrid1, "StringGrid1", QStringLiteral("Объявления"));
    StringGrid1->setModel(&m_workspace.ads());
    StringGrid1->setGeometry(0, 0, kClientWidth, kGridHeight);
    StringGrid1->setColumnWidth(0, 29);
    StringGrid1->setColumnWidth(1, 165);
    StringGrid1->setColumnWidth(2, 221);
    QPalette gridPalette = StringGrid1->palette();
    gridPalette.setColor(QPalette::Base, kAccent);
    gridPalette.setColor(QPalette::Button, kButtonFace);
    StringGrid1->setPalette(gridPalette);
    StringGrid1->horizontalHeader()->setPalette(gridPalette);

    Label1 = new QLabel(QStringLiteral("Кол-во выходов:"), client);
    named(Label1, "Label1", {});
    Label1->move(200, 136);
    Label4 = new QLabel(client);
    named(Label4, "Label4", QStringLiteral("Число объявлений"));
    Label4->setGeometry(104, 144, 80, 16);
    Label3 = new QLabel(QStringLiteral("Рубрика:"), client);
    named(Label3, "Label3", {});
    Label3->move(8, 176);
    Label3->setAutoFillBackground(true);
    QPalette labelPalette = Label3->palette();
    labelPalette.setColor(QPalette::Window, kAccent);
    Label3->setPalette(labelPalette);
    Label2 = new QLabel(QStringLiteral("Текст объявления:"), client);
    named(Label2, "Label2", {});
    Label2->move(8, 264);

    Bevel1 = new QFrame(client);
    named(Bevel1, "Bevel1", {});
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(192, 128, 129, 97);
    Bevel2 = new QFrame(client);
    named(Bevel2, "Bevel2", {});
    Bevel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel2->setGeometry(8, 128, 169, 41);
    // Both frames surround Label1 and Label4, which were made before them; lower() moves the
    // frames to the bottom of the stacking order so they are drawn behind those labels.
    Bevel1->lower();
    Bevel2->lower();

    ComboBox1 = new QComboBox(client);
    named(ComboBox1, "ComboBox1", QStringLiteral("Рубрика:"));
    // Editable so any rubric can be typed; NoInsert keeps typed text out of the rubric model, and
    // ComposeAd reads currentText instead.
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setModel(&m_workspace.rubrics());
    ComboBox1->setGeometry(8, 200, 169, 24);
    // The buddy gives the label's mnemonic its target; Label2 does the same for the memo below.
    Label3->setBuddy(ComboBox1);

    Edit2 = new QLineEdit(client);
    named(Edit2, "Edit2", QStringLiteral("Другое:"));
    Edit2->setGeometry(272, 192, 33, 24);

    Button1 = new QPushButton(QStringLiteral("Добавить"), client);
    named(Button1, "Button1", {});
    Button1->setGeometry(8, 232, 75, 25);
    Button2 = new QPushButton(QStringLiteral("Изменить"), client);
    named(Button2, "Button2", {});
    Button2->setGeometry(88, 232, 75, 25);

    RadioButton1 = new QRadioButton(QStringLiteral("1"), client);
    named(RadioButton1, "RadioButton1", QStringLiteral("Кол-во выходов: 1"));
    RadioButton1->setGeometry(200, 160, 33, 17);
    RadioButton2 = new QRadioButton(QStringLiteral("2"), client);
    named(RadioButton2, "RadioButton2", QStringLiteral("Кол-во выходов: 2"));
    RadioButton2->setGeometry(232, 160, 33, 17);
    RadioButton3 = new QRadioButton(QStringLiteral("3"), client);
    named(RadioButton3, "RadioButton3", QStringLiteral("Кол-во выходов: 3"));
    RadioButton3->setGeometry(272, 160, 33, 17);
    RadioButton4 = new QRadioButton(QStringLiteral("Другое:"), client);
    named(RadioButton4, "RadioButton4", QStringLiteral("Кол-во выходов: другое"));
    RadioButton4->setGeometry(200, 192, 65, 17);

    BitBtn1 = new QPushButton(Pictures::redCross(), QStringLiteral("Удалить"), client);
    named(BitBtn1, "BitBtn1", {});
    BitBtn1->setGeometry(168, 232, 81, 25);
    Button3 = new QPushButton(QStringLiteral("Всего:"), client);
    named(Button3, "Button3", {});
    Button3->setGeometry(16, 136, 73, 25);
    Button4 = new QPushButton(QStringLiteral("Создать"), client);
    named(Button4, "Button4", {});
    Button4->setGeometry(256, 232, 65, 25);

    Memo1 = new QPlainTextEdit(client);
    named(Memo1, "Memo1", QStringLiteral("Текст объявления:"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    // The memo starts at the bottom edge; the event filter keeps it there when the height changes.
    Memo1->setGeometry(0, kClientHeight - kMemoHeight, kClientWidth, kMemoHeight);
    Label2->setBuddy(Memo1);

    // Work field for joining the memo's lines; never shown.
    Edit3 = new QLineEdit(client);
    named(Edit3, "Edit3", {});
    // Placed off the client area as well as hidden, so it never shows even when made visible.
    Edit3->setGeometry(-200, -200, 121, 21);
    Edit3->hide();

    const QList<QWidget *> tabOrder = {StringGrid1,  ComboBox1,    Edit2,        Button1,      Button2,
                                       RadioButton1, RadioButton2, RadioButton3, RadioButton4, BitBtn1,
                                       Button3,      Button4,      Memo1};
    // Chains each pair in turn, so Tab runs through the controls in this list's order.
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    // Set explicitly so each button takes focus by Tab and by click, whatever the style's default.
    for (QWidget *w :
         {static_cast<QWidget *>(Button1), static_cast<QWidget *>(Button2), static_cast<QWidget *>(BitBtn1),
          static_cast<QWidget *>(Button3), static_cast<QWidget *>(Button4)})
        w->setFocusPolicy(Qt::StrongFocus);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        // The grid keeps to the top edge and the memo to the bottom edge; both
        // stretch with the width. Everything else keeps its place.
        const QSize size = centralWidget()->size();
        StringGrid1->setGeometry(0, 0, size.width(), kGridHeight);
        Memo1->setGeometry(0, size.height() - kMemoHeight, size.width(), kMemoHeight);
    }
    // The event is always passed on; the filter only reacts to it.
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program, whatever dialogs are open.
    event->accept();
    // quit ends the event loop, and with it any dialogs still open.
    QCoreApplication::quit();
}

// Shows a message only for a failed status; before the form is shown the box gets no parent, so
// startup errors still appear on their own.
void TForm1::reportFailure(const Status &status)
{
    if (!status)
        MessageBox::showError(isVisible() ? this : nullptr, status.message());
}

// An empty notice means nothing to say.
void TForm1::reportNotice(const QString &notice)
{
    if (!notice.isEmpty())
        MessageBox::showError(isVisible() ? this : nullptr, notice);
}

void TForm1::FormCreate()
{
    // The current row starts at the first ad, counted from 1.
    m_workspace.setCurrentRow(1);
    (void)m_workspace.setAdsPath(Workspace::kDefaultAdsPath); // the lock is taken next
    m_workspace.setRubricsPath(Workspace::kDefaultRubricsPath);
    m_workspace.setTemplatePath(Workspace::kDefaultTemplatePath);

    // Another instance working on the same ads file leaves this one read-only.
    const Status locked = m_workspace.lockAds();
    // A rubric list that cannot be read is reported, and the ads still load:
    // skipping them would let the next save wipe every stored ad. A file read
    // only in part is reported too: the operator must know the list lacks it.
    QString rubricsNotice;
    QString adsNotice;
    const Status rubrics = LoadRubricList(&rubricsNotice);
    // The headings are set between loading the rubrics and loading the ads.
    WriteHeadings();
    const Status ads = LoadAdsFile(&adsNotice);
    // What is wrong with the settings file is said; its defaults stand meanwhile.
    QStringList settingsNotices;
    const Status settings = m_workspace.loadSettings(&settingsNotices);
    // Marks the ad order again now that the settings file has been read.
    showAdOrder();
    // Every report comes after all loading, in the order the files were read; failures and notices
    // each show a box of their own.
    reportFailure(locked);
    reportFailure(rubrics);
    reportNotice(rubricsNotice);
    reportFailure(ads);
    reportNotice(adsNotice);
    reportFailure(settings);
    reportNotice(settingsNotices.join(u'\n'));

    // The cell goes to the first ad, column 0, through placeCurrentCell, so the memo is not filled
    // from it.
    if (grid().adCount() > 0)
        placeCurrentCell(1, 0);
}

// On success clears the selector's choice and text so no rubric is preselected; on failure the
// selector is left as it was and the status returned.
Status TForm1::LoadRubricList(QString *notice)
{
    if (Status loaded = m_workspace.loadRubricList(notice); !loaded)
        return loaded;
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    return {};
}

void TForm1::WriteHeadings()
{
    grid().setHeadings({QStringLiteral("К/В"), QStringLiteral("Текст"), QStringLiteral("Рубрика")});
}

Status TForm1::LoadAdsFile(QString *notice)
{
    return m_workspace.loadAds(notice);
}

Status TForm1::SaveAdsFile()
{
    return m_workspace.saveAds();
}

void TForm1::N2Click()
{
    close();
}

void TForm1::N4Click()
{
    Q_EMIT rubricsRequested();
}

void TForm1::N5Click()
{
    Q_EMIT locationsRequested();
}

void TForm1::N7Click()
{
    Q_EMIT aboutRequested();
}

void TForm1::UndoItemClick()
{
    takeHistoryStep(true);
}

void TForm1::RedoItemClick()
{
    takeHistoryStep(false);
}

// Does nothing when the history has no step that way. The cell row and column are taken before the
// step, since the step changes rows and the current index moves with them.
void TForm1::takeHistoryStep(bool back)
{
    const EditHistory &history = m_workspace.history();
    if (!(back ? history.nextUndo() : history.nextRedo()))
        return;
    const int cellRow = currentCellRow();
    const int column = std::max(0, StringGrid1->currentIndex().column());
    const Status taken = back ? m_workspace.undo() : m_workspace.redo();
    if (!taken) {
        // The list is as it was; the rows that went and came back moved the cell.
        placeCurrentCell(cellRow, column);
        reportFailure(taken);
        return;
    }
    // After a step the workspace's current row names the ad to show, in the same column; past the
    // last ad, row 5 of a 4-ad list say, the current cell is cleared instead.
    if (m_workspace.currentRow() <= grid().adCount())
        selectCell(m_workspace.currentRow(), column);
    else
        placeCurrentCell(0, column);
}

void TForm1::FindItemClick()
{
    Q_EMIT findRequested();
}

void TForm1::FindNextItemClick()
{
    Q_EMIT findNextRequested();
}

void TForm1::FindPreviousItemClick()
{
    Q_EMIT findPreviousRequested();
}

void TForm1::Button1Click()
{
    reportFailure(m_workspace.addAd(ComposeAd()));
}

QString TForm1::joinedMemoText() const
{
    // Hard line breaks only: the display wrapping depends on the window's width
    // and must not leak into the stored text.
    return AdFields::joinedLines(Memo1->toPlainText());
}

// Builds the ad from the form: the run count comes from the checked radio button, or from the raw
// text of Edit2 for "other", and stays empty when none is checked.
ComposedAd TForm1::ComposeAd()
{
    QString joined = joinedMemoText();
    Edit3->setText(joined);

    ComposedAd composed;
    if (RadioButton1->isChecked())
        composed.runs = QStringLiteral("1");
    else if (RadioButton2->isChecked())
        composed.runs = QStringLiteral("2");
    else if (RadioButton3->isChecked())
        composed.runs = QStringLiteral("3");
    else if (RadioButton4->isChecked())
        composed.runs = Edit2->text();
    // The move comes after setText has taken its copy, so Edit3 still holds the text.
    composed.text = std::move(joined);
    composed.rubric = ComboBox1->currentText();
    return composed;
}

void TForm1::Button2Click()
{
    Q_EMIT changeRequested();
}

void TForm1::BitBtn1Click()
{
    Q_EMIT deleteRequested();
}

void TForm1::Button3Click()
{
    // The count is shown only when the button is pressed, not updated as ads change.
    const QString count = QString::number(grid().adCount());
    Label4->setText(count);
    // A label with a name of its own is announced by that name alone: the
    // number has to be part of it.
    Label4->setAccessibleName(QStringLiteral("Число объявлений: ") + count);
}

void TForm1::Button4Click()
{
    Q_EMIT buildRequested();
}

// Row counts from 1 and the column is ignored: the memo shows the Text cell of model row row - 1,
// and that row becomes the workspace's current row.
void TForm1::StringGrid1SelectCell(int /*column*/, int row)
{
    Memo1->clear();
    Memo1->setPlainText(grid().cell(row - 1, AdList::Text));
    m_workspace.setCurrentRow(row);
}

// Shows ad row, counted from 1, as a click would: in the current column, or the text column when
// none is current, scrolled into view. When the cell is already current, setCurrentIndex would
// emit no currentChanged, so the memo is reloaded directly.
void TForm1::selectAdAsClick(int row)
{
    const QModelIndex current = StringGrid1->currentIndex();
    const QModelIndex target = grid().index(row - 1, current.isValid() ? current.column() : AdList::Text);
    StringGrid1->scrollTo(target);
    if (target == current)
        StringGrid1SelectCell(target.column(), row); // a click on the current cell runs it again
    else
        StringGrid1->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
}

void TForm1::PreviewIssueClick()
{
    Q_EMIT previewRequested();
}

// Puts the cell on the row the build's selection names, in the column kept before the model reset,
// without loading the memo; the memo is replaced only when the selection carries a text, and the
// save status is reported last.
void TForm1::showBuiltIssue(const Workspace::BuildOutcome &outcome)
{
    const Expiry::Selection &selection = outcome.selection;
    placeCurrentCell(selection.cellRow, m_columnBeforeReset);
    if (selection.memoText) {
        Memo1->clear();
        Memo1->setPlainText(*selection.memoText);
    }
    reportFailure(outcome.saved);
}

void TForm1::keepShownRubric()
{
    // findText gives -1 for text that is no rubric, leaving nothing selected; setEditText then
    // restores the text exactly as it was shown.
    ComboBox1->setCurrentIndex(ComboBox1->findText(m_rubricShown));
    ComboBox1->setEditText(m_rubricShown);
}

void TForm1::showAdOrder()
{
    const bool alphabetical = m_workspace.adOrder() == AdOrder::Order::Alphabetical;
    AlphabeticalOrderItem->setChecked(alphabetical);
    ListOrderItem->setChecked(!alphabetical);
}

// Saves only when the chosen order differs from the workspace's; showAdOrder then sets the check
// marks from what the workspace reports afterwards.
void TForm1::AdOrderItemClick(QAction *item)
{
    const AdOrder::Order order =
        item == AlphabeticalOrderItem ? AdOrder::Order::Alphabetical : AdOrder::Order::List;
    if (order != m_workspace.adOrder())
        reportFailure(m_workspace.saveAdOrder(order));
    showAdOrder();
}

void TForm1::TakeBackIssueClick()
{
    // Three outcomes: the record cannot be read and the failure is reported, there is no issue to
    // take back, or there is one to confirm.
    const Result<std::optional<Workspace::TakeBack>> last = m_workspace.lastIssue();
    if (!last) {
        reportFailure(last.status());
        return;
    }
    if (!last.value()) {
        MessageBox::showInformation(
            this, QStringLiteral("Нет выпуска, который можно отменить: в папке «Выпуски» рядом с "
                                 "файлом объявлений нет записей о выпусках."));
        return;
    }
    const Workspace::TakeBack &takeBack = *last.value();
    // The question names the build time as day.month.year hours:minutes, the document it went to,
    // and how many ads come back.
    QString question =
        QStringLiteral(
            "Отменить выпуск от %1, сохранённый в «%2»?\n\nСписок объявлений и файл объявлений вернутся "
            "к состоянию до этого выпуска (объявлений: %3). Сам документ выпуска не изменится.")
            .arg(QLocale(QLocale::Russian)
                     .toString(takeBack.record.builtAt, QStringLiteral("dd.MM.yyyy HH:mm")),
                 takeBack.record.target)
            .arg(takeBack.adsToRestore);
    // A nonzero count of changes made since that issue adds a warning that they will be lost.
    if (takeBack.changedSince > 0)
        question += QStringLiteral("\n\nВнимание: после этого выпуска объявления менялись (отличий: %1). "
                                   "Эти изменения будут потеряны.")
                        .arg(takeBack.changedSince);
    if (!MessageBox::ask(this, question))
        return;
    if (Status restored = m_workspace.takeBack(takeBack.record); !restored) {
        reportFailure(restored);
        return;
    }
    // After a restore the cell goes to the first ad without loading the memo, as at startup.
    if (grid().adCount() > 0)
        placeCurrentCell(1, 0);
}

void TForm1::SavePdfClick()
{
    // The document is looked up from the ads file's path; a failure ends here with its message.
    const Result<QString> document = PdfExport::lastIssueDocument(m_workspace.adsPath());
    if (!document) {
        reportFailure(document.status());
        return;
    }
    OfficeProgress progress(
        QStringLiteral("LibreOffice сохраняет «%1» в PDF…").arg(QFileInfo(document.value()).fileName()),
        this);
    const Result<QString> pdf = PdfExport::convert(document.value(), progress.options());
    // When finish() returns true nothing more is shown, neither the result nor a failure.
    if (progress.finish())
        return;
    if (!pdf) {
        reportFailure(pdf.status());
        return;
    }
    MessageBox::showInformation(this, QStringLiteral("PDF сохранён: «%1».").arg(pdf.value()));
}

int TForm1::currentCellRow() const
{
    const QModelIndex current = StringGrid1->currentIndex();
    // Counted from 1, with 0 when no cell is current.
    return current.isValid() ? current.row() + 1 : 0;
}

void TForm1::placeCurrentCell(int row, int column)
{
    // A row below 1 gives an invalid index, which clears the current cell.
    const QModelIndex cell = row >= 1 ? grid().index(row - 1, column) : QModelIndex();
    // m_placingCell is true only during this call and then restored, so the currentChanged handler
    // skips the memo; NoUpdate leaves the selection as it is.
    const QScopedValueRollback placing(m_placingCell, true);
    StringGrid1->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
}

// Unlike placeCurrentCell, this selects the cell and loads its text into the memo; row counts from
// 1.
void TForm1::selectCell(int row, int column)
{
    const QModelIndex cell = grid().index(row - 1, column);
    StringGrid1->scrollTo(cell);
    if (cell == StringGrid1->currentIndex()) {
        // A click on the current cell selects it again.
        StringGrid1->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect);
        StringGrid1SelectCell(column, row);
    } else {
        StringGrid1->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    }
}

void TForm1::buildCounterLine()
{
    CounterLine = new QLabel(this);
    CounterLine->setObjectName(QStringLiteral("CounterLine"));
    CounterLine->setWordWrap(true);
    CounterLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The window keeps its width whatever the line says: it wraps within two
    // lines of the status font, a fixed height, so the client area never moves.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    CounterLine->setFont(font);
    // An Ignored horizontal policy and a 1-pixel minimum keep the text's width from ever widening
    // the window.
    CounterLine->setMinimumWidth(1);
    CounterLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Two lines of the font plus 2 pixels; with a line spacing of 13 the line is 28 pixels high.
    CounterLine->setFixedHeight(2 * QFontMetrics(font).lineSpacing() + 2);
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(CounterLine, 1);

    m_announceCounter = new QTimer(this);
    m_announceCounter->setSingleShot(true);
    // start() restarts a running single-shot timer, so the accessible name takes the text only
    // after 700 ms with no further change.
    m_announceCounter->setInterval(700);
    connect(m_announceCounter, &QTimer::timeout, this,
            [this] { CounterLine->setAccessibleName(CounterLine->text()); });

    // Each input the summary reads updates the line when it changes.
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TForm1::updateCounterLine);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TForm1::updateCounterLine);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm1::updateCounterLine);
    for (QRadioButton *button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        connect(button, &QRadioButton::toggled, this, &TForm1::updateCounterLine);
    updateCounterLine();
    // The first name is set at once, without waiting for the timer.
    CounterLine->setAccessibleName(CounterLine->text());
}

void TForm1::updateCounterLine()
{
    // Stays 0 when no radio button is checked.
    int insertions = 0;
    if (RadioButton1->isChecked())
        insertions = 1;
    else if (RadioButton2->isChecked())
        insertions = 2;
    else if (RadioButton3->isChecked())
        insertions = 3;
    else if (RadioButton4->isChecked())
        insertions = Edit2->text().trimmed().toInt(); // 0 when it is no number
    const AdSummary summary =
        summariseAd(joinedMemoText(), ComboBox1->currentText(), insertions, m_workspace.rateCard());
    CounterLine->setText(summary.line);
    CounterLine->setToolTip(summary.detail.isEmpty() ? summary.line : summary.line + u'\n' + summary.detail);
    QPalette pal = CounterLine->palette();
    // Dark red when the ad is over the limit, otherwise the window's own text colour.
    pal.setColor(QPalette::WindowText,
                 summary.overLimit ? QColor(192, 0, 0) : palette().color(QPalette::WindowText));
    CounterLine->setPalette(pal);
    m_announceCounter->start();
}

void TForm1::changeEvent(QEvent *event)
{
    // The rate card may have been edited meanwhile, by hand or in its dialog.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && CounterLine)
        updateCounterLine();
    // So may the orders waiting on the server: counted again, at most every few seconds.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && TakeOrdersItem &&
        (!m_waitingCounted.isValid() || m_waitingCounted.hasExpired(5000)))
        refreshWaitingOrders();
    QMainWindow::changeEvent(event);
}

void TForm1::refreshWaitingOrders()
{
    // Anywhere but a server, the item is hidden and the minute timer stopped.
    const bool shared = OrderBook::isServerLocation(m_workspace.orderBookLocation());
    TakeOrdersItem->setVisible(shared);
    if (!shared) {
        m_waitingOrdersTimer->stop();
        return;
    }
    if (!m_waitingOrdersTimer->isActive())
        m_waitingOrdersTimer->start();
    // Stamps the time of this count, which changeEvent reads to count at most every 5 seconds.
    m_waitingCounted.start();
    const Result<int> waiting = m_workspace.waitingOrders();
    // When the server cannot be reached, the item stays visible but disabled, with the reason as
    // its tooltip.
    if (!waiting) {
        TakeOrdersItem->setText(QStringLiteral("Забрать новые (сервер недоступен)"));
        TakeOrdersItem->setToolTip(messageForDisplay(waiting.status().message()));
        TakeOrdersItem->setEnabled(false);
        return;
    }
    TakeOrdersItem->setText(QStringLiteral("Забрать новые (%1)").arg(waiting.value()));
    TakeOrdersItem->setToolTip(
        QStringLiteral("Добавить в список объявления заказов, принятых на других компьютерах"));
    // Enabled only when some orders are waiting: a count of 0 shows "(0)" greyed out.
    TakeOrdersItem->setEnabled(waiting.value() > 0);
}

void TForm1::TakeOrdersItemClick()
{
    const Result<int> taken = m_workspace.takeWaitingOrders();
    // A failure keeps the original status code and adds a prefix saying no orders were taken.
    if (!taken)
        reportFailure(Status::failure(QStringLiteral("Новые заказы не забраны: ") + taken.status().message(),
                                      taken.status().code()));
    else
        MessageBox::showInformation(this, QStringLiteral("Забрано заказов: %1.").arg(taken.value()));
    // The count is read again whether taking succeeded or failed.
    refreshWaitingOrders();
}
