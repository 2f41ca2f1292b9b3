#pragma once

#include "files/Status.h"
#include "pricing/RateCard.h"
#include "ui/ModelessDialog.h"
#include "workspace/Workspace.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

// "Заказы > Тарифы…": the rate card «Тарифы.txt» of the working folder as a
// form, with the price of a sample ad worked out as the rules are edited.
// "OK" writes the card (refusing a form that is no card), "Отмена" leaves the
// file as it is. The rubric names it offers are the workspace's.
class RateCardDialog : public ModelessDialog
{
    Q_OBJECT

public:
    explicit RateCardDialog(Workspace &workspace, QWidget *parent = nullptr);

    // Reads the card file into the form and shows the dialog; when it is
    // already shown, brings it to the front as it is.
    void showCard();

    // The card the form makes, or the first reason it makes none, naming the
    // field.
    Result<RateCard> card() const;
    // Puts card into the form.
    void setCard(const RateCard &card);

    void OKButtonClick();
    void CancelButtonClick();

protected:
    void reject() override;

private:
    struct SurchargeControls
    {
        QComboBox *kind = nullptr;
        QLineEdit *value = nullptr;
    };

    void buildControls();
    QWidget *buildRulesPage();
    QWidget *buildSample();
    void addDiscountRow(const Discount &discount);
    void addRubricRow(const RubricTariff &own);
    void updateEnabled();
    void updateSample();

    Workspace &m_workspace;

    QComboBox *UnitCombo = nullptr;
    QSpinBox *LineLengthSpin = nullptr;
    QLineEdit *PriceEdit = nullptr;
    QCheckBox *MinimumCheck = nullptr;
    QLineEdit *MinimumSumEdit = nullptr;
    QSpinBox *MinimumUnitsSpin = nullptr;
    SurchargeControls SetOff;
    SurchargeControls Frame;
    QTableWidget *DiscountTable = nullptr;
    QTableWidget *RubricTable = nullptr;
    QCheckBox *LengthLimitCheck = nullptr;
    QSpinBox *LengthLimitSpin = nullptr;
    QComboBox *RoundingCombo = nullptr;

    QLineEdit *SampleTextEdit = nullptr;
    QComboBox *SampleRubricCombo = nullptr;
    QSpinBox *SampleInsertionsSpin = nullptr;
    QCheckBox *SampleSetOffCheck = nullptr;
    QCheckBox *SampleFrameCheck = nullptr;
    QLabel *SamplePriceLabel = nullptr;
};
