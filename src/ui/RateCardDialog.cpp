/*
 * Edits the rate card: base unit, price and minimum, two surcharges, volume discounts, per-rubric
 * tariffs, a length limit and rounding, with a live price for a sample ad. Every edit calls
 * updateSample, which rebuilds the whole card through card() and either prices the sample or shows
 * card()'s error in red. card() reads the controls in a fixed order and stops at the first
 * problem; setCard fills them from a card. showCard reloads the card file whenever the hidden
 * dialog is shown, and OK writes the file only when card() accepts the form.
 */
#include "ui/RateCardDialog.h"

#include "files/TextFile.h"

#include "pricing/AdCount.h"
#include "pricing/RateCardFile.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kClientSize(800, 660);

// The columns of the rubrics' own rules.
enum RubricColumn
{
    // Column indexes of RubricTable; RubricColumns is their count and sizes the table.
    RubricName,
    RubricFree,
    RubricUnit,
    RubricPrice,
    RubricMinimumSum,
    RubricMinimumUnits,
    RubricColumns
};

// The columns of the discounts.
enum DiscountColumn
{
    // Column indexes of DiscountTable; DiscountColumns is their count.
    DiscountFrom,
    DiscountPercent,
    DiscountColumns
};

// Sets the object name used to find the control and the name assistive technology announces, and
// returns the control so it can be made inline.
template <typename Control> Control *named(Control *control, const char *name, const QString &accessibleName)
{
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(accessibleName);
    return control;
}

QString quoted(const QString &text)
{
    return u'«' + text + u'»';
}

// A message as the first words of a sentence.
QString sentence(const QString &message)
{
    // An empty message is returned as is, since front() needs a character; "цена непонятна"
    // becomes "Цена непонятна".
    if (message.isEmpty())
        return message;
    return message.front().toUpper() + message.mid(1);
}

// A whole number from 1 to RateCard::kMaxCount, or nothing.
std::optional<int> countOf(const QString &text)
{
    // toInt alone would accept a sign, so the digit check refuses it. " 12 " gives 12, while
    // "+12", "0", "1,5" and an empty text give nothing.
    bool ok = false;
    const QString digits = text.trimmed();
    const int value = digits.toInt(&ok);
    if (!ok || value < 1 || value > RateCard::kMaxCount ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return value;
}

QString countExpected()
{
    // The bound is written into the text, not derived from RateCard::kMaxCount.
    return u"ожидается целое число от 1 до 1 000 000"_s;
}

// A rubric's own unit as typed in its cell; empty is the card's.
Result<std::optional<PricingUnit>> rubricUnit(const QString &text, const QString &rubric)
{
    // simplified collapses inner blanks and toLower ignores case, so "Строка   40" reads as
    // "строка 40".
    const QString v = text.simplified().toLower();
    if (v.isEmpty())
        return std::optional<PricingUnit>();
    if (v == u"слово")
        return std::optional(PricingUnit{PricingUnit::Word});
    if (v == u"знак")
        return std::optional(PricingUnit{PricingUnit::Character});
    if (v == u"знак с пробелами")
        return std::optional(PricingUnit{PricingUnit::CharacterWithBlanks});
    // "строка " is 7 characters long, so mid(7) is the count: "строка 40" gives a Line unit of 40.
    // "строка 0", "строка x" and a bare "строка" fall through to the failure.
    if (v.startsWith(u"строка ")) {
        if (const std::optional<int> length = countOf(v.mid(7)))
            return std::optional(PricingUnit{PricingUnit::Line, *length});
    }
    return Status::failure(u"единица для рубрики %1 %2 непонятна: ожидается слово, знак, знак с пробелами "
                           u"или строка N"_s.arg(quoted(rubric), quoted(text)));
}

QString cellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    // A cell never filled has no item and reads as empty.
    return item ? item->text() : QString();
}

QString percentText(QString text)
{
    text = text.trimmed();
    if (text.endsWith(u'%'))
        text.chop(1);
    return text;
}

QComboBox *rubricNameCombo(const QStringList &names, const QString &name)
{
    auto *combo = new QComboBox;
    // The operator may type a name not in the list, and typed text is not added as an item.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(names);
    combo->setEditText(name);
    return combo;
}

} // namespace

RateCardDialog::RateCardDialog(Workspace &workspace, QWidget *parent)
    : ModelessDialog(u"Тарифы"_s, kClientSize, true, parent), m_workspace(workspace)
{
    setObjectName(u"RateCardDialog"_s);
    // buildControls must come before setCard, which writes into the controls it makes.
    useClassicFont();
    buildControls();
    setCard(RateCard());
    // The default card's price text is cleared, so the base price starts blank.
    PriceEdit->clear();
}

void RateCardDialog::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildRulesPage(), 1);
    layout->addWidget(buildSample());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = named(new QPushButton(u"OK"_s), "OKButton", u"OK"_s);
    // ModelessDialog records this button on first show and makes it the default again on every
    // show.
    ok->setDefault(true);
    auto *cancel = named(new QPushButton(u"Отмена"_s), "CancelButton", u"Отмена"_s);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &RateCardDialog::OKButtonClick);
    connect(cancel, &QPushButton::clicked, this, &RateCardDialog::CancelButtonClick);
}

QWidget *RateCardDialog::buildRulesPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *rules = new QGroupBox(u"Правила"_s);
    auto *grid = new QGridLayout(rules);
    // Controls that change which other controls apply call updateAll; the rest only reprice the
    // sample.
    const auto update = [this] { updateSample(); };
    const auto updateAll = [this] {
        updateEnabled();
        updateSample();
    };

    UnitCombo = named(new QComboBox, "UnitCombo", u"Единица"_s);
    // card() and setCard use the item index as PricingUnit::Kind, so this order must match that
    // enum's.
    UnitCombo->addItems({u"слово"_s, u"знак"_s, u"знак с пробелами"_s, u"строка"_s});
    LineLengthSpin = named(new QSpinBox, "LineLengthSpin", u"Знаков в строке"_s);
    LineLengthSpin->setRange(1, RateCard::kMaxCount);
    // The value is set before the valueChanged connection below, so it raises no update.
    LineLengthSpin->setValue(30);
    auto *unitRow = new QHBoxLayout;
    unitRow->addWidget(UnitCombo);
    unitRow->addWidget(LineLengthSpin);
    unitRow->addWidget(new QLabel(u"знаков в строке"_s));
    unitRow->addStretch(1);
    grid->addWidget(new QLabel(u"Единица:"_s), 0, 0);
    grid->addLayout(unitRow, 0, 1);
    connect(UnitCombo, &QComboBox::currentIndexChanged, this, updateAll);
    connect(LineLengthSpin, &QSpinBox::valueChanged, this, update);

    PriceEdit = named(new QLineEdit, "PriceEdit", u"Цена единицы"_s);
    auto *priceRow = new QHBoxLayout;
    priceRow->addWidget(PriceEdit);
    priceRow->addWidget(new QLabel(u"руб."_s));
    priceRow->addStretch(1);
    grid->addWidget(new QLabel(u"Цена единицы:"_s), 1, 0);
    grid->addLayout(priceRow, 1, 1);
    connect(PriceEdit, &QLineEdit::textChanged, this, update);

    MinimumCheck = named(new QCheckBox(u"Минимум:"_s), "MinimumCheck", u"Минимум"_s);
    MinimumSumEdit = named(new QLineEdit, "MinimumSumEdit", u"Сумма минимума"_s);
    MinimumUnitsSpin = named(new QSpinBox, "MinimumUnitsSpin", u"Единиц в минимуме"_s);
    MinimumUnitsSpin->setRange(1, RateCard::kMaxCount);
    auto *minimumRow = new QHBoxLayout;
    minimumRow->addWidget(MinimumSumEdit);
    minimumRow->addWidget(new QLabel(u"руб. за"_s));
    minimumRow->addWidget(MinimumUnitsSpin);
    minimumRow->addWidget(new QLabel(u"единиц"_s));
    minimumRow->addStretch(1);
    grid->addWidget(MinimumCheck, 2, 0);
    grid->addLayout(minimumRow, 2, 1);
    connect(MinimumCheck, &QCheckBox::toggled, this, updateAll);
    connect(MinimumSumEdit, &QLineEdit::textChanged, this, update);
    connect(MinimumUnitsSpin, &QSpinBox::valueChanged, this, update);

    const auto surchargeRow = [&](SurchargeControls &controls, int row, const QString &label,
                                  const char *kindName, const char *valueName) {
        controls.kind = named(new QComboBox, kindName, label);
        // The index is read as Surcharge::Kind in card() and setCard, so the order must match that
        // enum.
        controls.kind->addItems({u"ничего"_s, u"единиц"_s, u"%"_s, u"руб."_s});
        controls.value = named(new QLineEdit, valueName, label + u": значение"_s);
        auto *line = new QHBoxLayout;
        line->addWidget(controls.value);
        line->addWidget(controls.kind);
        line->addStretch(1);
        grid->addWidget(new QLabel(label + u':'), row, 0);
        grid->addLayout(line, row, 1);
        connect(controls.kind, &QComboBox::currentIndexChanged, this, updateAll);
        connect(controls.value, &QLineEdit::textChanged, this, update);
    };
    // Grid rows 3 and 4; the rows above and below are numbered to leave room for these two.
    surchargeRow(SetOff, 3, u"Выделение"_s, "SetOffKindCombo", "SetOffValueEdit");
    surchargeRow(Frame, 4, u"Рамка"_s, "FrameKindCombo", "FrameValueEdit");

    LengthLimitCheck = named(new QCheckBox(u"Предел длины:"_s), "LengthLimitCheck", u"Предел длины"_s);
    LengthLimitSpin = named(new QSpinBox, "LengthLimitSpin", u"Предел длины в знаках"_s);
    LengthLimitSpin->setRange(1, RateCard::kMaxCount);
    LengthLimitSpin->setValue(300);
    auto *limitRow = new QHBoxLayout;
    limitRow->addWidget(LengthLimitSpin);
    limitRow->addWidget(new QLabel(u"знаков с пробелами"_s));
    limitRow->addStretch(1);
    grid->addWidget(LengthLimitCheck, 5, 0);
    grid->addLayout(limitRow, 5, 1);
    connect(LengthLimitCheck, &QCheckBox::toggled, this, updateAll);
    connect(LengthLimitSpin, &QSpinBox::valueChanged, this, update);

    RoundingCombo = named(new QComboBox, "RoundingCombo", u"Округление"_s);
    // card() reads index 1 as rouble rounding and any other index as kopeck rounding.
    RoundingCombo->addItems({u"до копейки"_s, u"до рубля"_s});
    auto *roundingRow = new QHBoxLayout;
    roundingRow->addWidget(RoundingCombo);
    roundingRow->addStretch(1);
    grid->addWidget(new QLabel(u"Округление:"_s), 6, 0);
    grid->addLayout(roundingRow, 6, 1);
    connect(RoundingCombo, &QComboBox::currentIndexChanged, this, update);
    layout->addWidget(rules);

    auto *tables = new QHBoxLayout;
    // Wraps a table in a box with add and remove buttons. add is the callback for the add button;
    // remove and cell edits reprice the sample.
    const auto tableBox = [&](const QString &title, QTableWidget *table, const char *addName,
                              const char *removeName, auto add) {
        auto *box = new QGroupBox(title);
        auto *boxLayout = new QVBoxLayout(box);
        table->verticalHeader()->hide();
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->horizontalHeader()->setMinimumSectionSize(60);
        boxLayout->addWidget(table);
        auto *buttons = new QHBoxLayout;
        auto *addButton = named(new QPushButton(u"Добавить"_s), addName, title + u": добавить"_s);
        auto *removeButton = named(new QPushButton(u"Удалить"_s), removeName, title + u": удалить"_s);
        // With autoDefault off, focusing these buttons does not make them the dialog's default
        // button.
        addButton->setAutoDefault(false);
        removeButton->setAutoDefault(false);
        buttons->addWidget(addButton);
        buttons->addWidget(removeButton);
        buttons->addStretch(1);
        boxLayout->addLayout(buttons);
        connect(addButton, &QPushButton::clicked, this, add);
        connect(removeButton, &QPushButton::clicked, this, [this, table] {
            // Removes the current row only; with no current row, only the sample is repriced.
            const int row = table->currentRow();
            if (row >= 0)
                table->removeRow(row);
            updateSample();
        });
        // Covers edits to plain cells. Combo cells are widgets, not items, so addRubricRow
        // connects their signals separately.
        connect(table, &QTableWidget::itemChanged, this, [this] { updateSample(); });
        return box;
    };

    DiscountTable = named(new QTableWidget(0, DiscountColumns), "DiscountTable", u"Скидки"_s);
    DiscountTable->setHorizontalHeaderLabels({u"от выходов"_s, u"скидка, %"_s});
    tables->addWidget(tableBox(u"Скидки"_s, DiscountTable, "AddDiscountButton", "RemoveDiscountButton",
                               [this] {
                                   // A threshold of 0 marks the row as unfilled, so addDiscountRow
                                   // leaves both cells blank.
                                   addDiscountRow(Discount{0, 0});
                               }),
                      2);

    DiscountTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    RubricTable = named(new QTableWidget(0, RubricColumns), "RubricTable", u"Тарифы рубрик"_s);
    RubricTable->setHorizontalHeaderLabels(
        {u"Рубрика"_s, u"Бесплатно"_s, u"Единица"_s, u"Цена"_s, u"Минимум, руб."_s, u"за единиц"_s});
    RubricTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The name column takes the spare width, and the unit column is fixed at 130 so its combo
    // keeps a usable width.
    RubricTable->horizontalHeader()->setSectionResizeMode(RubricName, QHeaderView::Stretch);
    RubricTable->horizontalHeader()->setSectionResizeMode(RubricUnit, QHeaderView::Fixed);
    RubricTable->setColumnWidth(RubricUnit, 130);
    tables->addWidget(tableBox(u"Тарифы рубрик"_s, RubricTable, "AddRubricButton", "RemoveRubricButton",
                               [this] { addRubricRow(RubricTariff()); }),
                      5);
    layout->addLayout(tables, 1);
    return page;
}

QWidget *RateCardDialog::buildSample()
{
    auto *box = new QGroupBox(u"Пример объявления"_s);
    auto *grid = new QGridLayout(box);
    const auto update = [this] { updateSample(); };

    SampleTextEdit = named(new QLineEdit, "SampleTextEdit", u"Текст примера"_s);
    SampleTextEdit->setText(u"Продам 2-комнатную квартиру. Тел. 2-33-71"_s);
    grid->addWidget(new QLabel(u"Текст:"_s), 0, 0);
    grid->addWidget(SampleTextEdit, 0, 1, 1, 5);

    SampleRubricCombo = named(new QComboBox, "SampleRubricCombo", u"Рубрика примера"_s);
    SampleRubricCombo->setEditable(true);
    SampleRubricCombo->setInsertPolicy(QComboBox::NoInsert);
    SampleRubricCombo->setMinimumContentsLength(16);
    SampleInsertionsSpin = named(new QSpinBox, "SampleInsertionsSpin", u"Выходов примера"_s);
    SampleInsertionsSpin->setRange(1, 1000);
    SampleInsertionsSpin->setValue(3);
    SampleSetOffCheck = named(new QCheckBox(u"выделение"_s), "SampleSetOffCheck", u"Выделение примера"_s);
    SampleFrameCheck = named(new QCheckBox(u"рамка"_s), "SampleFrameCheck", u"Рамка примера"_s);
    grid->addWidget(new QLabel(u"Рубрика:"_s), 1, 0);
    grid->addWidget(SampleRubricCombo, 1, 1);
    grid->addWidget(new QLabel(u"Выходов:"_s), 1, 2);
    grid->addWidget(SampleInsertionsSpin, 1, 3);
    grid->addWidget(SampleSetOffCheck, 1, 4);
    grid->addWidget(SampleFrameCheck, 1, 5);

    SamplePriceLabel = named(new QLabel, "SamplePriceLabel", u"Цена примера"_s);
    SamplePriceLabel->setWordWrap(true);
    // Two lines of height keep the layout from jumping when a long message wraps.
    SamplePriceLabel->setMinimumHeight(2 * fontMetrics().height());
    grid->addWidget(SamplePriceLabel, 2, 0, 1, 6);

    connect(SampleTextEdit, &QLineEdit::textChanged, this, update);
    connect(SampleRubricCombo, &QComboBox::currentTextChanged, this, update);
    connect(SampleInsertionsSpin, &QSpinBox::valueChanged, this, update);
    connect(SampleSetOffCheck, &QCheckBox::toggled, this, update);
    connect(SampleFrameCheck, &QCheckBox::toggled, this, update);
    return box;
}

void RateCardDialog::addDiscountRow(const Discount &discount)
{
    {
        // Blocking the table stops setItem from raising itemChanged on a half-made row. The inner
        // braces end the blocker before the single updateSample below.
        const QSignalBlocker building(DiscountTable);
        const int row = DiscountTable->rowCount();
        DiscountTable->insertRow(row);
        // A threshold of 0 or less leaves both cells blank for the operator to fill.
        const bool filled = discount.fromInsertions > 0;
        DiscountTable->setItem(
            row, DiscountFrom,
            new QTableWidgetItem(filled ? QString::number(discount.fromInsertions) : QString()));
        DiscountTable->setItem(
            row, DiscountPercent,
            new QTableWidgetItem(filled ? Percent::toString(discount.basisPoints) : QString()));
        DiscountTable->setCurrentCell(row, DiscountFrom);
    }
    updateSample();
}

void RateCardDialog::addRubricRow(const RubricTariff &own)
{
    {
        const QSignalBlocker building(RubricTable);
        const int row = RubricTable->rowCount();
        RubricTable->insertRow(row);
        // The name list is the workspace's rubric names at the time the row is added.
        QComboBox *name = rubricNameCombo(m_workspace.rubrics().names(), own.rubric);
        name->setAccessibleName(u"Рубрика"_s);
        RubricTable->setCellWidget(row, RubricName, name);
        // Edits to cell widgets raise no itemChanged, so each combo needs its own connection.
        connect(name, &QComboBox::currentTextChanged, this, [this] { updateSample(); });

        auto *free = new QTableWidgetItem;
        // The free cell holds only a check box; without ItemIsEditable its text cannot be typed.
        free->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        free->setCheckState(own.free ? Qt::Checked : Qt::Unchecked);
        RubricTable->setItem(row, RubricFree, free);

        auto *unit = new QComboBox;
        unit->setEditable(true);
        unit->setInsertPolicy(QComboBox::NoInsert);
        unit->setAccessibleName(u"Единица рубрики"_s);
        // The blank first item stands for the card's own unit, which rubricUnit reads as no unit.
        unit->addItems({QString(), u"слово"_s, u"знак"_s, u"знак с пробелами"_s, u"строка 30"_s});
        unit->setEditText(own.unit ? own.unit->toText() : QString());
        RubricTable->setCellWidget(row, RubricUnit, unit);
        connect(unit, &QComboBox::currentTextChanged, this, [this] { updateSample(); });

        RubricTable->setItem(row, RubricPrice,
                             new QTableWidgetItem(own.price ? own.price->toString() : QString()));
        RubricTable->setItem(row, RubricMinimumSum,
                             new QTableWidgetItem(own.minimum ? own.minimum->sum.toString() : QString()));
        RubricTable->setItem(
            row, RubricMinimumUnits,
            new QTableWidgetItem(own.minimum ? QString::number(own.minimum->units) : QString()));
        RubricTable->setCurrentCell(row, RubricFree);
    }
    updateSample();
}

// Reads the form in order: base tariff, surcharges, discounts, rubric rows, limit and rounding. It
// returns the first failure met, with a message that names the field and, for table rows, the
// 1-based row.
Result<RateCard> RateCardDialog::card() const
{
    RateCard card;
    card.tariff.unit.kind = PricingUnit::Kind(UnitCombo->currentIndex());
    // The line length is read only for line units; otherwise it stays at the RateCard default.
    if (card.tariff.unit.kind == PricingUnit::Line)
        card.tariff.unit.lineLength = LineLengthSpin->value();
    const Result<Money> price = Money::parse(PriceEdit->text(), u"цена");
    if (!price)
        return price.status();
    card.tariff.price = price.value();
    // An unchecked minimum leaves tariff.minimum empty, and the sum text is not read, even if it
    // does not parse.
    if (MinimumCheck->isChecked()) {
        const Result<Money> sum = Money::parse(MinimumSumEdit->text(), u"сумма минимума");
        if (!sum)
            return sum.status();
        card.tariff.minimum = Minimum{sum.value(), MinimumUnitsSpin->value()};
    }

    const auto surcharge = [](const SurchargeControls &controls,
                              const QString &subject) -> Result<Surcharge> {
        Surcharge s;
        s.kind = Surcharge::Kind(controls.kind->currentIndex());
        const QString text = controls.value->text();
        switch (s.kind) {
        case Surcharge::None:
            break;
        case Surcharge::Units:
            // A surcharge in units must pass countOf: a plain whole number from 1 to
            // RateCard::kMaxCount.
            if (const std::optional<int> units = countOf(text))
                s.units = *units;
            else
                return Status::failure(u"%1 %2 в единицах непонятна: %3"_s.arg(
                    subject, quoted(text.trimmed()), countExpected()));
            break;
        case Surcharge::Percent: {
            // Surcharge percentages are bounded by RateCard::kMaxSurchargeBasisPoints; discounts
            // below pass 10'000 instead.
            const Result<qint64> percent =
                Percent::parse(percentText(text), subject, RateCard::kMaxSurchargeBasisPoints);
            if (!percent)
                return percent.status();
            s.basisPoints = percent.value();
            break;
        }
        case Surcharge::Sum: {
            const Result<Money> sum = Money::parse(text, subject);
            if (!sum)
                return sum.status();
            s.sum = sum.value();
            break;
        }
        }
        return s;
    };
    const Result<Surcharge> setOff = surcharge(SetOff, u"надбавка за выделение"_s);
    if (!setOff)
        return setOff.status();
    card.firstWordSetOff = setOff.value();
    const Result<Surcharge> frame = surcharge(Frame, u"надбавка за рамку"_s);
    if (!frame)
        return frame.status();
    card.frame = frame.value();

    for (int row = 0; row < DiscountTable->rowCount(); ++row) {
        const QString from = cellText(DiscountTable, row, DiscountFrom);
        const std::optional<int> insertions = countOf(from);
        if (!insertions)
            return Status::failure(u"скидки, строка %1: число выходов %2 непонятно: %3"_s.arg(
                QString::number(row + 1), quoted(from.trimmed()), countExpected()));
        // The subject names the threshold, so a row's later messages read as "скидка" plus that
        // threshold.
        const QString subject = u"скидка "_s + Discount::threshold(*insertions);
        const Result<qint64> percent =
            Percent::parse(percentText(cellText(DiscountTable, row, DiscountPercent)), subject, 10'000);
        if (!percent)
            return percent.status();
        // A zero discount is refused, so every listed discount lowers the price.
        if (percent.value() == 0)
            return Status::failure(subject + u" должна быть больше нуля"_s);
        card.discounts.append(Discount{*insertions, percent.value()});
    }
    // Rows may be typed in any order. After sorting by threshold, adjacent pairs are checked: two
    // rows from 3 insertions are a duplicate, and 10 % from 5 after 10 % from 3 fails as not
    // larger.
    std::stable_sort(card.discounts.begin(), card.discounts.end(), [](const Discount &a, const Discount &b) {
        return a.fromInsertions < b.fromInsertions;
    });
    for (qsizetype i = 1; i < card.discounts.size(); ++i) {
        const Discount &less = card.discounts[i - 1], &more = card.discounts[i];
        const auto from = [](const Discount &d) { return Discount::threshold(d.fromInsertions); };
        if (less.fromInsertions == more.fromInsertions)
            return Status::failure(u"скидка %1 указана дважды"_s.arg(from(more)));
        if (more.basisPoints <= less.basisPoints)
            return Status::failure(
                u"скидка %1 %2 % не больше скидки %3 %4 %: чем больше выходов, тем больше "
                u"должна быть скидка"_s.arg(from(more), Percent::toString(more.basisPoints), from(less),
                                            Percent::toString(less.basisPoints)));
    }

    for (int row = 0; row < RubricTable->rowCount(); ++row) {
        RubricTariff own;
        // Every row is made by addRubricRow, which always puts a combo in the name and unit cells;
        // that is what these casts rely on.
        own.rubric = static_cast<QComboBox *>(RubricTable->cellWidget(row, RubricName))->currentText();
        if (const Status name = RateCard::checkRubricName(own.rubric); !name)
            return Status::failure(
                u"тарифы рубрик, строка %1: %2"_s.arg(QString::number(row + 1), name.message()));
        // A duplicate is reported when card.rubricTariff finds this name among the rows already
        // appended.
        if (card.rubricTariff(own.rubric))
            return Status::failure(u"правило для рубрики %1 указано дважды"_s.arg(quoted(own.rubric)));
        // A rubric marked free skips its unit, price and minimum cells; they are not read or
        // checked.
        own.free = RubricTable->item(row, RubricFree)->checkState() == Qt::Checked;
        if (!own.free) {
            const QString of = u" для рубрики "_s + quoted(own.rubric);
            const Result<std::optional<PricingUnit>> unit =
                rubricUnit(static_cast<QComboBox *>(RubricTable->cellWidget(row, RubricUnit))->currentText(),
                           own.rubric);
            if (!unit)
                return unit.status();
            own.unit = unit.value();
            // A blank price leaves own.price empty, and the rubric keeps the card's price.
            if (const QString text = cellText(RubricTable, row, RubricPrice); !text.trimmed().isEmpty()) {
                const Result<Money> price = Money::parse(text, QString(u"цена"_s + of));
                if (!price)
                    return price.status();
                own.price = price.value();
            }
            const QString sumText = cellText(RubricTable, row, RubricMinimumSum);
            const QString unitsText = cellText(RubricTable, row, RubricMinimumUnits);
            // Filling either minimum cell makes both required: a sum with an empty unit count
            // fails countOf.
            if (!sumText.trimmed().isEmpty() || !unitsText.trimmed().isEmpty()) {
                const Result<Money> sum = Money::parse(sumText, QString(u"сумма минимума"_s + of));
                if (!sum)
                    return sum.status();
                const std::optional<int> units = countOf(unitsText);
                if (!units)
                    return Status::failure(u"число единиц минимума%1 %2 непонятно: %3"_s.arg(
                        of, quoted(unitsText.trimmed()), countExpected()));
                own.minimum = Minimum{sum.value(), *units};
            }
            // A rubric that is not free must set at least one of unit, price or minimum, or its
            // row would change nothing.
            if (!own.unit && !own.price && !own.minimum)
                return Status::failure(u"для рубрики %1 ничего не задано: отметьте «Бесплатно» или укажите "
                                       u"единицу, цену или минимум"_s.arg(quoted(own.rubric)));
        }
        card.rubrics.append(own);
    }

    if (LengthLimitCheck->isChecked())
        card.lengthLimit = LengthLimitSpin->value();
    card.rounding = RoundingCombo->currentIndex() == 1 ? Rounding::Rouble : Rounding::Kopeck;

    // Whatever else the rules refuse: the card must read back from its text.
    const Result<RateCard> back = RateCard::parse(card.toText());
    if (!back)
        return back.status();
    if (!(back.value() == card))
        return Status::failure(u"тарифы не прочитались бы так, как заданы"_s);
    return card;
}

// Each setter below raises its control's signal, so updateSample may run on a half-filled form.
// The final updateEnabled and updateSample run on the complete form.
void RateCardDialog::setCard(const RateCard &card)
{
    UnitCombo->setCurrentIndex(card.tariff.unit.kind);
    if (card.tariff.unit.kind == PricingUnit::Line)
        LineLengthSpin->setValue(card.tariff.unit.lineLength);
    PriceEdit->setText(card.tariff.price.toString());
    MinimumCheck->setChecked(card.tariff.minimum.has_value());
    MinimumSumEdit->setText(card.tariff.minimum ? card.tariff.minimum->sum.toString() : QString());
    // With no minimum the units spin goes back to 1, its lowest value.
    MinimumUnitsSpin->setValue(card.tariff.minimum ? card.tariff.minimum->units : 1);

    const auto showSurcharge = [](const SurchargeControls &controls, const Surcharge &s) {
        controls.kind->setCurrentIndex(s.kind);
        switch (s.kind) {
        case Surcharge::None:
            controls.value->clear();
            break;
        case Surcharge::Units:
            controls.value->setText(QString::number(s.units));
            break;
        case Surcharge::Percent:
            controls.value->setText(Percent::toString(s.basisPoints));
            break;
        case Surcharge::Sum:
            controls.value->setText(s.sum.toString());
            break;
        }
    };
    showSurcharge(SetOff, card.firstWordSetOff);
    showSurcharge(Frame, card.frame);

    // Emptying the rows also removes the rubric rows' cell widgets before the card's rows are
    // added.
    DiscountTable->setRowCount(0);
    for (const Discount &discount : card.discounts)
        addDiscountRow(discount);
    RubricTable->setRowCount(0);
    for (const RubricTariff &own : card.rubrics)
        addRubricRow(own);

    LengthLimitCheck->setChecked(card.lengthLimit.has_value());
    if (card.lengthLimit)
        LengthLimitSpin->setValue(*card.lengthLimit);
    RoundingCombo->setCurrentIndex(card.rounding == Rounding::Rouble ? 1 : 0);
    updateEnabled();
    updateSample();
}

void RateCardDialog::showCard()
{
    // An already shown dialog is only brought to the front; the operator's unsaved edits stay as
    // they are.
    if (isVisible()) {
        showModeless(this);
        return;
    }
    // The rubric names may have grown since the dialog was last shown.
    const QString sampleRubric = SampleRubricCombo->currentText();
    // The typed sample rubric survives the reload of the list, because it is put back as edit
    // text.
    SampleRubricCombo->clear();
    SampleRubricCombo->addItems(m_workspace.rubrics().names());
    SampleRubricCombo->setEditText(sampleRubric);

    const Result<std::optional<RateCard>> read = RateCardFile::read(RateCardFile::fileName());
    if (read && read.value()) {
        setCard(*read.value());
    } else {
        // No card yet, or one the program cannot read (kept as it is until
        // "OK"): the form starts from the defaults.
        setCard(RateCard());
        PriceEdit->clear();
    }
    showModeless(this);
    // The error comes after the dialog is shown, so its message box appears over the visible form.
    if (!read)
        MessageBox::showError(this, read.status().message());
}

void RateCardDialog::OKButtonClick()
{
    const Result<RateCard> made = card();
    if (!made) {
        // Messages from card() begin in lower case, as parts of sentences; sentence capitalises
        // the first letter for a message box of its own.
        MessageBox::showError(this, sentence(made.status().message()));
        return;
    }
    if (const Status written = RateCardFile::write(RateCardFile::fileName(), made.value()); !written) {
        MessageBox::showError(this, written.message());
        return;
    }
    // The dialog hides once the file is written. Warnings after that only inform and do not undo
    // the save.
    hide();
    const QStringList warnings = made->warnings(m_workspace.rubrics().names());
    if (!warnings.isEmpty())
        MessageBox::showInformation(this, u"Тарифы сохранены.\n\n"_s + warnings.join(u".\n"_s) + u'.');
}

void RateCardDialog::CancelButtonClick()
{
    hide();
}

// Esc and the close box come here, so they behave exactly as Отмена and only hide the dialog.
void RateCardDialog::reject()
{
    CancelButtonClick();
}

void RateCardDialog::updateEnabled()
{
    LineLengthSpin->setEnabled(UnitCombo->currentIndex() == PricingUnit::Line);
    MinimumSumEdit->setEnabled(MinimumCheck->isChecked());
    MinimumUnitsSpin->setEnabled(MinimumCheck->isChecked());
    SetOff.value->setEnabled(SetOff.kind->currentIndex() != Surcharge::None);
    Frame.value->setEnabled(Frame.kind->currentIndex() != Surcharge::None);
    LengthLimitSpin->setEnabled(LengthLimitCheck->isChecked());
}

void RateCardDialog::updateSample()
{
    if (!SamplePriceLabel)
        return; // still being built
    QPalette pal = SamplePriceLabel->palette();
    const auto show = [&](const QString &text, bool failure) {
        // A failure shows in red. Otherwise the dialog's own text colour is set, which undoes an
        // earlier red.
        pal.setColor(QPalette::WindowText, failure ? QColor(Qt::red) : palette().color(QPalette::WindowText));
        SamplePriceLabel->setPalette(pal);
        SamplePriceLabel->setText(text);
    };
    const Result<RateCard> made = card();
    if (!made) {
        show(sentence(made.status().message()), true);
        return;
    }
    const AdCount count = countAd(SampleTextEdit->text());
    const QString rubric = SampleRubricCombo->currentText();
    const Enhancements enhancements{SampleSetOffCheck->isChecked(), SampleFrameCheck->isChecked()};
    const int insertions = SampleInsertionsSpin->value();
    // The ad is priced twice, once for one insertion and once for the chosen count, so a discount
    // shows as the difference between the two totals.
    const Result<Price> one = made->price(count, rubric, 1, enhancements);
    const Result<Price> order = made->price(count, rubric, insertions, enhancements);
    if (!one || !order) {
        // If the single-insertion price failed, its message is shown; otherwise the order's
        // message is shown.
        show(sentence((one ? order : one).status().message()), true);
        return;
    }
    // TextFile::countOf picks the Russian plural form for the count: 1 выход, 3 выхода, 5 выходов.
    QString text = u"Слов: %1, знаков: %2 · 1 выход %3 · %4 %5"_s.arg(
        QString::number(count.words), QString::number(count.characters), one->total.toDisplayString(),
        TextFile::countOf(insertions, u"выход", u"выхода", u"выходов"), order->total.toDisplayString());
    // The over-limit note appears only when the order's price reports characters beyond the card's
    // length limit.
    if (order->overLimitBy > 0)
        text +=
            u" · длиннее предела на "_s + TextFile::countOf(order->overLimitBy, u"знак", u"знака", u"знаков");
    show(text, false);
}
