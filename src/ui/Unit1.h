#pragma once

#include "files/Status.h"
#include "workspace/Workspace.h"

#include <QElapsedTimer>
#include <QMainWindow>

class AdGridView;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// The main window: the ad grid, the controls an ad is composed from, the menu.
// It works on the workspace it is handed; the dialogs its commands open are
// asked for through its signals, never reached for.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(Workspace &workspace, QWidget *parent = nullptr);
    ~TForm1() override;

    Workspace &workspace() { return m_workspace; }
    // The one copy of the ad list while the program runs.
    AdGridModel &grid() { return m_workspace.ads(); }

    // Rewrites the ads file at AdsPath from the grid.
    Status SaveAdsFile();

    // Composes an ad from the memo, the count of insertions and the rubric
    // selector, and leaves the joined text in Edit3. The memo's lines are taken
    // as typed (its hard line breaks, not its display wrapping) and joined with
    // one space; a line break at the very end adds nothing.
    ComposedAd ComposeAd();

    void N2Click();
    void N4Click();
    void N5Click();
    void N7Click();
    void UndoItemClick();
    void RedoItemClick();
    void FindItemClick();
    void FindNextItemClick();
    void FindPreviousItemClick();
    void Button1Click();
    void Button2Click();
    void BitBtn1Click();
    void Button3Click();
    void Button4Click();
    void StringGrid1SelectCell(int column, int row);
    void PreviewIssueClick();
    // Puts the grid's current cell and the memo where the issue just built
    // left them (the grid was reset in one go: as removing the run-out rows
    // one by one would have), and reports a failure to rewrite the ads file.
    void showBuiltIssue(const Workspace::BuildOutcome &outcome);
    void TakeBackIssueClick();
    void SavePdfClick();
    // "Выпуск" > "Порядок объявлений": the item chosen is stored in the
    // settings file; when that fails, the message says why and the check mark
    // goes back to the order in force.
    void AdOrderItemClick(QAction *item);
    // "Забрать новые (N)": the orders waiting on the server taken into the list.
    void TakeOrdersItemClick();
    // Counts the orders waiting on the server into the item's text; hides the
    // item unless the order book is on a server.
    void refreshWaitingOrders();

    // Makes row (1-based) the grid's current row as a click on it would: the
    // memo shows its text, CurrentRow follows, and the grid scrolls to it.
    void selectAdAsClick(int row);

    // The grid's current row (1-based), 0 when no cell is current.
    int currentCellRow() const;
    // Puts the grid's current cell on row (1-based) in the column it has now,
    // without running the selection handler; row 0 leaves no cell current.
    void placeCurrentCell(int row, int column);
    // Makes the cell at row (1-based) and column the grid's current cell exactly
    // as a click on it would (the memo shows the ad's text, CurrentRow follows)
    // and scrolls the grid to it.
    void selectCell(int row, int column);

    // Tells again, under the memo, how long the ad in the controls is and what
    // it costs by the rate card as its file is now (AdSummary).
    void updateCounterLine();

Q_SIGNALS:
    // The commands that open another window.
    void rubricsRequested();        // Рубрики > Добавить
    void importRequested();         // Файл > Импорт объявлений…
    void exportRequested();         // Файл > Экспорт объявлений…
    void locationsRequested();      // Директории
    void aboutRequested();          // Справка > О программе
    void changeRequested();         // "Изменить"
    void deleteRequested();         // "Удалить"
    void buildRequested();          // "Создать"
    void previewRequested();        // Выпуск > Предпросмотр…
    void rateCardRequested();       // Заказы > Тарифы…
    void issueCostRequested();      // Заказы > Стоимость выпусков…
    void intakeRequested();         // Заказы > Приём…
    void orderReportsRequested();   // Заказы > Отчёты…
    void renewalRequested();        // Заказы > Продление…
    void issuePagesRequested();     // Выпуск > Страницы выпуска…
    void saveForWebsiteRequested(); // Выпуск > Сохранить для сайта…
    void findRequested();
    void findNextRequested();
    void findPreviousRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Checks the order item of the workspace's order.
    void showAdOrder();

    // The controls and menu items by their design names, which are also their
    // objectNames: tests find them by those.
    AdGridView *StringGrid1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QRadioButton *RadioButton4 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QFrame *Bevel1 = nullptr;
    QFrame *Bevel2 = nullptr;
    // Under the memo, in a status line of its own: the ad's count and price.
    QLabel *CounterLine = nullptr;

    QAction *N2 = nullptr;                  // Файл > Выход
    QAction *ImportAdsItem = nullptr;       // Файл > Импорт объявлений…
    QAction *ExportAdsItem = nullptr;       // Файл > Экспорт объявлений…
    QAction *N4 = nullptr;                  // Рубрики > Добавить
    QAction *N5 = nullptr;                  // Директории
    QAction *N7 = nullptr;                  // Справка > О программе
    QAction *PreviewIssueAction = nullptr;  // Выпуск > Предпросмотр…
    QAction *TakeBackIssueAction = nullptr; // Выпуск > Отменить последний выпуск
    QAction *SavePdfAction = nullptr;       // Выпуск > Сохранить в PDF…
    QAction *SaveForWebsiteAction = nullptr; // Выпуск > Сохранить для сайта…
    QAction *RateCardItem = nullptr;         // Заказы > Тарифы…
    QAction *IssueCostItem = nullptr;        // Заказы > Стоимость выпусков…
    QAction *IntakeItem = nullptr;           // Заказы > Приём…
    QAction *OrderReportsItem = nullptr;     // Заказы > Отчёты…
    QAction *RenewalItem = nullptr;          // Заказы > Продление…
    QAction *TakeOrdersItem = nullptr; // Заказы > Забрать новые (N), on a shared desk only
    QAction *IssuePagesAction = nullptr; // Выпуск > Страницы выпуска…
    QAction *ListOrderItem = nullptr; // Выпуск > Порядок объявлений > Как в списке
    QAction *AlphabeticalOrderItem = nullptr; // Выпуск > Порядок объявлений > По алфавиту

    // Правка: taking edits back and making them again, and finding ads.
    QAction *UndoItem = nullptr;
    QAction *RedoItem = nullptr;
    QAction *FindItem = nullptr;
    QAction *FindNextItem = nullptr;
    QAction *FindPreviousItem = nullptr;

    void buildControls();
    void buildMenu();
    void buildEditMenu();
    void updateEditMenu();
    void takeHistoryStep(bool back);
    void FormCreate();
    // Each sets notice to what the file's reading left out (empty when nothing).
    Status LoadRubricList(QString *notice);
    void WriteHeadings();
    Status LoadAdsFile(QString *notice);
    void reportFailure(const Status &status);
    void reportNotice(const QString &notice);

    void keepShownRubric();
    void buildCounterLine();
    // The memo's text as an ad stores it: its hard lines joined by a space.
    QString joinedMemoText() const;

    Workspace &m_workspace;
    bool m_placingCell = false; // placeCurrentCell() is moving the cell: not a selection
    // The column of the current cell when the grid was last reset, which
    // loses the current cell.
    int m_columnBeforeReset = 0;
    QString m_rubricShown; // the selector's text while rubrics are being added
    // Screen readers hear the counter line once typing pauses, not on every key.
    QTimer *m_announceCounter = nullptr;
    QTimer *m_waitingOrdersTimer = nullptr; // counts the orders waiting on the server every minute
    QElapsedTimer m_waitingCounted;         // since they were last counted
};

// The main window's font: bold fixed-pitch Cyrillic, 13 pixels high.
QFont mainWindowFont();
