/*
 * Runs the program's file and folder dialogs, either through Qt's QFileDialog or, while a test
 * answerer is set, through that function without opening any window. The two answerers are
 * function-local statics shared by every FileDialog, so a test sets one before the code under test
 * calls run() or chooseFolder(), and it stays in force until an empty function replaces it. After
 * each answer, run() keeps the chosen file as an absolute path, together with its file type entry,
 * and offers both the next time.
 */
#include "ui/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

FileDialog::Answerer &testAnswerer()
{
    // A function-local static exists from its first use, and a single one serves every FileDialog
    // object.
    static FileDialog::Answerer answerer;
    return answerer;
}

std::function<std::optional<QString>(const QString &)> &folderAnswerer()
{
    static std::function<std::optional<QString>(const QString &)> answerer;
    return answerer;
}

} // namespace

void FileDialog::answerFoldersForTests(std::function<std::optional<QString>(const QString &caption)> answer)
{
    folderAnswerer() = std::move(answer);
}

std::optional<QString> FileDialog::chooseFolder(QWidget *parent, const QString &caption, const QString &start)
{
    // A set answerer decides alone: it gets only the caption, and its nothing counts as a cancel.
    if (folderAnswerer())
        return folderAnswerer()(caption);
    const QString folder = QFileDialog::getExistingDirectory(parent, caption, start);
    // getExistingDirectory gives an empty string on cancel, which becomes nothing here.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

FileDialog::FileDialog(Mode mode, QStringList filters, QString defaultSuffix, QString initialFile)
    : m_mode(mode), m_filters(std::move(filters)), m_defaultSuffix(std::move(defaultSuffix)),
      m_lastFile(std::move(initialFile)), m_lastFilter(m_filters.value(0))
{}

void FileDialog::answerForTests(Answerer answer)
{
    testAnswerer() = std::move(answer);
}

std::optional<QString> FileDialog::run(QWidget *parent)
{
    std::optional<Answer> answer;
    if (testAnswerer()) {
        answer = testAnswerer()(*this);
    } else {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(m_mode == Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // AnyFile lets open and save dialogs alike accept a name that does not exist yet.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(m_filters);
        dialog.selectNameFilter(m_lastFilter);
        dialog.setDefaultSuffix(m_defaultSuffix);
        if (!m_lastFile.isEmpty()) {
            const QFileInfo last(m_lastFile);
            // A relative remembered name only preselects its file name; the dialog opens in its
            // own directory.
            if (last.isAbsolute())
                dialog.setDirectory(last.absolutePath());
            dialog.selectFile(last.fileName());
        }
        // An accept with no selected file gives no answer, so it is handled like a cancel.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            answer = Answer{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
    }
    if (!answer)
        return std::nullopt;
    // Stored as an absolute path, so a relative answer from a test resolves against the working
    // folder; the caller gets this stored value.
    m_lastFile = QFileInfo(answer->path).absoluteFilePath();
    // An empty filter in the answer keeps the entry offered before.
    if (!answer->filter.isEmpty())
        m_lastFilter = answer->filter;
    return m_lastFile;
}
