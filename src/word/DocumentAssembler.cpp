/*
 * Reads word-processing templates from disk, tells their kind from their content, and keeps one
 * open document that paragraphs are appended to and that is then saved. readTemplateFile checks
 * that the path names a regular file within the size limit and returns its bytes together with the
 * absolute name used in every message. readTemplate sniffs the first bytes and hands RTF bytes or
 * the ZIP entries to the format loaders. DocumentAssembler holds at most one document in
 * m_document: each OpenTemplate drops the previous one first, and the append, layout and save
 * calls fail or return defaults while none is open.
 */
#include "word/DocumentAssembler.h"

#include "files/AtomicFile.h"
#include "word/EditableDocument.h"
#include "word/Formats.h"
#include "word/Placeholders.h"
#include "word/WordErrors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Names are compared without letter case, so an entry stored as "[content_types].xml" still
// counts; an empty list gives false.
bool hasEntry(const QList<ZipArchive::Entry> &entries, const QByteArray &name)
{
    for (const ZipArchive::Entry &entry : entries) {
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// OLE2 holds binary Word files and also password-protected OOXML packages.
bool isEncryptedPackage(const QByteArray &bytes)
{
    // The name is stored as UTF-16 little-endian, two bytes per character, so the length 32 is
    // given explicitly; without it the embedded zero bytes would end the literal at the first one.
    static const QByteArray name = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    return bytes.contains(name);
}

// The limit is shown in whole megabytes by shifting out 20 bits, rounding down: a maxFileSize of
// 10485760 shows as 10.
Status fileTooLarge(const QString &shown, const TemplateLimits &limits)
{
    return WordErrors::templateFailure(WordErrors::TooLarge, shown,
                                       u"файл больше %1 МБ"_s.arg(limits.maxFileSize >> 20));
}

} // namespace

Result<TemplateFile> readTemplateFile(const QString &path, const TemplateLimits &limits)
{
    const QFileInfo info(path);
    // An empty path stays empty in the message; any other path is reported in absolute form.
    const QString shown = path.isEmpty() ? path : info.absoluteFilePath();
    if (path.isEmpty() || !info.exists())
        return WordErrors::templateFailure(WordErrors::TemplateNotFound, shown);
    if (info.isDir())
        return WordErrors::templateFailure(WordErrors::NotAFile, shown);
    // Opening a named pipe for reading waits for a writer, and reading a
    // device may never end: look at what the name is before opening it, and
    // at what was opened (the name may have changed in between). Non-blocking,
    // so that even a pipe put there meanwhile does not stop the open.
    struct stat st;
    // A failing stat is not an error here: the open below then reports the missing or unreadable
    // file through errno.
    if (::stat(QFile::encodeName(shown).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return WordErrors::templateFailure(WordErrors::NotARegularFile, shown);
    const int fd = ::open(QFile::encodeName(shown).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return WordErrors::templateFailure(
            errno == ENOENT ? WordErrors::TemplateNotFound : WordErrors::AccessDenied, shown);
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return WordErrors::templateFailure(WordErrors::NotARegularFile, shown);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return WordErrors::templateFailure(WordErrors::AccessDenied, shown);
    }
    // The size comes from fstat on the descriptor actually opened, so the limit applies to that
    // file even if the name was replaced after the first stat.
    const qint64 size = st.st_size;
    if (size > limits.maxFileSize)
        return fileTooLarge(shown, limits); // refused before it is read
    // QIODevice::read() reserves all it is asked for, and an RTF document keeps
    // this buffer while it is open: ask for the file's own size.
    QByteArray bytes = file.read(size);
    if (file.error() != QFileDevice::NoError)
        return WordErrors::templateFailure(WordErrors::AccessDenied, shown);
    file.close();
    return TemplateFile{std::move(bytes), shown};
}

Result<DocumentPtr> loadTemplate(const QString &path, const TemplateLimits &limits)
{
    Result<TemplateFile> file = readTemplateFile(path, limits);
    if (!file.ok())
        return file.status();
    return readTemplate(std::move(file.value().bytes), file.value().shown, limits);
}

Result<DocumentPtr> readTemplate(QByteArray bytes, const QString &shown, const TemplateLimits &limits)
{
    // An empty file is refused before sniffing, so it never reaches the format checks as an
    // unknown kind.
    if (bytes.isEmpty())
        return WordErrors::templateFailure(WordErrors::EmptyFile, shown);
    if (bytes.size() > limits.maxFileSize)
        return fileTooLarge(shown, limits);
    // A UTF-8 byte order mark is skipped only for sniffing; the bytes handed on still start with
    // it. Sixteen bytes cover the longest signature checked, which is eight.
    const QByteArray content = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3, 16) : bytes.left(16);
    // This is the OLE2 compound-file signature, shared by binary Word files and encrypted OOXML
    // packages; the search below decides which message is given.
    if (content.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return WordErrors::templateFailure(
            isEncryptedPackage(bytes) ? WordErrors::PasswordProtected : WordErrors::LegacyWordFormat, shown);
    if (content.startsWith("{\\rtf"))
        return loadRtf(std::move(bytes), shown, limits);
    if (!content.startsWith("PK\x03\x04"))
        return WordErrors::templateFailure(WordErrors::UnsupportedKind, shown);

    // The archive limits apply to the entries read here; a damaged or oversized archive returns
    // its own status.
    Result<QList<ZipArchive::Entry>> entries = ZipArchive::read(bytes, shown, limits.archive);
    if (!entries.ok())
        return entries.status();
    // The raw bytes are not used past this point.
    bytes.clear();
    // The content-types part is checked first, so a package holding both entries is loaded as
    // Office Open XML.
    if (hasEntry(entries.value(), "[Content_Types].xml"))
        return loadDocx(std::move(entries.value()), shown, limits);
    if (hasEntry(entries.value(), "mimetype"))
        return loadOdt(std::move(entries.value()), shown, limits);
    return WordErrors::templateFailure(WordErrors::UnsupportedKind, shown);
}

DocumentAssembler::DocumentAssembler() = default;
DocumentAssembler::~DocumentAssembler() = default;

Status DocumentAssembler::OpenTemplate(const QString &path)
{
    // Dropping the old document first means that a failed load leaves none open.
    discard();
    Result<DocumentPtr> document = loadTemplate(path);
    if (!document.ok())
        return document.status();
    m_document = std::move(document.value());
    return {};
}

Status DocumentAssembler::AppendParagraph(const QString &text, const QString &styleName)
{
    if (!m_document)
        return WordErrors::noOpenDocument();
    m_document->appendParagraph(text, styleName, {});
    return {};
}

Status DocumentAssembler::AppendParagraph(const QString &text, const QString &styleName, qsizetype leadLength,
                                          const QString &leadStyle)
{
    if (!m_document)
        return WordErrors::noOpenDocument();
    m_document->appendParagraph(text, styleName, {leadLength, leadStyle});
    return {};
}

Status DocumentAssembler::OpenTemplate(const QString &path, const QHash<QString, QString> &values)
{
    // With no values there is nothing to fill, and the template opens exactly as the plain
    // overload opens it.
    if (values.isEmpty())
        return OpenTemplate(path);
    discard();
    Result<TemplateFile> file = readTemplateFile(path);
    if (!file.ok())
        return file.status();
    const Result<QByteArray> filled = fillPlaceholders(file.value().bytes, values, file.value().shown);
    // A template the filling cannot read is refused with the message of the
    // engine's own reader when that refuses it too.
    Result<DocumentPtr> document =
        readTemplate(filled.ok() ? filled.value() : std::move(file.value().bytes), file.value().shown);
    if (!document.ok())
        return document.status();
    // This is reached only when the reader accepted the unfilled template: the filling's own
    // failure is returned and no document is kept.
    if (!filled.ok())
        return filled.status();
    m_document = std::move(document.value());
    return {};
}

bool DocumentAssembler::hasCharacterStyle(const QString &name) const
{
    return m_document && m_document->hasCharacterStyle(name);
}

Status DocumentAssembler::SaveDocumentAs(const QString &name)
{
    if (!m_document)
        return WordErrors::noOpenDocument();
    // An empty name is refused before anything is rendered.
    if (name.isEmpty())
        return WordErrors::saveFailure(FileErrors::failure(FileErrors::FileNotFound), name);
    const QString target = QFileInfo(name).absoluteFilePath();
    // The document is rendered before anything is written, so a render failure leaves an existing
    // file at target untouched.
    Result<QByteArray> bytes = m_document->render();
    if (!bytes.ok())
        return Status::failure(
            u"Не удалось сохранить документ «%1»: %2"_s.arg(target, bytes.status().message()));
    const Status written = AtomicFile::write(target, bytes.value());
    if (!written.ok())
        return WordErrors::saveFailure(written, target);
    return {};
}

Status DocumentAssembler::CloseDocument()
{
    m_document.reset();
    return {};
}

// This has the same effect as CloseDocument and discard: the open document is released and any
// appended paragraphs with it.
void DocumentAssembler::ReleaseWord()
{
    m_document.reset();
}

void DocumentAssembler::discard()
{
    m_document.reset();
}

bool DocumentAssembler::isOpen() const
{
    return m_document != nullptr;
}

TemplateLayout DocumentAssembler::layout(const QString &headingStyle, const QString &adStyle) const
{
    // Without an open document the styles are not looked up, and a default-constructed layout is
    // returned.
    return m_document ? m_document->layout(headingStyle, adStyle) : TemplateLayout();
}

Result<TemplateLayout> readTemplateLayout(const QString &path, const QString &headingStyle,
                                          const QString &adStyle)
{
    // The document loaded here belongs to this call alone, is not an assembler's open document,
    // and is freed when the call returns.
    Result<DocumentPtr> document = loadTemplate(path);
    if (!document.ok())
        return document.status();
    return document.value()->layout(headingStyle, adStyle);
}
