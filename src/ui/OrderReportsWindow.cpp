/*
 * Shows one of three order-book reports in a table and saves the shown table as CSV. A change of
 * kind or date calls refresh. refresh reads the book through the workspace and builds an
 * OrderReports table or a problem message. It then fills the table and the total line and keeps
 * the CSV bytes that saveCsvClick writes. showReports sets both dates to today on the first
 * showing only, then refreshes.
 */
#include "ui/OrderReportsWindow.h"

#include "files/AtomicFile.h"
#include "orders/OrderReports.h"
#include "ui/MessageBox.h"
#include "ui/ReportControls.h"
#include "workspace/Workspace.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

OrderReportsWindow::OrderReportsWindow(Workspace &workspace, QWidget *parent)
    : QDialog(parent, Qt::Window), m_workspace(workspace),
      m_csvDialog(FileDialog::Save, {u"CSV (*.csv)"_s, u"Все файлы (*)"_s}, u"csv"_s,
                  u"Отчёт по заказам.csv"_s)
{
    setObjectName(u"OrderReports"_s);
    setWindowTitle(u"Отчёты по заказам"_s);
    setModal(false);
    resize(620, 420);

    KindBox = new QComboBox(this);
    KindBox->setObjectName(u"KindBox"_s);
    KindBox->setAccessibleName(u"Отчёт"_s);
    // The item data holds the Kind value, which refresh reads back, so the order of items does not
    // matter.
    KindBox->addItem(u"Выручка за день"_s, Takings);
    KindBox->addItem(u"Заказы за период"_s, Period);
    KindBox->addItem(u"Рекламодатели за период"_s, Advertisers);
    auto dateEdit = [this](const char *name, const QString &accessibleName) {
        QDateEdit *edit = ReportControls::dateEdit(this, name, accessibleName);
        // Every date change rebuilds the report at once.
        connect(edit, &QDateEdit::dateChanged, this, &OrderReportsWindow::refresh);
        return edit;
    };
    FromEdit = dateEdit("FromEdit", u"С даты"_s);
    ToEdit = dateEdit("ToEdit", u"По дату"_s);
    auto *kindLabel = new QLabel(u"&Отчёт:"_s, this);
    kindLabel->setBuddy(KindBox);
    auto *fromLabel = new QLabel(u"&С:"_s, this);
    fromLabel->setBuddy(FromEdit);
    ToLabel = new QLabel(u"&по:"_s, this);
    ToLabel->setBuddy(ToEdit);
    auto *choice = new QHBoxLayout;
    choice->addWidget(kindLabel);
    choice->addWidget(KindBox);
    choice->addWidget(fromLabel);
    choice->addWidget(FromEdit);
    choice->addWidget(ToLabel);
    choice->addWidget(ToEdit);
    choice->addStretch(1);

    ReportTable = ReportControls::table(this, "ReportTable", u"Отчёт"_s);
    TotalLabel = ReportControls::totalLabel(this);

    SaveCsvButton = new QPushButton(u"Сохранить в &CSV…"_s, this);
    SaveCsvButton->setObjectName(u"SaveCsvButton"_s);
    CloseButton = new QPushButton(u"Закрыть"_s, this);
    CloseButton->setObjectName(u"CloseButton"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveCsvButton);
    buttons->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(ReportTable, 1);
    layout->addWidget(TotalLabel);
    layout->addLayout(buttons);

    connect(KindBox, &QComboBox::currentIndexChanged, this, &OrderReportsWindow::refresh);
    connect(SaveCsvButton, &QPushButton::clicked, this, &OrderReportsWindow::saveCsvClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::hide);
}

void OrderReportsWindow::showReports()
{
    if (!m_shownBefore) {
        m_shownBefore = true;
        const QDate today = QDate::currentDate();
        // Blocking signals stops the two setDate calls from refreshing twice; a single refresh
        // follows below.
        const QSignalBlocker fromBlocked(FromEdit);
        const QSignalBlocker toBlocked(ToEdit);
        FromEdit->setDate(today);
        ToEdit->setDate(today);
    }
    refresh();
    show();
    raise();
    activateWindow();
}

void OrderReportsWindow::refresh()
{
    // A takings report covers one day, so the "по" date and its label are hidden and to is set
    // equal to from.
    const Kind kind = Kind(KindBox->currentData().toInt());
    ToEdit->setVisible(kind != Takings);
    ToLabel->setVisible(kind != Takings);
    const QDate from = FromEdit->date();
    const QDate to = kind == Takings ? from : ToEdit->date();

    // The CSV is cleared first, so after any problem it stays empty and the save button is
    // disabled; a stale report cannot be saved.
    m_csv.clear();
    QString problem;
    OrderReports::Table table;
    // The checks run in order: a missing book, then a reversed range (from the 10th to the 9th
    // gives the message without querying the book), then the chosen report.
    if (const Result<OrderBook *> book = m_workspace.orderBook(); !book) {
        problem = book.status().message();
    } else if (to < from) {
        problem = u"Дата «по» раньше даты «с»: заказов нет."_s;
    } else if (kind == Takings) {
        if (const Result<TakingsReport> report = book.value()->takings(from); report)
            table = OrderReports::takings(report.value());
        else
            problem = report.status().message();
    } else if (kind == Period) {
        if (const Result<PeriodReport> report = book.value()->period(from, to); report)
            table = OrderReports::period(report.value(), from, to);
        else
            problem = report.status().message();
    } else if (const Result<QList<AdvertiserTotal>> report = book.value()->advertisers(from, to); report) {
        table = OrderReports::advertisers(report.value(), from, to);
    } else {
        problem = report.status().message();
    }
    if (problem.isEmpty())
        m_csv = OrderReports::toCsv(table);

    // On a problem the table is still default-made, and the view is refilled from it.
    ReportTable->clear();
    ReportTable->setColumnCount(int(table.header.size()));
    ReportTable->setHorizontalHeaderLabels(table.header);
    ReportTable->setRowCount(int(table.rows.size()));
    for (int r = 0; r < int(table.rows.size()); ++r) {
        for (int c = 0; c < int(table.rows[r].size()); ++c)
            ReportTable->setItem(r, c, new QTableWidgetItem(table.rows[r][c]));
    }
    QString totalText = problem;
    if (problem.isEmpty()) {
        QStringList parts;
        // Columns 0 and 1 give no entry. Each later column gives its header in lower case, a colon
        // and its total; header "Сумма" with total "1200" gives "сумма: 1200".
        for (qsizetype c = 2; c < table.total.size(); ++c)
            parts << table.header[c].toLower() + u": "_s + table.total[c];
        totalText = u"Итого — "_s + parts.join(u", "_s);
    }
    TotalLabel->setText(totalText);
    // The accessible name follows the text, so assistive technology announces the current total or
    // problem.
    TotalLabel->setAccessibleName(totalText);
    SaveCsvButton->setEnabled(!m_csv.isEmpty());
}

void OrderReportsWindow::saveCsvClick()
{
    // nullopt when the operator cancels the file dialog; nothing is written then.
    const std::optional<QString> path = m_csvDialog.run(this);
    if (!path)
        return;
    // The bytes are those of the last refresh, not recomputed here.
    if (Status written = AtomicFile::write(*path, m_csv); !written)
        MessageBox::showError(this, u"Отчёт в «%1» не сохранён: %2"_s.arg(*path, written.message()));
}
