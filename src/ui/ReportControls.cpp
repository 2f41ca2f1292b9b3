/*
 * Makes the controls the report windows share, each parented to the given widget, with its object
 * name read from a Latin-1 C string and the given accessible name, so every window sets them up
 * the same way.
 */
#include "ui/ReportControls.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

using namespace Qt::Literals::StringLiterals;

namespace ReportControls {

QDateEdit *dateEdit(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(accessibleName);
    edit->setDisplayFormat(u"dd.MM.yyyy"_s);
    edit->setCalendarPopup(true);
    return edit;
}

QTableWidget *table(QWidget *parent, const char *name, const QString &accessibleName)
{
    auto *table = new QTableWidget(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setAccessibleName(accessibleName);
    // NoEditTriggers stops editing in the view only; code still changes cells through setItem.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

QLabel *totalLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(u"TotalLabel"_s);
    label->setWordWrap(true);
    // A plain label takes no focus by default; TabFocus lets Tab stop on it.
    label->setFocusPolicy(Qt::TabFocus);
    return label;
}

} // namespace ReportControls
