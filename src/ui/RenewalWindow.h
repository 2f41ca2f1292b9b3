#pragma once

#include "issue/Renewal.h"
#include "ui/FileDialog.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class Workspace;

// "Заказы > Продление…": whom to call about renewing. One tab lists the ads
// the next issue prints for the last time, the other those the last issue
// used up; each with the advertiser's telephone and name from the order book,
// or a telephone found in the ad's text (Workspace::renewals). The tab shown
// is saved as CSV for a spreadsheet. Modeless; read again when shown.
class RenewalWindow : public QDialog
{
    Q_OBJECT

public:
    explicit RenewalWindow(Workspace &workspace, QWidget *parent = nullptr);

    void showRenewals();
    void refresh();
    void saveCsvClick();

private:
    Workspace &m_workspace;
    FileDialog m_csvDialog;
    QList<Renewal::Entry> m_lastInsertion;
    QList<Renewal::Entry> m_ranOut;

    QTabWidget *Lists = nullptr;
    QTableWidget *LastInsertionTable = nullptr;
    QTableWidget *RanOutTable = nullptr;
    QLabel *NoticeLabel = nullptr;
    QPushButton *RefreshButton = nullptr;
    QPushButton *SaveCsvButton = nullptr;
    QPushButton *CloseButton = nullptr;
};
