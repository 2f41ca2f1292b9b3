/*
 * Prepares the working folder of a start from the desktop's menu. prepare() resolves the folder
 * under the documents folder and makes it and any missing parents with mkdir. It then creates the
 * template from the installed sample and the empty rubric and ads files, collecting each failure
 * in the Setup rather than stopping at it. enter() makes the folder the working directory, and
 * notice() turns the Setup into a message for the operator. A file that already exists counts
 * neither as made nor as failed, so nothing present is replaced.
 */
#include "workspace/DesktopFolder.h"

#include "files/AtomicFile.h"
#include "files/FileErrors.h"
#include "files/TextFile.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace DesktopFolder {

namespace {

// stat follows symbolic links, so a link to a directory counts as a folder here.
bool isFolder(const QByteArray &path)
{
    struct stat st
    {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes the folder and its missing parents; 0 or an errno value. *made tells
// whether the folder itself is new.
int makeFolder(const QString &path, bool *made)
{
    const QByteArray native = QFile::encodeName(path);
    // The folder itself is tried first, and only ENOENT (a missing parent) leads to making the
    // parent and trying again. For example, with Documents missing, mkdir of Documents/Вермата
    // fails with ENOENT, the recursion makes Documents, and the second call makes Вермата and sets
    // *made.
    if (::mkdir(native.constData(), 0777) == 0) {
        *made = true;
        return 0;
    }
    // EEXIST is success only when the path is a directory; a plain file of that name gives
    // ENOTDIR.
    if (errno == EEXIST)
        return isFolder(native) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const QString parent = QFileInfo(path).absolutePath();
    // The absolute parent of "/" is "/" itself, so reaching the root ends the recursion with
    // ENOENT instead of looping.
    if (parent == path)
        return ENOENT;
    // The parent's own flag is dropped: *made reports only the requested folder, as
    // Setup::folderCreated expects.
    bool parentMade = false;
    if (const int err = makeFolder(parent, &parentMade))
        return err;
    return makeFolder(path, made);
}

// Any name other than the template or the rubric list is described as the ads file.
QString describe(const QString &name)
{
    if (name == Workspace::kDefaultTemplatePath)
        return u"образец шаблона «%1»"_s.arg(name);
    if (name == Workspace::kDefaultRubricsPath)
        return u"пустой список рубрик «%1»"_s.arg(name);
    return u"пустой файл объявлений «%1»"_s.arg(name);
}

// Joins with commas and "и" before the last item. For example, three items A, B and C give "A, B и
// C"; one item stands alone, and none gives an empty string.
QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.first(items.size() - 1).join(u", "_s) + u" и "_s + items.last();
}

} // namespace

Setup prepare(const QString &documentsFolder, const QString &sampleTemplate)
{
    Setup setup;
    // An empty documents folder falls back to the root, so the result is still absolute.
    const QString folder = QDir::cleanPath(
        QDir(documentsFolder.isEmpty() ? u"/"_s : documentsFolder).absoluteFilePath(kFolderName));
    // On failure setup.folder stays empty and no file is attempted.
    if (const int err = makeFolder(folder, &setup.folderCreated)) {
        setup.failures.append(Status::failure(u"Не удалось создать рабочую папку «%1»: %2"_s.arg(
            folder, FileErrors::fromErrno(err, folder).message())));
        return setup;
    }
    setup.folder = folder;

    // A file_exists result is left unreported, so a file already there is neither listed as
    // created nor counted as a failure.
    auto createFile = [&](const QString &name, QByteArrayView bytes) {
        const QString path = QDir(folder).filePath(name);
        const Status created = AtomicFile::create(path, bytes);
        if (created)
            setup.createdFiles.append(name);
        else if (created.code() != std::errc::file_exists)
            setup.failures.append(Status::failure(
                u"Не удалось создать «%1»: %2"_s.arg(path, created.message()), created.code()));
    };

    const QString templatePath = QDir(folder).filePath(Workspace::kDefaultTemplatePath);
    // QFileInfo::exists follows links and is false for a dangling one, so isSymLink is tested as
    // well. A link placed there is then not replaced, and the sample is not even read.
    if (!QFileInfo::exists(templatePath) && !QFileInfo(templatePath).isSymLink()) {
        const auto sample = TextFile::readBytes(sampleTemplate);
        if (sample)
            createFile(Workspace::kDefaultTemplatePath, sample.value());
        else
            setup.failures.append(Status::failure(u"Не удалось прочитать образец шаблона «%1»: %2"_s.arg(
                                                      sampleTemplate, sample.status().message()),
                                                  sample.status().code()));
    }
    // Neither empty file needs a check of its own: createFile already passes over existing ones.
    createFile(Workspace::kDefaultRubricsPath, {});
    createFile(Workspace::kDefaultAdsPath, {});
    return setup;
}

Status enter(const QString &folder)
{
    if (::chdir(QFile::encodeName(folder).constData()) == 0)
        return {};
    const Status failure = FileErrors::fromErrno(errno, folder);
    return Status::failure(u"Не удалось перейти в рабочую папку «%1»: %2"_s.arg(folder, failure.message()),
                           failure.code());
}

QString notice(const Setup &setup)
{
    // With nothing made the notice is empty, so the caller shows nothing.
    if (!setup.folderCreated && setup.createdFiles.isEmpty())
        return {};
    QStringList items;
    for (const QString &name : setup.createdFiles)
        items.append(describe(name));
    // For a new folder, the first sentence names the folder and a second lists its files;
    // otherwise a single sentence lists what was added.
    QString text = setup.folderCreated
                       ? u"Создана рабочая папка «%1»."_s.arg(setup.folder)
                       : u"В рабочую папку «%1» добавлено: %2."_s.arg(setup.folder, listed(items));
    if (setup.folderCreated && !items.isEmpty())
        text += u" В ней: %1."_s.arg(listed(items));
    text += u"\n\nЗапущенная из меню, программа работает в этой папке. Рубрики добавляются в меню «Рубрики»; "
            u"шаблон можно заменить своим документом под тем же именем."_s;
    return text;
}

} // namespace DesktopFolder
