#pragma once

#include "issue/IssueCostReport.h"
#include "ui/FileDialog.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class Workspace;

// "Заказы > Стоимость выпусков…": what the issues built between two dates
// were worth, a row per issue (date, ads, sum) read from the issue archive
// beside the ads file, with the totals, and the table saved as CSV for a
// spreadsheet. Modeless; the table is read again when it is shown and when a
// date changes.
class IssueCostWindow : public QDialog
{
    Q_OBJECT

public:
    explicit IssueCostWindow(Workspace &workspace, QWidget *parent = nullptr);

    // Shows the window with the table read afresh; the first time, for the
    // current month up to today.
    void showReport();

    // Reads the archive again for the dates in the window.
    void refresh();

    // Asks for a file and saves the table there as CSV; a failure is a
    // message box.
    void saveCsvClick();

    const IssueCostReport::Report &report() const { return m_report; }

private:
    Workspace &m_workspace;
    IssueCostReport::Report m_report;
    FileDialog m_csvDialog;
    bool m_shownBefore = false;

    QDateEdit *FromEdit = nullptr;
    QDateEdit *ToEdit = nullptr;
    QTableWidget *IssueTable = nullptr;
    QLabel *TotalLabel = nullptr;
    QPushButton *SaveCsvButton = nullptr;
    QPushButton *CloseButton = nullptr;
};
