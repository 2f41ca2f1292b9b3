/*
 * Shows the two renewal lists from Workspace::renewals in read-only tables on two tabs, and saves
 * the list of the tab in front as CSV. refresh is the only place that reads the workspace: it
 * keeps both lists in m_lastInsertion and m_ranOut, refills the tables from them, puts each count
 * into its tab title and shows the notice label only when the workspace gave a notice.
 * saveCsvClick writes from those stored lists, not from the table cells, so the file holds what
 * the last refresh read. showRenewals refreshes before showing, and Close only hides the window,
 * so the next opening reuses it and reads again.
 */
#include "ui/RenewalWindow.h"

#include "ui/MessageBox.h"
#include "ui/ReportControls.h"
#include "workspace/Workspace.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one renewal table on the shared read-only report table; its five headers must stay in the
// same order as the cells that fill puts into each row.
QTableWidget *entryTable(QWidget *parent, const char *name, const QString &accessibleName)
{
    QTableWidget *table = ReportControls::table(parent, name, accessibleName);
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({u"Телефон"_s, u"Имя"_s, u"Текст"_s, u"Рубрика"_s, u"Откуда телефон"_s});
    // The text takes what the other columns leave.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // ReportControls::table makes every column stretch, so the call before sets them all back to
    // Interactive and only column 2, the text, takes the spare width.
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    return table;
}

// Sets the row count to the list's size, so rows left over from a longer list go, and puts a new
// item in every cell; the table owns each item, and an empty list leaves no rows.
void fill(QTableWidget *table, const QList<Renewal::Entry> &entries)
{
    table->setRowCount(int(entries.size()));
    for (int row = 0; row < int(entries.size()); ++row) {
        const Renewal::Entry &entry = entries[row];
        // The cells follow the header order of entryTable; the contact is shown by the name
        // Renewal::contactName gives it.
        const QString cells[] = {entry.telephone, entry.name, entry.text, entry.rubric,
                                 Renewal::contactName(entry.contact)};
        for (int column = 0; column < 5; ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}

} // namespace

RenewalWindow::RenewalWindow(Workspace &workspace, QWidget *parent)
    : QDialog(parent, Qt::Window), m_workspace(workspace),
      m_csvDialog(FileDialog::Save, {u"CSV (*.csv)"_s, u"Все файлы (*)"_s}, u"csv"_s, u"Продление.csv"_s)
{
    setObjectName(u"Renewal"_s);
    setWindowTitle(u"Продление объявлений"_s);
    // Together with Qt::Window this makes a separate top-level window that can stay open beside
    // the main form.
    setModal(false);
    resize(700, 440);

    Lists = new QTabWidget(this);
    Lists->setObjectName(u"Lists"_s);
    LastInsertionTable = entryTable(this, "LastInsertionTable", u"Последний выход в следующем выпуске"_s);
    RanOutTable = entryTable(this, "RanOutTable", u"Закончились в последнем выпуске"_s);
    Lists->addTab(LastInsertionTable, u"Последний выход в следующем выпуске"_s);
    Lists->addTab(RanOutTable, u"Закончились в последнем выпуске"_s);

    NoticeLabel = new QLabel(this);
    NoticeLabel->setObjectName(u"NoticeLabel"_s);
    NoticeLabel->setWordWrap(true);

    RefreshButton = new QPushButton(u"&Обновить"_s, this);
    RefreshButton->setObjectName(u"RefreshButton"_s);
    SaveCsvButton = new QPushButton(u"Сохранить в &CSV…"_s, this);
    SaveCsvButton->setObjectName(u"SaveCsvButton"_s);
    CloseButton = new QPushButton(u"Закрыть"_s, this);
    CloseButton->setObjectName(u"CloseButton"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(RefreshButton);
    buttons->addStretch(1);
    buttons->addWidget(SaveCsvButton);
    buttons->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Lists, 1);
    layout->addWidget(NoticeLabel);
    layout->addLayout(buttons);

    connect(RefreshButton, &QPushButton::clicked, this, &RenewalWindow::refresh);
    connect(SaveCsvButton, &QPushButton::clicked, this, &RenewalWindow::saveCsvClick);
    // Close hides rather than closes for good, so the window and its stored lists are reused by
    // the next showRenewals.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::hide);
}

void RenewalWindow::showRenewals()
{
    refresh();
    show();
    raise();
    activateWindow();
}

void RenewalWindow::refresh()
{
    Workspace::Renewals lists = m_workspace.renewals();
    m_lastInsertion = std::move(lists.lastInsertion);
    m_ranOut = std::move(lists.ranOut);
    fill(LastInsertionTable, m_lastInsertion);
    fill(RanOutTable, m_ranOut);
    // Tab 0 holds the last-insertion list and tab 1 the ran-out list, the order the constructor
    // added them; three entries give a title ending in "(3)".
    Lists->setTabText(0, u"Последний выход в следующем выпуске (%1)"_s.arg(m_lastInsertion.size()));
    Lists->setTabText(1, u"Закончились в последнем выпуске (%1)"_s.arg(m_ranOut.size()));
    NoticeLabel->setText(lists.notice);
    NoticeLabel->setVisible(!lists.notice.isEmpty());
}

void RenewalWindow::saveCsvClick()
{
    const std::optional<QString> path = m_csvDialog.run(this);
    if (!path)
        return;
    // Index 0 picks the last-insertion list and any other index the ran-out one; only these two
    // tabs exist. A cancelled file dialog has already returned.
    const QList<Renewal::Entry> &entries = Lists->currentIndex() == 0 ? m_lastInsertion : m_ranOut;
    // Only a failed write says anything, naming the path and the status message.
    if (Status written = Renewal::writeCsv(*path, entries); !written)
        MessageBox::showError(this, u"Список в «%1» не сохранён: %2"_s.arg(*path, written.message()));
}
