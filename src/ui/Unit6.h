#pragma once

#include "ui/FileDialog.h"
#include "ui/ModelessDialog.h"
#include "word/DocumentAssembler.h"
#include "workspace/Workspace.h"

#include <functional>

class QFrame;
class QLineEdit;
class QPushButton;

// "Создание файла": typesets an issue into the file named in Edit1 and charges
// it to the ads. Modeless: "&Создать" takes the ads, the rubric list and the
// paths as they are when it is pressed, and the grid's current row from
// currentCellRow (1-based, 0 for none), which it is handed.
class TAboutBox2 : public ModelessDialog
{
    Q_OBJECT

public:
    TAboutBox2(Workspace &workspace, std::function<int()> currentCellRow, QWidget *parent = nullptr);

    QFrame *Bevel1 = nullptr;
    QLineEdit *Edit1 = nullptr;      // the issue document's file name
    QPushButton *Button1 = nullptr;  // "Сохронить"
    QPushButton *OKButton = nullptr; // "&Создать"
    QPushButton *BitBtn1 = nullptr;  // "&Отмена"
    FileDialog SaveDialog1;
    DocumentAssembler WordApplication1; // the document engine

    // Builds the issue and charges it to the ads (Workspace::buildIssue), then
    // hides and tells that the issue was built. A build that fails shows its
    // message and leaves the dialog shown, with no insertion consumed.
    void OKButtonClick();
    // Chooses the file name with the save dialog; a cancel leaves Edit1.
    void Button1Click();
    void BitBtn1Click();

Q_SIGNALS:
    // The issue document was saved and charged to the ads; outcome.saved
    // tells whether the ads file was rewritten after.
    void issueBuilt(const Workspace::BuildOutcome &outcome);

private:
    Workspace &m_workspace;
    std::function<int()> m_currentCellRow;
};
