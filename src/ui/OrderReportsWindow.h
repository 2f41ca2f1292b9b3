#pragma once

#include "ui/FileDialog.h"

#include <QByteArray>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class Workspace;

// "Заказы > Отчёты…": the order book's reports on screen, each saved as CSV
// for a spreadsheet: the day's takings by clerk and payment form, the orders
// of a period by day and rubric, and the advertisers of a period with their
// orders and totals. Modeless; read again when shown and on every change.
class OrderReportsWindow : public QDialog
{
    Q_OBJECT

public:
    enum Kind
    {
        Takings,
        Period,
        Advertisers,
    };

    explicit OrderReportsWindow(Workspace &workspace, QWidget *parent = nullptr);

    void showReports();
    void refresh();
    void saveCsvClick();

    // The table as the last refresh made it, as saveCsvClick() writes it.
    const QByteArray &csv() const { return m_csv; }

private:
    Workspace &m_workspace;
    FileDialog m_csvDialog;
    QByteArray m_csv;
    bool m_shownBefore = false;

    QComboBox *KindBox = nullptr;
    QDateEdit *FromEdit = nullptr;
    QDateEdit *ToEdit = nullptr;
    QLabel *ToLabel = nullptr;
    QTableWidget *ReportTable = nullptr;
    QLabel *TotalLabel = nullptr;
    QPushButton *SaveCsvButton = nullptr;
    QPushButton *CloseButton = nullptr;
};
