/*
 * Builds the rubric dialog around a list view bound to the workspace's rubric model, a name field
 * and two buttons. "Добавить" passes the field's text to Workspace::addRubric and shows the failed
 * Status in a message box. "Отмена" only hides the dialog, so the typed name and the list are
 * still there when it is shown again.
 */
#include "ui/Unit2.h"

#include "ui/MessageBox.h"
#include "workspace/Workspace.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>

TAboutBox::TAboutBox(Workspace &workspace, QWidget *parent)
    : ModelessDialog(QStringLiteral("Рубрики"), QSize(230, 201), false, parent), m_workspace(workspace)
{
    setObjectName(QStringLiteral("AboutBox"));
    useClassicFont();

    ListBox1 = place(new QListView(this), "ListBox1", QStringLiteral("Рубрики"), {8, 8, 213, 121});
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view uses the workspace's own model through its address, so a rubric added anywhere
    // appears here without refilling the list.
    ListBox1->setModel(&m_workspace.rubrics());
    Edit1 = place(new QLineEdit(this), "Edit1", QStringLiteral("Название новой рубрики"), {8, 138, 129, 21});
    OKButton = place(new QPushButton(QStringLiteral("Добавить"), this), "OKButton",
                     QStringLiteral("Добавить"), {146, 136, 75, 25});
    OKButton->setDefault(true);
    Button1 = place(new QPushButton(QStringLiteral("Отмена"), this), "Button1", QStringLiteral("Отмена"),
                    {8, 168, 75, 25});

    setTabStops({OKButton, ListBox1, Edit1, Button1});

    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    connect(Button1, &QPushButton::clicked, this, &TAboutBox::Button1Click);
}

void TAboutBox::OKButtonClick()
{
    // Edit1 is not cleared after either outcome, so the name stays in the field for correction or
    // reuse.
    if (const Status added = m_workspace.addRubric(Edit1->text()); !added)
        MessageBox::showError(this, added.message());
}

void TAboutBox::Button1Click()
{
    hide();
}
