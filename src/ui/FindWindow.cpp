/*
 * Builds the "Поиск объявления" window with widgets at fixed positions, and runs searches with
 * AdSearch over the workspace's ads. Each search starts from the grid's current row, which the
 * m_currentCellRow callback reads afresh every time. The search reports its match through adFound
 * and writes its notes into NoteLabel and CountLabel. Editing the query clears those notes and
 * enables both buttons only while the query has text.
 */
#include "ui/FindWindow.h"

#include "workspace/Workspace.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FindWindow::FindWindow(Workspace &workspace, std::function<int()> currentCellRow, QWidget *parent)
    : ModelessDialog(QStringLiteral("Поиск объявления"), QSize(330, 100), true, parent),
      m_workspace(workspace), m_currentCellRow(std::move(currentCellRow))
{
    setObjectName(QStringLiteral("FindWindow1"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);

    QueryLabel = new QLabel(QStringLiteral("&Найти:"), this);
    QueryLabel->setObjectName(QStringLiteral("QueryLabel"));
    QueryLabel->setGeometry(8, 12, 44, 16);

    QueryEdit = new QLineEdit(this);
    QueryEdit->setObjectName(QStringLiteral("QueryEdit"));
    QueryEdit->setAccessibleName(QStringLiteral("Найти:"));
    QueryEdit->setAccessibleDescription(
        QStringLiteral("Часть текста или рубрики объявления; регистр и «ё» не важны, цифры телефона можно "
                       "писать слитно"));
    QueryEdit->setGeometry(56, 8, 176, 24);
    QueryLabel->setBuddy(QueryEdit);

    NextButton = new QPushButton(QStringLiteral("Найти &далее"), this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->setAccessibleName(QStringLiteral("Найти далее"));
    NextButton->setGeometry(240, 8, 82, 25);
    NextButton->setDefault(true);

    PreviousButton = new QPushButton(QStringLiteral("Найти &ранее"), this);
    PreviousButton->setObjectName(QStringLiteral("PreviousButton"));
    PreviousButton->setAccessibleName(QStringLiteral("Найти ранее"));
    PreviousButton->setGeometry(240, 40, 82, 25);
    PreviousButton->setAutoDefault(false);

    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setAccessibleName(QStringLiteral("Итог поиска"));
    NoteLabel->setGeometry(8, 40, 224, 32);
    NoteLabel->setWordWrap(true);
    NoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    CountLabel->setAccessibleName(QStringLiteral("Число найденных объявлений"));
    CountLabel->setGeometry(8, 76, 224, 16);

    setTabOrder(QueryEdit, NextButton);
    setTabOrder(NextButton, PreviousButton);
    // StrongFocus lets both Tab and a click put the focus on these three.
    for (QWidget *w : {static_cast<QWidget *>(QueryEdit), static_cast<QWidget *>(NextButton),
                       static_cast<QWidget *>(PreviousButton)})
        w->setFocusPolicy(Qt::StrongFocus);
    QueryEdit->setFocus();

    // The main menu's keys work here too, where the operator goes on searching.
    auto *next = new QAction(this);
    next->setShortcut(QKeySequence(Qt::Key_F3));
    auto *previous = new QAction(this);
    previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // The actions belong to this window, so their shortcuts work while it has the focus, next to
    // the same keys in the main menu.
    addActions({next, previous});

    connect(next, &QAction::triggered, this, &FindWindow::findNext);
    connect(previous, &QAction::triggered, this, &FindWindow::findPrevious);
    connect(NextButton, &QPushButton::clicked, this, &FindWindow::findNext);
    connect(PreviousButton, &QPushButton::clicked, this, &FindWindow::findPrevious);
    connect(QueryEdit, &QLineEdit::textChanged, this, &FindWindow::queryEdited);
    // Run once here so that both buttons start disabled for the empty query.
    queryEdited();
}

void FindWindow::open()
{
    showModeless(this);
    QueryEdit->setFocus();
    QueryEdit->selectAll();
}

void FindWindow::queryEdited()
{
    // The buttons follow the raw text alone; find() then asks AdSearch whether the text holds
    // anything to look for.
    const bool something = !QueryEdit->text().isEmpty();
    NextButton->setEnabled(something);
    PreviousButton->setEnabled(something);
    // Old notes describe the previous query, not the one being typed.
    NoteLabel->clear();
    CountLabel->clear();
}

void FindWindow::findNext()
{
    find(AdSearch::Forward);
}

void FindWindow::findPrevious()
{
    find(AdSearch::Backward);
}

void FindWindow::find(AdSearch::Direction direction)
{
    const AdSearch search(QueryEdit->text());
    // F3 with nothing to look for brings the window up with the focus in the query, ready for
    // typing.
    if (search.isEmpty()) {
        open();
        return;
    }
    if (!isVisible()) {
        // The attribute is set only for this show and cleared again, so later calls to open()
        // activate the window as usual.
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }

    // The grid's rows are 1-based, with 0 for none, so current row 5 becomes index 4 and no row
    // becomes -1. A match at index 7 is reported as row 8.
    const AdSearch::Match match = search.find(m_workspace.ads().ads(), m_currentCellRow() - 1, direction);
    // The count is shown whether or not a match was found.
    CountLabel->setText(QStringLiteral("Найдено объявлений: %1").arg(match.count));
    if (!match.found()) {
        NoteLabel->setText(QStringLiteral("Объявление не найдено."));
        return;
    }
    // The note names the end the search went round, which depends on the direction.
    if (match.wrapped) {
        NoteLabel->setText(direction == AdSearch::Forward
                               ? QStringLiteral("Поиск дошёл до конца списка и продолжен с начала.")
                               : QStringLiteral("Поиск дошёл до начала списка и продолжен с конца."));
    } else {
        NoteLabel->clear();
    }
    // Back to the grid's 1-based rows for the main window.
    Q_EMIT adFound(match.index + 1, match.column);
}
