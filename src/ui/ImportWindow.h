#pragma once

#include "data/AdsImport.h"
#include "ui/FileDialog.h"

#include <QDialog>
#include <QStringList>

class ImportRowsModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class Workspace;

// "Файл > Импорт объявлений…": a table of ads (CSV or TSV) chosen in a file
// dialog, every row shown with its verdict as AdsImport judges it (added, the
// reason it is refused, or what the operator should know), the encoding, the
// columns and the default count of insertions to read it with (each change
// reads the table again), and the ads taken appended to the list as one step
// of the edit history. Nothing is written before "Добавить N объявлений";
// "Отмена" and closing the window change nothing.
class ImportWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ImportWindow(Workspace &workspace, QWidget *parent = nullptr);
    ~ImportWindow() override;

    // Asks for a table and opens it (openTable); a cancel does nothing.
    void chooseTable();
    // Reads the table at path as its content suggests and shows the window
    // with every row judged; a file refused (binary, too large, no plain file,
    // unreadable, no column of texts) is a message box and the window stays
    // as it was. Returns whether the table was read.
    bool openTable(const QString &path);
    // Reads the table again with the encoding, columns and default count of
    // insertions the controls show.
    void rejudge();
    // Appends the ads taken (and, when asked, first adds the rubrics the list
    // does not know) and closes the window; a failure is a message box and the
    // list stays as it was.
    void confirmClick();

    const AdsImport::Table &table() const { return m_table; }
    // The rubric names of rows taken that the rubric list does not know, in
    // the order of their first row.
    const QStringList &unknownRubrics() const { return m_unknownRubrics; }

private:
    AdsImport::Options options() const;
    // Reads m_path with options; false (after the message box) when refused.
    bool load(const AdsImport::Options &options);
    // The column lists after a read: one entry per column of the table.
    void fillColumns();
    void showVerdicts();
    void forget();

    Workspace &m_workspace;
    FileDialog m_tableDialog;
    QString m_path;
    AdsImport::Table m_table;
    QStringList m_unknownRubrics;
    ImportRowsModel *m_rows = nullptr;

    QLabel *FileLabel = nullptr;
    QComboBox *EncodingBox = nullptr;
    QComboBox *RunsColumnBox = nullptr;
    QComboBox *TextColumnBox = nullptr;
    QComboBox *RubricColumnBox = nullptr;
    QSpinBox *DefaultRunsBox = nullptr;
    QTableView *RowsView = nullptr;
    QLabel *SummaryLabel = nullptr;
    QCheckBox *AddRubricsBox = nullptr;
    QPushButton *ConfirmButton = nullptr;
    QPushButton *CancelButton = nullptr;
};
