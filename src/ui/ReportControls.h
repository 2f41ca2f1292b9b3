#pragma once

#include <QString>

class QDateEdit;
class QLabel;
class QTableWidget;
class QWidget;

// The controls the report windows share, made alike in each: a date field,
// a table of read-only rows, and the line of totals under it.
namespace ReportControls {

// A date field "dd.MM.yyyy" with a calendar to drop down.
QDateEdit *dateEdit(QWidget *parent, const char *name, const QString &accessibleName);

// A table whose rows are chosen whole and never edited, without row numbers;
// its columns share the width.
QTableWidget *table(QWidget *parent, const char *name, const QString &accessibleName);

// The line of totals: wrapped, and reached by Tab so that a screen reader reads it.
QLabel *totalLabel(QWidget *parent);

} // namespace ReportControls
