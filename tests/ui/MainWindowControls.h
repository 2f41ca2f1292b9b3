/*
 * Gathers pointers to the main window's widgets and menu actions by looking each one up by
 * objectName, so tests do not depend on the window's members. namedChild does a single lookup, and
 * a missing name ends the run with that name printed on stderr. mainWindow fills one cached
 * MainWindowControls in a single pass. It hands back that same object until Form1 points to
 * another window or the cached window is destroyed. Pointers in it are only good while that window
 * lives.
 */
#pragma once

// The main window's controls and menu items as tests and benchmarks reach
// them: found by the objectName the design gives each, never through the
// window's members.

#include "ui/AdGridView.h"
#include "ui/Unit1.h"
#include "ui/Windows.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <cstdlib>

// mainWindow's braced initializer fills these members by position. A field added or moved here
// must go at the same place there, or two members of one type silently swap, and a trailing member
// left out stays null.
struct MainWindowControls
{
    AdGridView *StringGrid1;
    QComboBox *ComboBox1;
    QLineEdit *Edit2;
    QLineEdit *Edit3;
    QPushButton *Button1;
    QPushButton *Button2;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    QRadioButton *RadioButton4;
    QPushButton *BitBtn1;
    QPushButton *Button3;
    QPushButton *Button4;
    QPlainTextEdit *Memo1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QFrame *Bevel1;
    QFrame *Bevel2;
    QAction *N2;
    QAction *N4;
    QAction *N5;
    QAction *N7;
    QAction *PreviewIssueAction;
    QAction *TakeBackIssueAction;
    QAction *SavePdfAction;
    QAction *IssuePagesAction;
    QAction *RateCardItem;
    QAction *ListOrderItem;
    QAction *AlphabeticalOrderItem;
    QAction *IssueCostItem;
    QAction *IntakeItem;
    QAction *OrderReportsItem;
    QAction *RenewalItem;
    QAction *UndoItem;
    QAction *RedoItem;
    QAction *FindItem;
    QAction *FindNextItem;
    QAction *FindPreviousItem;
};

// The child of window named name; a missing one ends the run, naming it.
template <typename Control> Control *namedChild(const QObject *window, const char *name)
{
    // findChild searches all descendants, not just direct children, so controls nested in layouts
    // or menus are found. If two objects share a name, only one of them is returned.
    auto *found = window->findChild<Control *>(QLatin1String(name));
    if (!found) {
        std::fprintf(stderr, "%s has no %s\n", qPrintable(window->objectName()), name);
        // The run aborts at once, naming the renamed or missing control, instead of handing a test
        // a null pointer to crash on later.
        std::abort();
    }
    return found;
}

// The controls of the main window the program runs now (Form1), looked up
// again whenever the windows were created anew.
inline const MainWindowControls &mainWindow()
{
    // A QPointer goes null when its window is destroyed, which lets the check below see a
    // destroyed window.
    static QPointer<TForm1> foundIn;
    static MainWindowControls found{};
    // After DestroyWindows and startWindows, the old TForm1 is gone and foundIn is null, so the
    // lookup runs again even if the new Form1 landed at the same address.
    if (foundIn != Form1 || !foundIn) {
        const TForm1 *w = Form1;
        // Every lookup runs before the cache changes, so one missing name aborts before anything
        // is half filled.
        found = {namedChild<AdGridView>(w, "StringGrid1"),
                 namedChild<QComboBox>(w, "ComboBox1"),
                 namedChild<QLineEdit>(w, "Edit2"),
                 namedChild<QLineEdit>(w, "Edit3"),
                 namedChild<QPushButton>(w, "Button1"),
                 namedChild<QPushButton>(w, "Button2"),
                 namedChild<QRadioButton>(w, "RadioButton1"),
                 namedChild<QRadioButton>(w, "RadioButton2"),
                 namedChild<QRadioButton>(w, "RadioButton3"),
                 namedChild<QRadioButton>(w, "RadioButton4"),
                 namedChild<QPushButton>(w, "BitBtn1"),
                 namedChild<QPushButton>(w, "Button3"),
                 namedChild<QPushButton>(w, "Button4"),
                 namedChild<QPlainTextEdit>(w, "Memo1"),
                 namedChild<QLabel>(w, "Label1"),
                 namedChild<QLabel>(w, "Label2"),
                 namedChild<QLabel>(w, "Label3"),
                 namedChild<QLabel>(w, "Label4"),
                 namedChild<QFrame>(w, "Bevel1"),
                 namedChild<QFrame>(w, "Bevel2"),
                 namedChild<QAction>(w, "N2"),
                 namedChild<QAction>(w, "N4"),
                 namedChild<QAction>(w, "N5"),
                 namedChild<QAction>(w, "N7"),
                 namedChild<QAction>(w, "PreviewIssueAction"),
                 namedChild<QAction>(w, "TakeBackIssueAction"),
                 namedChild<QAction>(w, "SavePdfAction"),
                 namedChild<QAction>(w, "IssuePagesAction"),
                 namedChild<QAction>(w, "RateCardItem"),
                 namedChild<QAction>(w, "ListOrderItem"),
                 namedChild<QAction>(w, "AlphabeticalOrderItem"),
                 namedChild<QAction>(w, "IssueCostItem"),
                 namedChild<QAction>(w, "IntakeItem"),
                 namedChild<QAction>(w, "OrderReportsItem"),
                 namedChild<QAction>(w, "RenewalItem"),
                 namedChild<QAction>(w, "UndoItem"),
                 namedChild<QAction>(w, "RedoItem"),
                 namedChild<QAction>(w, "FindItem"),
                 namedChild<QAction>(w, "FindNextItem"),
                 namedChild<QAction>(w, "FindPreviousItem")};
        // foundIn is recorded only after every lookup has succeeded.
        foundIn = Form1;
    }
    // The same static object is returned each time, so a reference kept from an earlier call sees
    // the new pointers after a rescan.
    return found;
}
