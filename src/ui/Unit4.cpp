/*
 * Builds the delete confirmation: a sunken frame holding a warning picture and the question, with
 * OK and Cancel below. OK asks the workspace to remove its current ad and hides only when that
 * succeeds, so after an error the operator can try again or cancel. Cancel only hides.
 */
#include "ui/Unit4.h"

#include "ui/MessageBox.h"
#include "ui/Pictures.h"
#include "workspace/Workspace.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

TOKBottomDlg::TOKBottomDlg(Workspace &workspace, QWidget *parent)
    : ModelessDialog(QStringLiteral("Удаление записи"), QSize(313, 128), true, parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("OKBottomDlg"));
    useClassicFont();

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 297, 65);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 41, 41);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(Pictures::deleteWarning());

    Label1 = new QLabel(QStringLiteral("Вы действительно хотите удалить эту запись?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(64, 32);
    // Only the label's position is fixed; adjustSize fits its width to the question text.
    Label1->adjustSize();

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(31, 92, 75, 25);
    OKBtn->setDefault(true);

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(191, 92, 75, 25);

    connect(OKBtn, &QPushButton::clicked, this, &TOKBottomDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TOKBottomDlg::CancelBtnClick);
}

void TOKBottomDlg::OKBtnClick()
{
    // The dialog keeps no row of its own; removeCurrentAd decides which ad is current at the
    // moment of the call.
    if (const Status removed = m_workspace.removeCurrentAd(); !removed) {
        MessageBox::showError(this, removed.message());
        return;
    }
    hide();
}

void TOKBottomDlg::CancelBtnClick()
{
    hide();
}
