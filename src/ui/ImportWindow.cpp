/*
 * Shows an ads table read by AdsImport in a dialog, lets the operator change the encoding, the
 * columns and the default runs, and appends the accepted ads to the workspace. openTable reads a
 * new file with default options and fills the column lists from what that read settled on. Every
 * later change in the controls calls rejudge, which reads m_path again with options() built from
 * the controls. ImportRowsModel shows m_table.rows by pointer, so each replacement of m_table is
 * bracketed by show(nullptr) and show(&m_table.rows). Any end of the dialog runs forget, which
 * drops the table and the path.
 */
#include "ui/ImportWindow.h"

#include "ui/MessageBox.h"
#include "workspace/Workspace.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// "1 объявление", "3 объявления", "5 объявлений".
QString adsCount(int n)
{
    // Russian plural choice: 11 to 14 as the last two digits always take "объявлений"; otherwise a
    // last digit of 1 takes "объявление" and 2 to 4 take "объявления". So 21 gives "21
    // объявление", 23 gives "23 объявления", and 112 gives "112 объявлений".
    const int lastTwo = n % 100;
    const int last = n % 10;
    const QString word = (lastTwo >= 11 && lastTwo <= 14) ? u"объявлений"_s
                         : last == 1                      ? u"объявление"_s
                         : (last >= 2 && last <= 4)       ? u"объявления"_s
                                                          : u"объявлений"_s;
    return u"%1 %2"_s.arg(n).arg(word);
}

QString encodingName(AdsImport::Encoding encoding)
{
    // Any encoding other than Windows-1251 is named UTF-8.
    return encoding == AdsImport::Encoding::Windows1251 ? u"Windows-1251"_s : u"UTF-8"_s;
}

QString separatorName(QChar separator)
{
    // A tab has no visible sign, so it is named in words; any other separator is shown in quotes.
    return separator == u'\t' ? u"табуляция"_s : u"«%1»"_s.arg(separator);
}

// A column picked in a list: the number the core reads it by.
int pickedColumn(const QComboBox *box)
{
    // The "нет" entry carries kNoColumn as its data; a list with no current entry gives -1.
    return box->currentData().isValid() ? box->currentData().toInt() : -1;
}

} // namespace

// The rows of the table as the window lists them: one line per row, read
// straight from the table (no copy per cell, whatever its length).
class ImportRowsModel : public QAbstractTableModel
{
public:
    enum Column
    {
        Line,
        Runs,
        Text,
        Rubric,
        Verdict,
        ColumnCount
    };

    explicit ImportRowsModel(QObject *parent) : QAbstractTableModel(parent) {}

    // The model does not own the rows: the pointer must be reset to null before the list it points
    // at is replaced or destroyed. The reset makes the view drop everything it has read.
    void show(const QList<AdsImport::Row> *rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: no index has children, and no rows are shown while no list is set.
        return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_rows || !index.isValid() || index.row() >= m_rows->size())
            return {};
        const AdsImport::Row &row = m_rows->at(index.row());
        // Refused rows and rows with a warning get their own text colours in the verdict column;
        // all other rows keep the view's default colour.
        if (role == Qt::ForegroundRole && index.column() == Verdict) {
            if (!row.accepted())
                return QColor(0xB0, 0x00, 0x00);
            if (!row.warning.isEmpty())
                return QColor(0x8A, 0x5A, 0x00);
            return {};
        }
        // The tooltip repeats the cell's text, so a text cut short by the view without word wrap
        // can still be read in full.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case Line:
            return row.line;
        case Runs:
            // A table without a runs column leaves this cell empty.
            return row.ad.runs.value_or(QString());
        case Text:
            return row.ad.text;
        case Rubric:
            return row.ad.rubric;
        case Verdict:
            if (!row.accepted())
                return QString(u"не добавится: "_s + row.refusal);
            if (!row.warning.isEmpty())
                return QString(u"добавится; "_s + row.warning);
            return u"добавится"_s;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        // The order of the names follows the Column enum; any other section gets an empty name
        // from value().
        static const QStringList names = {u"Строка"_s, u"Выходы"_s, u"Текст"_s, u"Рубрика"_s, u"Итог"_s};
        return names.value(section);
    }

private:
    const QList<AdsImport::Row> *m_rows = nullptr;
};

ImportWindow::ImportWindow(Workspace &workspace, QWidget *parent)
    : QDialog(parent, Qt::Window), m_workspace(workspace),
      m_tableDialog(FileDialog::Open, {u"Таблицы CSV и TSV (*.csv *.tsv *.txt)"_s, u"Все файлы (*)"_s})
{
    setObjectName(u"ImportWindow"_s);
    setWindowTitle(u"Импорт объявлений"_s);
    setModal(true);
    resize(880, 480);

    FileLabel = new QLabel(this);
    FileLabel->setObjectName(u"FileLabel"_s);
    FileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto combo = [this](const char *name, const QString &accessibleName) {
        auto *box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(accessibleName);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return box;
    };
    EncodingBox = combo("EncodingBox", u"Кодировка таблицы"_s);
    EncodingBox->addItem(u"Определить"_s, int(AdsImport::Encoding::Detect));
    EncodingBox->addItem(u"UTF-8"_s, int(AdsImport::Encoding::Utf8));
    EncodingBox->addItem(u"Windows-1251"_s, int(AdsImport::Encoding::Windows1251));
    RunsColumnBox = combo("RunsColumnBox", u"Столбец выходов"_s);
    TextColumnBox = combo("TextColumnBox", u"Столбец текста"_s);
    RubricColumnBox = combo("RubricColumnBox", u"Столбец рубрики"_s);
    DefaultRunsBox = new QSpinBox(this);
    DefaultRunsBox->setObjectName(u"DefaultRunsBox"_s);
    DefaultRunsBox->setAccessibleName(u"Выходов, где в таблице их нет"_s);
    DefaultRunsBox->setRange(1, 999);
    DefaultRunsBox->setValue(1);

    // Two lines of settings: how the file is read, then which column is which.
    auto *settings = new QGridLayout;
    const auto put = [this, settings](int row, int column, const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        settings->addWidget(label, row, column * 2);
        settings->addWidget(field, row, column * 2 + 1);
    };
    put(0, 0, u"&Кодировка:"_s, EncodingBox);
    put(0, 1, u"Выходов, где их &нет:"_s, DefaultRunsBox);
    put(1, 0, u"Столбец &выходов:"_s, RunsColumnBox);
    put(1, 1, u"Столбец &текста:"_s, TextColumnBox);
    put(1, 2, u"Столбец &рубрики:"_s, RubricColumnBox);
    // Column 6 lies after the three label and field pairs in columns 0 to 5; it takes the spare
    // width, so the fields stay at the left.
    settings->setColumnStretch(6, 1);

    m_rows = new ImportRowsModel(this);
    RowsView = new QTableView(this);
    RowsView->setObjectName(u"RowsView"_s);
    RowsView->setAccessibleName(u"Строки таблицы"_s);
    RowsView->setModel(m_rows);
    RowsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RowsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    RowsView->setWordWrap(false);
    RowsView->verticalHeader()->hide();
    RowsView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is fixed at one line of text plus 6 pixels, so a long cell never makes its row
    // taller.
    RowsView->verticalHeader()->setDefaultSectionSize(RowsView->fontMetrics().height() + 6);
    RowsView->horizontalHeader()->setSectionResizeMode(ImportRowsModel::Line, QHeaderView::ResizeToContents);
    RowsView->horizontalHeader()->setSectionResizeMode(ImportRowsModel::Runs, QHeaderView::ResizeToContents);
    RowsView->setColumnWidth(ImportRowsModel::Text, 300);
    RowsView->horizontalHeader()->setSectionResizeMode(ImportRowsModel::Verdict, QHeaderView::Stretch);
    RowsView->setColumnWidth(ImportRowsModel::Rubric, 110);

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(u"SummaryLabel"_s);
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setFocusPolicy(Qt::TabFocus);

    AddRubricsBox = new QCheckBox(u"Добавить &рубрики в список"_s, this);
    AddRubricsBox->setObjectName(u"AddRubricsBox"_s);

    ConfirmButton = new QPushButton(this);
    ConfirmButton->setObjectName(u"ConfirmButton"_s);
    ConfirmButton->setDefault(true);
    CancelButton = new QPushButton(u"Отмена"_s, this);
    CancelButton->setObjectName(u"CancelButton"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(AddRubricsBox);
    buttons->addStretch(1);
    buttons->addWidget(ConfirmButton);
    buttons->addWidget(CancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FileLabel);
    layout->addLayout(settings);
    layout->addWidget(RowsView, 1);
    layout->addWidget(SummaryLabel);
    layout->addLayout(buttons);

    // Each change reads the table again. fillColumns blocks the signals of the column lists while
    // it refills them, so refilling does not call rejudge a second time.
    for (QComboBox *box : {EncodingBox, RunsColumnBox, TextColumnBox, RubricColumnBox})
        connect(box, &QComboBox::currentIndexChanged, this, &ImportWindow::rejudge);
    connect(DefaultRunsBox, &QSpinBox::valueChanged, this, &ImportWindow::rejudge);
    connect(ConfirmButton, &QPushButton::clicked, this, &ImportWindow::confirmClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // finished comes from accept, from reject and from closing the window alike, so every way out
    // runs forget.
    connect(this, &QDialog::finished, this, &ImportWindow::forget);
    // Before any table is open: zero counts and a disabled add button.
    showVerdicts();
}

ImportWindow::~ImportWindow() = default;

void ImportWindow::chooseTable()
{
    // The file dialog sits on top of whichever window is visible: this one, or its parent before
    // the first table is open.
    if (const std::optional<QString> path = m_tableDialog.run(isVisible() ? this : parentWidget()))
        openTable(*path);
}

bool ImportWindow::openTable(const QString &path)
{
    const QString previous = m_path;
    m_path = path;
    // Apart from the rubric list, first holds the defaults Options starts with, so AdsImport
    // itself settles the encoding and the columns; fillColumns then reads its choices from
    // m_table.
    AdsImport::Options first;
    first.rubrics = m_workspace.rubrics().names();
    if (!load(first)) {
        // A refused file puts the old path back, so the window stays on the table it showed.
        m_path = previous;
        return false;
    }
    {
        // Without the blockers these resets would fire rejudge and read the file a second time.
        // They put the encoding list back on its first entry, "Определить", and the spin box back
        // on the default value of Options.
        const QSignalBlocker encoding(EncodingBox);
        const QSignalBlocker runs(DefaultRunsBox);
        EncodingBox->setCurrentIndex(0);
        DefaultRunsBox->setValue(first.defaultRuns);
    }
    // A newly opened table never starts with rubric adding checked.
    AddRubricsBox->setChecked(false);
    FileLabel->setText(u"Таблица «%1»"_s.arg(QFileInfo(path).fileName()));
    FileLabel->setToolTip(QFileInfo(path).absoluteFilePath());
    fillColumns();
    showVerdicts();
    show();
    raise();
    activateWindow();
    return true;
}

AdsImport::Options ImportWindow::options() const
{
    AdsImport::Options options;
    options.encoding = AdsImport::Encoding(EncodingBox->currentData().toInt());
    options.runsColumn = pickedColumn(RunsColumnBox);
    options.textColumn = pickedColumn(TextColumnBox);
    options.rubricColumn = pickedColumn(RubricColumnBox);
    options.defaultRuns = DefaultRunsBox->value();
    // The rubric names are read afresh each time, so the verdicts follow the current rubric list.
    options.rubrics = m_workspace.rubrics().names();
    return options;
}

bool ImportWindow::load(const AdsImport::Options &options)
{
    Result<AdsImport::Table> table = AdsImport::read(m_path, options);
    if (!table) {
        // When the window is not shown yet, as on a first open, the message sits on the active
        // window instead.
        MessageBox::showError(isVisible() ? this : QApplication::activeWindow(), table.status().message());
        return false;
    }
    // The model lets go of the old rows before m_table is overwritten, so the view never reads a
    // list that has been destroyed.
    m_rows->show(nullptr);
    m_table = std::move(table.value());
    m_unknownRubrics.clear();
    QSet<QString> seen;
    // Collects the rubric of each accepted row that has a warning and a nonempty rubric. The set
    // `seen` keeps each name once, in the order of its first row.
    for (const AdsImport::Row &row : std::as_const(m_table.rows)) {
        if (row.accepted() && !row.warning.isEmpty() && !row.ad.rubric.isEmpty() &&
            !seen.contains(row.ad.rubric)) {
            seen.insert(row.ad.rubric);
            m_unknownRubrics << row.ad.rubric;
        }
    }
    m_rows->show(&m_table.rows);
    return true;
}

void ImportWindow::rejudge()
{
    // Before any table is opened there is nothing to read again.
    if (m_path.isEmpty())
        return;
    if (load(options())) {
        // The column lists are rebuilt from the new read, since another encoding can give other
        // columns; the choices come back from the column numbers in m_table.
        fillColumns();
    } else {
        // The file is no longer a table to read: nothing can be added from it.
        m_rows->show(nullptr);
        // An empty table gives zero counts, so the add button is disabled.
        m_table = {};
        m_unknownRubrics.clear();
    }
    showVerdicts();
}

void ImportWindow::fillColumns()
{
    // Only optional columns get a "нет" entry, and a negative choice selects it. For example, a
    // 3-column table without a rubric column gives the rubric list "нет", then entries for columns
    // 1, 2 and 3, with "нет" selected.
    const auto fill = [this](QComboBox *box, int chosen, bool none) {
        const QSignalBlocker blocker(box);
        box->clear();
        if (none)
            box->addItem(u"нет"_s, AdsImport::kNoColumn);
        for (int c = 0; c < m_table.columnCount; ++c) {
            const QString name = m_table.headerCells.value(c).simplified();
            // Entries show 1-based column numbers; a header cell that is blank after simplified()
            // is shown as "Столбец N".
            box->addItem(name.isEmpty() ? u"Столбец %1"_s.arg(c + 1) : u"%1: %2"_s.arg(c + 1).arg(name), c);
        }
        const int at = box->findData(chosen < 0 ? AdsImport::kNoColumn : chosen);
        // A choice missing from the list falls back to the first entry.
        box->setCurrentIndex(std::max(at, 0));
    };
    fill(RunsColumnBox, m_table.runsColumn, true);
    fill(TextColumnBox, m_table.textColumn, false);
    fill(RubricColumnBox, m_table.rubricColumn, true);
}

void ImportWindow::showVerdicts()
{
    const int accepted = m_table.acceptedCount();
    // Every row that is not accepted counts as refused.
    const int refused = int(m_table.rows.size()) - accepted;
    const int warned =
        int(std::count_if(m_table.rows.cbegin(), m_table.rows.cend(), [](const AdsImport::Row &row) {
            return row.accepted() && !row.warning.isEmpty();
        }));
    QString summary = u"Добавится: %1, не добавится: %2"_s.arg(accepted).arg(refused);
    if (warned > 0)
        summary += u", с предупреждением: %1"_s.arg(warned);
    // The encoding, the separator and the header are told only while a file is open, so not after
    // forget.
    if (!m_path.isEmpty())
        summary += u". Кодировка %1, разделитель %2, %3."_s.arg(
            encodingName(m_table.encoding), separatorName(m_table.separator),
            m_table.header ? u"первая строка — заголовок"_s : u"без заголовка"_s);
    SummaryLabel->setText(summary);

    AddRubricsBox->setEnabled(!m_unknownRubrics.isEmpty());
    AddRubricsBox->setToolTip(m_unknownRubrics.isEmpty()
                                  ? u"Все рубрики таблицы есть в списке рубрик"_s
                                  : u"Рубрик нет в списке: %1"_s.arg(m_unknownRubrics.join(u", "_s)));
    // With 0 accepted rows this reads "Добавить 0 объявлений" and stays disabled.
    ConfirmButton->setText(u"Добавить %1"_s.arg(adsCount(accepted)));
    ConfirmButton->setEnabled(accepted > 0);
}

void ImportWindow::confirmClick()
{
    const QList<ComposedAd> ads = m_table.acceptedAds();
    if (ads.isEmpty())
        return;
    // Rubrics are added only when the box is checked, and then all unknown ones together.
    const QStringList rubrics = AddRubricsBox->isChecked() ? m_unknownRubrics : QStringList();
    // A rubric the list cannot take stops the import before anything is written.
    for (const QString &name : rubrics) {
        // Every rubric is checked before anything is written, so one unacceptable name leaves both
        // the list and the rubrics untouched.
        if (Status acceptable = m_workspace.checkNewRubric(name); !acceptable) {
            MessageBox::showError(
                this, u"Рубрику «%1» нельзя добавить в список: %2"_s.arg(name, acceptable.message()));
            return;
        }
    }
    // A failed import returns before any rubric is added.
    if (Status imported = m_workspace.importAds(ads); !imported) {
        MessageBox::showError(this, u"Объявления не добавлены: "_s + imported.message());
        return;
    }
    // Rubrics are added after the ads. A failure here keeps the ads already added and stops at
    // that rubric; the window still closes.
    for (const QString &name : rubrics) {
        if (Status added = m_workspace.addRubric(name); !added) {
            MessageBox::showError(this, u"Объявления добавлены, а рубрику «%1» добавить не удалось: %2"_s.arg(
                                            name, added.message()));
            break;
        }
    }
    accept();
}

void ImportWindow::forget()
{
    // The model lets go of the rows before m_table is cleared.
    m_rows->show(nullptr);
    m_table = {};
    m_unknownRubrics.clear();
    m_path.clear();
    showVerdicts();
}
