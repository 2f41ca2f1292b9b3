#pragma once

#include "orders/OrderBook.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class Workspace;

// "Заказы > Приём…" (and `vermata --intake` alone): an ad taken at the
// counter. The telephone first: an advertiser the order book knows by it
// fills the name and shows their earlier orders, one of which "Повторить"
// copies into the form. Then the text, rubric, insertions and enhancements
// with the count and price by the rate card as they are typed, the amount
// paid and how. "Принять" records the order and adds its ad to the list
// (Workspace::acceptOrder: the same refusals as adding an ad, one step of the
// edit history); a refusal or failure is a message box and the input stays.
// "Квитанция" makes the receipt of the order accepted last. Modeless.
class IntakeWindow : public QDialog
{
    Q_OBJECT

public:
    explicit IntakeWindow(Workspace &workspace, QWidget *parent = nullptr);

    void showIntake();
    void acceptClick();
    void receiptClick();
    void repeatClick();
    // Empties the form for the next advertiser (the clerk stays).
    void clearForm();

    // The order accepted last in this window, if any.
    const std::optional<Order> &lastOrder() const { return m_lastOrder; }

Q_SIGNALS:
    void orderAccepted(const Order &order);
    // The window was closed or hidden.
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void telephoneEdited();
    void recount();
    // The ad's text as it will be stored: line breaks joined by blanks, as
    // the main window joins them.
    QString joinedText() const;

    Workspace &m_workspace;
    std::optional<Order> m_lastOrder;
    QList<Order> m_earlierOrders;
    QString m_clientKey;      // of the order being typed: a retry after a failure is the same order
    bool m_nameFound = false; // the name shown is the order book's, not typed
    bool m_paidTyped = false; // the clerk typed the amount paid: the price no longer fills it
    bool m_priceByCard = false;

    QLineEdit *TelephoneEdit = nullptr;
    QLineEdit *NameEdit = nullptr;
    QTableWidget *EarlierOrders = nullptr;
    QPushButton *RepeatButton = nullptr;
    QPlainTextEdit *TextEdit = nullptr;
    QComboBox *RubricBox = nullptr;
    QSpinBox *RunsSpin = nullptr;
    QCheckBox *SetOffCheck = nullptr;
    QCheckBox *FrameCheck = nullptr;
    QLabel *CountLabel = nullptr;
    QLineEdit *PriceEdit = nullptr;
    QLineEdit *PaidEdit = nullptr;
    QComboBox *PaymentFormBox = nullptr;
    QLineEdit *ClerkEdit = nullptr;
    QLabel *StatusLabel = nullptr;
    QPushButton *AcceptButton = nullptr;
    QPushButton *ReceiptButton = nullptr;
    QPushButton *NewButton = nullptr;
    QPushButton *CloseButton = nullptr;
};
