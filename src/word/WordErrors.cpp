/*
 * Builds the Russian messages the operator sees when the document engine fails, each returned as a
 * Status that carries an error code. templateFailure turns a WordErrors code, the template path
 * and an optional detail into text that names the file. For kinds of damage that resaving can
 * cure, it adds the shared kResave advice. saveFailure keeps the file layer's own code and only
 * translates it into a reason. wordErrorCategory gives the engine's codes their own domain, so
 * they never compare equal to file codes or errno values.
 */
#include "word/WordErrors.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace WordErrors {

namespace {

// Appended after the message for every format or damage that resaving from Word or LibreOffice can
// cure, so the advice reads the same wherever it appears.
const QString kResave =
    u"Откройте его в Word или LibreOffice и сохраните заново как .docx, .odt или .rtf (имя может остаться прежним, например «Шаблон.doc»)."_s;

// On Windows, "C:/t/a.docx" is shown as «C:\t\a.docx», so the path looks the way the operator's
// system writes it.
QString quoted(const QString &path)
{
    return u"«"_s + QDir::toNativeSeparators(path) + u"»"_s;
}

// The category is checked first because an errno value can equal a FileErrors number. Without the
// check, errno 2 could read as a file-category reason. Foreign codes and unlisted file codes both
// get the generic text with the number.
QString fileReason(const std::error_code &code)
{
    if (code.category() != FileErrors::fileErrorCategory())
        return u"ошибка ввода-вывода %1"_s.arg(code.value());
    switch (code.value()) {
    case FileErrors::FileNotFound:
        return u"не задано имя файла или файл не найден"_s;
    case FileErrors::InvalidFilename:
        return u"папка не существует или имя файла недопустимо"_s;
    case FileErrors::AccessDenied:
        return u"нет доступа к файлу (файл защищён от записи или открыт другой программой)"_s;
    case FileErrors::DiskFull:
        return u"диск заполнен"_s;
    case FileErrors::TooManyOpenFiles:
        return u"открыто слишком много файлов"_s;
    default:
        return u"ошибка ввода-вывода %1"_s.arg(code.value());
    }
}

class WordErrorCategory : public std::error_category
{
public:
    // message() is only generic English text with the number; the text for the operator travels in
    // the Status built below.
    const char *name() const noexcept override { return "vermata.word"; }
    std::string message(int code) const override { return "document engine error " + std::to_string(code); }
};

} // namespace

const std::error_category &wordErrorCategory()
{
    // A function-local static gives one instance, created on the first call. std::error_code
    // compares categories by identity, so every engine code must point at this same object.
    static const WordErrorCategory category;
    return category;
}

// detail is used only by the cases whose text has %2; the other cases ignore it.
Status templateFailure(Code code, const QString &path, const QString &detail)
{
    const QString file = quoted(path);
    QString text;
    switch (code) {
    case TemplateNotFound:
        text = u"Шаблон %1 не найден. Укажите существующий файл шаблона в окне «Директории»."_s.arg(file);
        break;
    case AccessDenied:
        text = u"Шаблон %1 не удалось прочитать: нет доступа к файлу. Проверьте права на файл."_s.arg(file);
        break;
    case NotAFile:
        text = u"%1 — это папка, а не файл шаблона. Укажите файл шаблона в окне «Директории»."_s.arg(file);
        break;
    case NotARegularFile:
        text =
            u"%1 — не обычный файл, а именованный канал, устройство или сокет. Укажите файл шаблона в окне «Директории»."_s
                .arg(file);
        break;
    case LegacyWordFormat:
        text =
            u"Шаблон %1 сохранён в старом двоичном формате Word 97–2003, который программа не читает. "_s.arg(
                file) +
            kResave;
        break;
    case PasswordProtected:
        text =
            u"Шаблон %1 защищён паролем. Снимите пароль в Word или LibreOffice и сохраните шаблон как .docx, .odt или .rtf."_s
                .arg(file);
        break;
    case EmptyFile:
        text =
            u"Файл шаблона %1 пуст. Сохраните шаблон заново из Word или LibreOffice как .docx, .odt или .rtf."_s
                .arg(file);
        break;
    case DamagedArchive:
        // The two-argument arg fills %1 and %2 in a single pass, so a "%2" inside the path is not
        // replaced by the detail.
        text = u"Шаблон %1 повреждён: архив документа не читается (%2). "_s.arg(file, detail) + kResave;
        break;
    case UnsupportedKind:
        text =
            u"Файл %1 не является текстовым документом, который программа умеет заполнять (.docx, .dotx, .docm, .odt, .ott, .rtf). "_s
                .arg(file) +
            kResave;
        break;
    case TooLarge:
        text =
            u"Шаблон %1 отклонён: %2. Возьмите шаблон поменьше или сохраните его заново из Word или LibreOffice."_s
                .arg(file, detail);
        break;
    case DuplicateEntry:
        text = u"Шаблон %1 повреждён: часть «%2» встречается в архиве дважды. "_s.arg(file, detail) + kResave;
        break;
    case EntryNamesDifferInCase:
        text =
            u"Шаблон %1 повреждён: имена частей %2 различаются только регистром букв, а это одна и та же часть. "_s
                .arg(file, detail) +
            kResave;
        break;
    case DocumentTypeDeclaration:
        text =
            u"Шаблон %1 отклонён: часть «%2» содержит объявление DOCTYPE, которого в документах Word и LibreOffice не бывает. "_s
                .arg(file, detail) +
            kResave;
        break;
    case BrokenXml:
        text = u"Шаблон %1 повреждён: ошибка XML в части %2. "_s.arg(file, detail) + kResave;
        break;
    case BrokenDocument:
        text = u"Шаблон %1 повреждён: %2. "_s.arg(file, detail) + kResave;
        break;
    case NoOpenDocument:
        // This case alone does not name a file, so the path passed with it is ignored.
        text = u"Документ не открыт: сначала откройте шаблон."_s;
        break;
    }
    return Status::failure(text, code);
}

// The returned code is the file layer's, not a WordErrors code. For example, a disk-full code
// yields «…»: диск заполнен, and callers can still test that original code.
Status saveFailure(const Status &fileFailure, const QString &path)
{
    return Status::failure(
        u"Не удалось сохранить документ %1: %2."_s.arg(quoted(path), fileReason(fileFailure.code())),
        fileFailure.code());
}

Status noOpenDocument()
{
    // Goes through templateFailure so that the text and the code come from the same switch.
    return templateFailure(NoOpenDocument, {});
}

} // namespace WordErrors
