/*
 * Turns file failures into operator messages. messageForCode maps the classic codes to text, and
 * fileErrorCategory makes them an error domain whose messages come from that same table. fromErrno
 * sorts errno values into those codes and keeps unmapped ones in the generic domain. notPlainFile
 * builds a Russian message naming a special file's kind.
 */
#include "files/FileErrors.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace FileErrors {

QString messageForCode(int code)
{
    switch (code) {
    case FileNotFound:
        return QStringLiteral("File not found");
    case InvalidFilename:
        return QStringLiteral("Invalid filename");
    case TooManyOpenFiles:
        return QStringLiteral("Too many open files");
    case AccessDenied:
        return QStringLiteral("File access denied");
    case ReadBeyondEnd:
        return QStringLiteral("Read beyond end of file");
    case DiskFull:
        return QStringLiteral("Disk full");
    case InvalidNumericInput:
        return QStringLiteral("Invalid numeric input");
    default:
        // Any other code is shown by number, e.g. 42 gives "I/O error 42".
        return QStringLiteral("I/O error %1").arg(code);
    }
}

namespace {

class FileErrorCategory : public std::error_category
{
public:
    const char *name() const noexcept override { return "vermata.file"; }
    std::string message(int code) const override { return messageForCode(code).toStdString(); }
};

} // namespace

const std::error_category &fileErrorCategory()
{
    // A single instance for the whole process, since std::error_code compares categories by
    // address.
    static const FileErrorCategory category;
    return category;
}

Status failure(Code code)
{
    return Status::failure(messageForCode(code), code);
}

static bool folderExists(const QString &path)
{
    const QFileInfo info(path);
    return QFileInfo(info.absolutePath()).isDir();
}

Status fromErrno(int errnoValue, const QString &path)
{
    switch (errnoValue) {
    case ENOENT:
        // When the folder exists, the file itself is missing; when it does not, the path is bad,
        // e.g. /no/such/dir/a.txt without /no/such/dir gives "Invalid filename". An empty path
        // counts as not found.
        return failure(path.isEmpty() || folderExists(path) ? FileNotFound : InvalidFilename);
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return failure(InvalidFilename);
    case EMFILE:
    case ENFILE:
        return failure(TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
        return failure(AccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return failure(DiskFull);
    default:
        // Not one of the classic codes: shown by its number alone.
        return Status::failure(QStringLiteral("I/O error %1").arg(errnoValue),
                               std::error_code(errnoValue, std::generic_category()));
    }
}

namespace {

QString kindOf(unsigned mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("именованный канал (FIFO)");
    if (S_ISCHR(mode))
        return QStringLiteral("символьное устройство");
    if (S_ISBLK(mode))
        return QStringLiteral("блочное устройство");
    if (S_ISSOCK(mode))
        return QStringLiteral("сокет");
    // Any mode that is none of these kinds, a folder or link mode included, is named generically.
    return QStringLiteral("особый файл");
}

} // namespace

// The code is std::errc::not_supported, and the message holds the path and its kind, e.g. a FIFO.
Status notPlainFile(const QString &path, unsigned mode)
{
    return Status::failure(QStringLiteral("«%1» — %2, а не обычный файл").arg(path, kindOf(mode)),
                           std::make_error_code(std::errc::not_supported));
}

} // namespace FileErrors
