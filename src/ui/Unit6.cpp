/*
 * Builds the issue dialog: a framed file-name field, a button that fills the field from a save
 * dialog, and create and cancel buttons. Create passes the typed name, the document engine and the
 * grid's current row to Workspace::buildIssue. On failure the message is shown and the dialog
 * stays; on success it hides and emits issueBuilt with the whole outcome, which the main form
 * receives.
 */
#include "ui/Unit6.h"

#include "ui/MessageBox.h"
#include "ui/Pictures.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

TAboutBox2::TAboutBox2(Workspace &workspace, std::function<int()> currentCellRow, QWidget *parent)
    : ModelessDialog(QStringLiteral("Создание файла"), QSize(254, 117), true, parent),
      SaveDialog1(FileDialog::Save, {QStringLiteral("MSO (*.doc)")}, QStringLiteral("doc")),
      m_workspace(workspace), m_currentCellRow(std::move(currentCellRow))
{
    setObjectName(QStringLiteral("AboutBox2"));
    useClassicFont();

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 233, 57);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("Имя файла выпуска"));
    Edit1->setGeometry(16, 24, 121, 21);

    Button1 = new QPushButton(QStringLiteral("Сохронить"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(QStringLiteral("Сохронить"));
    Button1->setGeometry(152, 24, 75, 25);

    // The ampersands make С and О the Alt accelerators, so the accessible names repeat the
    // captions without them.
    OKButton = new QPushButton(QStringLiteral("&Создать"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setAccessibleName(QStringLiteral("Создать"));
    OKButton->setGeometry(167, 76, 75, 25);
    OKButton->setDefault(true);

    BitBtn1 = new QPushButton(Pictures::noGlyph(), QStringLiteral("&Отмена"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAccessibleName(QStringLiteral("Отмена"));
    BitBtn1->setGeometry(8, 80, 75, 25);

    setTabStops({OKButton, BitBtn1, Edit1, Button1});

    connect(OKButton, &QPushButton::clicked, this, &TAboutBox2::OKButtonClick);
    connect(Button1, &QPushButton::clicked, this, &TAboutBox2::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox2::BitBtn1Click);
}

void TAboutBox2::OKButtonClick()
{
    const Workspace::BuildOutcome outcome =
        m_workspace.buildIssue(Edit1->text(), WordApplication1, m_currentCellRow());
    if (!outcome.document) {
        MessageBox::showError(this, outcome.document.message());
        return;
    }
    // Hiding comes first, so the dialog is already gone when receivers of issueBuilt run.
    hide();
    Q_EMIT issueBuilt(outcome);
}

void TAboutBox2::Button1Click()
{
    if (const std::optional<QString> chosen = SaveDialog1.run(this))
        Edit1->setText(*chosen);
}

void TAboutBox2::BitBtn1Click()
{
    hide();
}
