/*
 * Builds a modeless window with two date fields, a three-column table of issues and a totals line,
 * filled from IssueCostReport::read over the workspace's ads path. Each date change and each
 * showReport ends in refresh, which replaces m_report and rebuilds every table row. saveCsvClick
 * writes whatever m_report holds, so the CSV always matches the table last shown. A failed read
 * leaves an empty report carrying the chosen dates and turns saving off.
 */
#include "ui/IssueCostWindow.h"

#include "files/AtomicFile.h"
#include "ui/MessageBox.h"
#include "ui/ReportControls.h"
#include "workspace/Workspace.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

IssueCostWindow::IssueCostWindow(Workspace &workspace, QWidget *parent)
    : QDialog(parent, Qt::Window), m_workspace(workspace),
      m_csvDialog(FileDialog::Save, {u"CSV (*.csv)"_s, u"Все файлы (*)"_s}, u"csv"_s,
                  u"Стоимость выпусков.csv"_s)
{
    setObjectName(u"IssueCost"_s);
    setWindowTitle(u"Стоимость выпусков"_s);
    setModal(false);
    resize(460, 380);

    auto *layout = new QVBoxLayout(this);
    auto *dates = new QHBoxLayout;
    // Every date field is wired to refresh, so changing either date rereads the archive at once.
    auto dateEdit = [this](const char *name, const QString &accessibleName) {
        QDateEdit *edit = ReportControls::dateEdit(this, name, accessibleName);
        connect(edit, &QDateEdit::dateChanged, this, &IssueCostWindow::refresh);
        return edit;
    };
    FromEdit = dateEdit("FromEdit", u"Выпуски с даты"_s);
    ToEdit = dateEdit("ToEdit", u"Выпуски по дату"_s);
    auto *fromLabel = new QLabel(u"&С:"_s, this);
    fromLabel->setBuddy(FromEdit);
    auto *toLabel = new QLabel(u"&по:"_s, this);
    toLabel->setBuddy(ToEdit);
    dates->addWidget(fromLabel);
    dates->addWidget(FromEdit);
    dates->addWidget(toLabel);
    dates->addWidget(ToEdit);
    dates->addStretch(1);

    IssueTable = ReportControls::table(this, "IssueTable", u"Выпуски"_s);
    IssueTable->setColumnCount(3);
    IssueTable->setHorizontalHeaderLabels({u"Дата"_s, u"Объявлений"_s, u"Сумма"_s});

    TotalLabel = ReportControls::totalLabel(this);

    auto *buttons = new QHBoxLayout;
    SaveCsvButton = new QPushButton(u"Сохранить в &CSV…"_s, this);
    SaveCsvButton->setObjectName(u"SaveCsvButton"_s);
    CloseButton = new QPushButton(u"Закрыть"_s, this);
    CloseButton->setObjectName(u"CloseButton"_s);
    buttons->addStretch(1);
    buttons->addWidget(SaveCsvButton);
    buttons->addWidget(CloseButton);
    connect(SaveCsvButton, &QPushButton::clicked, this, &IssueCostWindow::saveCsvClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::hide);

    layout->addLayout(dates);
    layout->addWidget(IssueTable, 1);
    layout->addWidget(TotalLabel);
    layout->addLayout(buttons);
}

void IssueCostWindow::showReport()
{
    // Only the first showing sets the range, from the first of the current month to today (on 17
    // March: 01.03 to 17.03). The signal blockers keep the two setDate calls from each starting a
    // refresh before the single refresh below.
    if (!m_shownBefore) {
        m_shownBefore = true;
        const QDate today = QDate::currentDate();
        const QSignalBlocker fromBlocked(FromEdit);
        const QSignalBlocker toBlocked(ToEdit);
        FromEdit->setDate(QDate(today.year(), today.month(), 1));
        ToEdit->setDate(today);
    }
    refresh();
    show();
    raise();
    activateWindow();
}

void IssueCostWindow::refresh()
{
    const Result<IssueCostReport::Report> read =
        IssueCostReport::read(m_workspace.adsPath(), FromEdit->date(), ToEdit->date());
    if (read) {
        m_report = read.value();
    } else {
        // On a failed read the report is emptied but keeps the window's dates, so the table shows
        // no rows instead of rows left over from the previous range.
        m_report = IssueCostReport::Report();
        m_report.from = FromEdit->date();
        m_report.to = ToEdit->date();
    }
    // The row count is set first, dropping surplus rows, and then every cell gets a new item.
    IssueTable->setRowCount(int(m_report.rows.size()));
    for (int r = 0; r < int(m_report.rows.size()); ++r) {
        const IssueCostReport::Row &row = m_report.rows[size_t(r)];
        // A row without a sum (no rates applied) shows "нет тарифов" instead of an amount.
        const QString cells[] = {row.builtAt.toString(u"dd.MM.yyyy HH:mm"_s), QString::number(row.ads),
                                 row.sum ? row.sum->toDisplayString() : u"нет тарифов"_s};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // The count and sum columns are right-aligned; the date column keeps the default
            // alignment.
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            IssueTable->setItem(r, c, item);
        }
    }
    QString total;
    // The totals line takes the first case that applies: a read failure, then reversed dates, then
    // the last line of the report's text form, trimmed first so a trailing line break does not
    // leave an empty last line.
    if (!read)
        total = u"Записи о выпусках не читаются: "_s + read.status().message();
    else if (ToEdit->date() < FromEdit->date())
        total = u"Дата «по» раньше даты «с»: выпусков нет."_s;
    else
        total = IssueCostReport::toText(m_report).trimmed().section(u'\n', -1);
    TotalLabel->setText(total);
    TotalLabel->setAccessibleName(total);
    // Saving depends only on the read succeeding, so reversed dates still allow an empty report to
    // be saved.
    SaveCsvButton->setEnabled(read.ok());
}

void IssueCostWindow::saveCsvClick()
{
    // An empty result means the file dialog was cancelled.
    const std::optional<QString> path = m_csvDialog.run(this);
    if (!path)
        return;
    // A failed write shows the path and the reason; m_report and the table are left as they were.
    if (Status written = AtomicFile::write(*path, IssueCostReport::toCsv(m_report)); !written)
        MessageBox::showError(this, u"Отчёт в «%1» не сохранён: %2"_s.arg(*path, written.message()));
}
