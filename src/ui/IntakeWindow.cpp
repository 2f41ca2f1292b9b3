/*
 * Runs the "Приём объявления" window, where a clerk takes an order. The telephone number looks up
 * the advertiser and their earlier orders in the workspace's order book. recount prices the text,
 * rubric, runs and enhancements by the rate card, and acceptClick hands the whole form to the
 * workspace as an OrderInput. The handlers share some state: m_nameFound marks a name filled in
 * from the book, and m_paidTyped marks a paid amount the clerk typed. m_clientKey belongs to the
 * current form, m_earlierOrders backs the rows of the earlier-orders table, and m_lastOrder is the
 * order a receipt is made for. After an accepted order, clearForm starts a new form with a new key
 * and keeps the clerk.
 */
#include "ui/IntakeWindow.h"

#include "pricing/AdSummary.h"
#include "ui/MessageBox.h"
#include "workspace/Workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QString newClientKey()
{
    // A new random UUID for each form, written without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The clerk a new window starts with: the user of the computer.
QString systemUser()
{
    // USER is read first, then USERNAME; when neither is set, the clerk field starts empty.
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

} // namespace

IntakeWindow::IntakeWindow(Workspace &workspace, QWidget *parent)
    : QDialog(parent, Qt::Window), m_workspace(workspace), m_clientKey(newClientKey())
{
    setObjectName(u"Intake"_s);
    setWindowTitle(u"Приём объявления"_s);
    // Not modal: the main window can be used while this one stays open.
    setModal(false);
    resize(620, 640);

    auto *form = new QFormLayout;
    // A row whose field is a layout gets its label's buddy here.
    auto buddyLabel = [this](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    auto named = [this](auto *widget, const char *name, const QString &accessible) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setAccessibleName(accessible);
        return widget;
    };
    TelephoneEdit = named(new QLineEdit(this), "TelephoneEdit", u"Телефон"_s);
    TelephoneEdit->setPlaceholderText(u"+7 912 345-67-89"_s);
    NameEdit = named(new QLineEdit(this), "NameEdit", u"Рекламодатель"_s);
    form->addRow(u"&Телефон:"_s, TelephoneEdit);
    form->addRow(u"&Рекламодатель:"_s, NameEdit);

    EarlierOrders = named(new QTableWidget(0, 5, this), "EarlierOrders", u"Прежние заказы"_s);
    EarlierOrders->setHorizontalHeaderLabels({u"Номер"_s, u"Дата"_s, u"Текст"_s, u"Рубрика"_s, u"Выходы"_s});
    EarlierOrders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EarlierOrders->setSelectionBehavior(QAbstractItemView::SelectRows);
    EarlierOrders->setSelectionMode(QAbstractItemView::SingleSelection);
    EarlierOrders->verticalHeader()->hide();
    EarlierOrders->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    EarlierOrders->setMaximumHeight(120);
    RepeatButton = named(new QPushButton(u"&Повторить"_s, this), "RepeatButton", u"Повторить заказ"_s);
    RepeatButton->setEnabled(false);
    auto *earlier = new QHBoxLayout;
    earlier->addWidget(EarlierOrders, 1);
    earlier->addWidget(RepeatButton, 0, Qt::AlignTop);
    form->addRow(u"Прежние заказы:"_s, earlier);

    TextEdit = named(new QPlainTextEdit(this), "TextEdit", u"Текст объявления"_s);
    TextEdit->setTabChangesFocus(true);
    form->addRow(u"Т&екст:"_s, TextEdit);
    RubricBox = named(new QComboBox(this), "RubricBox", u"Рубрика"_s);
    // The box uses the workspace's rubric model directly, so its entries follow every change to
    // the rubric list.
    RubricBox->setModel(&m_workspace.rubrics());
    form->addRow(u"Р&убрика:"_s, RubricBox);
    RunsSpin = named(new QSpinBox(this), "RunsSpin", u"Выходы"_s);
    RunsSpin->setRange(1, OrderBook::kMaxRuns);
    SetOffCheck = named(new QCheckBox(u"в&ыделение"_s, this), "SetOffCheck", u"Выделение"_s);
    FrameCheck = named(new QCheckBox(u"р&амка"_s, this), "FrameCheck", u"Рамка"_s);
    auto *runs = new QHBoxLayout;
    runs->addWidget(RunsSpin);
    runs->addSpacing(12);
    runs->addWidget(SetOffCheck);
    runs->addWidget(FrameCheck);
    runs->addStretch(1);
    form->addRow(buddyLabel(u"&Выходы:"_s, RunsSpin), runs);
    CountLabel = named(new QLabel(this), "CountLabel", u"Подсчёт"_s);
    CountLabel->setWordWrap(true);
    form->addRow(QString(), CountLabel);

    PriceEdit = named(new QLineEdit(this), "PriceEdit", u"Цена"_s);
    PaidEdit = named(new QLineEdit(this), "PaidEdit", u"Оплачено"_s);
    PaymentFormBox = named(new QComboBox(this), "PaymentFormBox", u"Форма оплаты"_s);
    for (const PaymentForm way : {PaymentForm::Cash, PaymentForm::Card, PaymentForm::Invoice})
        PaymentFormBox->addItem(paymentFormName(way), int(way));
    auto *money = new QHBoxLayout;
    money->addWidget(PriceEdit);
    money->addWidget(buddyLabel(u"&Оплачено:"_s, PaidEdit));
    money->addWidget(PaidEdit);
    money->addWidget(PaymentFormBox);
    form->addRow(buddyLabel(u"&Цена:"_s, PriceEdit), money);
    ClerkEdit = named(new QLineEdit(systemUser(), this), "ClerkEdit", u"Кассир"_s);
    form->addRow(u"&Кассир:"_s, ClerkEdit);

    StatusLabel = named(new QLabel(this), "StatusLabel", u"Состояние"_s);
    StatusLabel->setWordWrap(true);
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    AcceptButton = named(new QPushButton(u"Принять"_s, this), "AcceptButton", u"Принять"_s);
    AcceptButton->setDefault(true);
    AcceptButton->setAutoDefault(true);
    ReceiptButton = named(new QPushButton(u"Квитанция"_s, this), "ReceiptButton", u"Квитанция"_s);
    ReceiptButton->setEnabled(false);
    NewButton = named(new QPushButton(u"Новый заказ"_s, this), "NewButton", u"Новый заказ"_s);
    CloseButton = named(new QPushButton(u"Закрыть"_s, this), "CloseButton", u"Закрыть"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ReceiptButton);
    buttons->addWidget(NewButton);
    buttons->addStretch(1);
    buttons->addWidget(AcceptButton);
    buttons->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);

    connect(TelephoneEdit, &QLineEdit::textEdited, this, &IntakeWindow::telephoneEdited);
    // A name typed by the clerk stops counting as found, so a later telephone edit leaves it in
    // place.
    connect(NameEdit, &QLineEdit::textEdited, this, [this] { m_nameFound = false; });
    connect(EarlierOrders, &QTableWidget::itemSelectionChanged, this,
            [this] { RepeatButton->setEnabled(!EarlierOrders->selectedItems().isEmpty()); });
    connect(EarlierOrders, &QTableWidget::cellDoubleClicked, this, &IntakeWindow::repeatClick);
    connect(RepeatButton, &QPushButton::clicked, this, &IntakeWindow::repeatClick);
    connect(TextEdit, &QPlainTextEdit::textChanged, this, &IntakeWindow::recount);
    connect(RubricBox, &QComboBox::currentTextChanged, this, &IntakeWindow::recount);
    connect(RunsSpin, &QSpinBox::valueChanged, this, &IntakeWindow::recount);
    connect(SetOffCheck, &QCheckBox::toggled, this, &IntakeWindow::recount);
    connect(FrameCheck, &QCheckBox::toggled, this, &IntakeWindow::recount);
    // The paid amount follows the price until the clerk types into PaidEdit.
    connect(PriceEdit, &QLineEdit::textEdited, this, [this](const QString &price) {
        if (!m_paidTyped)
            PaidEdit->setText(price);
    });
    connect(PaidEdit, &QLineEdit::textEdited, this, [this] { m_paidTyped = true; });
    connect(AcceptButton, &QPushButton::clicked, this, &IntakeWindow::acceptClick);
    connect(ReceiptButton, &QPushButton::clicked, this, &IntakeWindow::receiptClick);
    connect(NewButton, &QPushButton::clicked, this, &IntakeWindow::clearForm);
    // Close only hides the window: the form keeps its contents until "Новый заказ" or an accepted
    // order clears it.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::hide);

    const QList<QWidget *> tabOrder{TelephoneEdit, NameEdit,       EarlierOrders, RepeatButton, TextEdit,
                                    RubricBox,     RunsSpin,       SetOffCheck,   FrameCheck,   PriceEdit,
                                    PaidEdit,      PaymentFormBox, ClerkEdit,     AcceptButton, ReceiptButton,
                                    NewButton,     CloseButton};
    // Chains each widget to the next, in the order of the list.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // Fills the counter line for the empty form.
    recount();
}

void IntakeWindow::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // A window minimised is hidden by the system, not closed.
    if (!event->spontaneous())
        Q_EMIT hidden();
}

void IntakeWindow::showIntake()
{
    // An order book that cannot be opened is reported in the status line, and the window is shown
    // anyway.
    if (const Result<OrderBook *> book = m_workspace.orderBook(); !book)
        StatusLabel->setText(book.status().message());
    recount();
    show();
    raise();
    activateWindow();
    TelephoneEdit->setFocus();
}

QString IntakeWindow::joinedText() const
{
    return AdFields::joinedLines(TextEdit->toPlainText());
}

void IntakeWindow::telephoneEdited()
{
    const QString telephone = normalizedTelephone(TelephoneEdit->text());
    // Any edit of the number drops the earlier orders of the previous number.
    m_earlierOrders.clear();
    EarlierOrders->setRowCount(0);
    // A name filled in from the book belonged to the previous number, so it goes; a name the clerk
    // typed stays.
    if (m_nameFound) {
        NameEdit->clear();
        m_nameFound = false;
    }
    // A number that normalises to nothing looks up nothing.
    if (telephone.isEmpty())
        return;
    const Result<OrderBook *> book = m_workspace.orderBook();
    if (!book) {
        StatusLabel->setText(book.status().message());
        return;
    }
    const Result<std::optional<Advertiser>> found = book.value()->findAdvertiser(telephone);
    // No advertiser for the number is silent; only a failed lookup is shown.
    if (!found || !found.value()) {
        if (!found)
            StatusLabel->setText(found.status().message());
        return;
    }
    // The found name goes only into an empty field, so a name the clerk typed is never
    // overwritten.
    if (NameEdit->text().isEmpty()) {
        NameEdit->setText(found.value()->name);
        m_nameFound = true;
    }
    const Result<QList<Order>> orders = book.value()->ordersOf(found.value()->id);
    if (!orders) {
        StatusLabel->setText(orders.status().message());
        return;
    }
    // Kept in table row order, so repeatClick finds the order for a row by its index.
    m_earlierOrders = orders.value();
    EarlierOrders->setRowCount(int(m_earlierOrders.size()));
    for (int row = 0; row < int(m_earlierOrders.size()); ++row) {
        const Order &order = m_earlierOrders[row];
        const QString cells[] = {order.number, order.at.toString(u"dd.MM.yyyy"_s), order.text, order.rubric,
                                 QString::number(order.runs)};
        for (int column = 0; column < 5; ++column)
            EarlierOrders->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}

void IntakeWindow::repeatClick()
{
    const int row = EarlierOrders->currentRow();
    // currentRow is -1 when no row is current; the upper bound protects against a row left from an
    // older list.
    if (row < 0 || row >= int(m_earlierOrders.size()))
        return;
    const Order &order = m_earlierOrders[row];
    TextEdit->setPlainText(order.text);
    RubricBox->setCurrentText(order.rubric);
    // setCurrentText selects only an entry that exists. When the rubric is not in the list, the
    // box becomes editable and shows the old name; clearForm makes it non-editable again.
    if (RubricBox->currentText() != order.rubric) {
        // A rubric no longer in the list is shown as it was: adding the ad
        // refuses it with the usual message.
        RubricBox->setEditable(true);
        RubricBox->setEditText(order.rubric);
    }
    RunsSpin->setValue(order.runs);
    SetOffCheck->setChecked(order.enhancements.firstWordSetOff);
    FrameCheck->setChecked(order.enhancements.frame);
    // One more recount, with every field of the repeated order in place.
    recount();
}

void IntakeWindow::recount()
{
    // The result holds an error, no card, or a card.
    const Result<std::optional<RateCard>> &card = m_workspace.rateCard();
    const QString text = joinedText();
    const AdSummary summary = summariseAd(text, RubricBox->currentText(), RunsSpin->value(), card);
    // The words and characters of the counter line; the price is the
    // order's, with its enhancements, as the card gives it.
    QString line = summary.line.section(u" · "_s, 0, 0);
    // The tooltip carries the summary's detail, whatever the price line shows.
    CountLabel->setToolTip(summary.detail);

    // Reset on every count; only a successful price from the card sets it again.
    m_priceByCard = false;
    // When summary.line reads "A · B · C", line starts as "A", and the card's per-run and order
    // prices are appended to it.
    if (card && card.value()) {
        const Enhancements enhancements{SetOffCheck->isChecked(), FrameCheck->isChecked()};
        const Result<Price> price =
            card.value()->price(countAd(text), RubricBox->currentText(), RunsSpin->value(), enhancements);
        if (price) {
            m_priceByCard = true;
            PriceEdit->setText(price->total.toString());
            // The paid amount follows the card's price until the clerk types one.
            if (!m_paidTyped)
                PaidEdit->setText(price->total.toString());
            line += u" · выход %1 · заказ %2"_s.arg(price->perInsertion.toDisplayString(),
                                                    price->total.toDisplayString());
            // Says by how many characters the text goes past the card's limit.
            if (price->overLimitBy > 0)
                line += u" · длиннее предела на %1 зн."_s.arg(price->overLimitBy);
        } else {
            // The card cannot price this ad, so the summary's own line is shown whole.
            line = summary.line;
        }
    } else {
        line = summary.line;
    }
    CountLabel->setText(line);
    // Without a card that prices the ad the clerk types the price.
    PriceEdit->setReadOnly(m_priceByCard);
}

void IntakeWindow::acceptClick()
{
    const Result<Money> price =
        Money::parse(PriceEdit->text().trimmed().isEmpty() ? u"0"_s : PriceEdit->text(), u"Цена");
    if (!price) {
        MessageBox::showError(this, price.status().message());
        PriceEdit->setFocus();
        return;
    }
    const Result<Money> paid =
        Money::parse(PaidEdit->text().trimmed().isEmpty() ? u"0"_s : PaidEdit->text(), u"Сумма оплаты");
    if (!paid) {
        MessageBox::showError(this, paid.status().message());
        PaidEdit->setFocus();
        return;
    }
    OrderInput input;
    input.telephone = TelephoneEdit->text().trimmed();
    input.advertiserName = NameEdit->text().trimmed();
    input.clerk = ClerkEdit->text().trimmed();
    input.text = joinedText();
    input.rubric = RubricBox->currentText();
    input.runs = RunsSpin->value();
    input.enhancements = {SetOffCheck->isChecked(), FrameCheck->isChecked()};
    input.price = price.value();
    input.paid = paid.value();
    input.form = PaymentForm(PaymentFormBox->currentData().toInt());
    input.at = QDateTime::currentDateTime();
    // The form's key goes with every attempt to accept it, until clearForm makes a new one.
    input.clientKey = m_clientKey;

    const Result<Order> accepted = m_workspace.acceptOrder(input);
    if (!accepted) {
        MessageBox::showError(this, accepted.status().message());
        return;
    }
    // Kept after the form is cleared, so "Квитанция" still makes the receipt for the order just
    // taken.
    m_lastOrder = accepted.value();
    ReceiptButton->setEnabled(true);
    const QString clerk = ClerkEdit->text();
    clearForm();
    // The clerk stays for the next order.
    ClerkEdit->setText(clerk);
    // Set after clearForm, which empties the status line.
    StatusLabel->setText(u"Заказ № %1 принят: %2, оплачено %3 (%4). Объявление добавлено в список."_s.arg(
        m_lastOrder->number, m_lastOrder->price.toDisplayString(), m_lastOrder->paid.toDisplayString(),
        paymentFormName(m_lastOrder->form)));
    // Emitted after the form is reset, with the order as the workspace returned it.
    Q_EMIT orderAccepted(*m_lastOrder);
}

void IntakeWindow::receiptClick()
{
    // Before any accepted order there is nothing to make a receipt for.
    if (!m_lastOrder)
        return;
    const Result<Workspace::Receipt> made = m_workspace.makeReceipt(*m_lastOrder);
    if (!made) {
        MessageBox::showError(this, made.status().message());
        return;
    }
    QString news = u"Квитанция к заказу № %1 сохранена: «%2»"_s.arg(m_lastOrder->number, made->document);
    // Reports the PDF's path, or the notice explaining why no PDF was made.
    if (!made->pdf.isEmpty())
        news += u", PDF: «%1»"_s.arg(made->pdf);
    else if (!made->pdfNotice.isEmpty())
        news += u"; PDF не сделан: "_s + made->pdfNotice;
    StatusLabel->setText(news + u'.');
}

void IntakeWindow::clearForm()
{
    // A new form gets a new key, so it no longer shares one with the order just taken.
    m_clientKey = newClientKey();
    m_nameFound = false;
    m_paidTyped = false;
    m_earlierOrders.clear();
    EarlierOrders->setRowCount(0);
    TelephoneEdit->clear();
    NameEdit->clear();
    TextEdit->clear();
    // Turns off the editing that repeatClick switched on for an unknown rubric.
    RubricBox->setEditable(false);
    // Selects the first rubric, or nothing when the list is empty.
    RubricBox->setCurrentIndex(RubricBox->count() > 0 ? 0 : -1);
    RunsSpin->setValue(1);
    SetOffCheck->setChecked(false);
    FrameCheck->setChecked(false);
    PriceEdit->clear();
    PaidEdit->clear();
    PaymentFormBox->setCurrentIndex(0);
    StatusLabel->clear();
    recount();
    TelephoneEdit->setFocus();
}
