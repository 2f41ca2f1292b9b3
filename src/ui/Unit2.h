#pragma once

#include "ui/ModelessDialog.h"

class QLineEdit;
class QListView;
class QPushButton;
class Workspace;

// "Рубрики": adds rubrics. The list shows the workspace's rubric names (what
// start-up read, then each addition); the dialog stays open for more.
class TAboutBox : public ModelessDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(Workspace &workspace, QWidget *parent = nullptr);

    QListView *ListBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;      // the new rubric's name
    QPushButton *OKButton = nullptr; // "Добавить"
    QPushButton *Button1 = nullptr;  // "Отмена"

    // Adds the name in Edit1 as a rubric (Workspace::addRubric): the list and
    // the main window's selector show it at once. A name the workspace refuses
    // changes nothing; a failure of the file changes after the rubric was
    // added is shown and leaves it in the lists.
    void OKButtonClick();
    void Button1Click();

private:
    Workspace &m_workspace;
};
