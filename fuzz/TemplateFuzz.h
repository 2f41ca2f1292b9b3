#pragma once

// The document engine on a template libFuzzer makes up, in memory: a template
// the engine accepts takes two paragraphs (the first with a part set off in a
// character style), renders without failing, and the document it renders
// re-opens through the same reader with the second paragraph, as the engine
// wrote it, last, and the same character style. A refusal is an answer too, but it
// must come with a message.
#include "word/EditableDocument.h"
#include "word/ParagraphText.h"
#include "word/ZipArchive.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>

namespace TemplateFuzz {

// Limits small enough that libFuzzer's own memory and time limits are never
// what stops an input, far above the size of the inputs it makes.
inline TemplateLimits limits()
{
    TemplateLimits limits;
    limits.maxFileSize = 4 << 20;
    limits.archive.maxEntrySize = 16 << 20;
    limits.archive.maxTotalSize = 32 << 20;
    limits.archive.maxXmlEntrySize = 16 << 20;
    limits.xml.maxPartSize = 16 << 20;
    limits.xml.maxMarkup = 400000;
    return limits;
}

// Mutated deflate data or a mutated entry fails its CRC, so a package is also
// taken unpacked: "@@ name" LF content, the entries separated by LF, packed
// here (stored) into the archive the engine reads.
constexpr QByteArrayView kUnpacked = "@@ ";

inline QByteArray packed(const QByteArray &unpacked)
{
    QList<QByteArray> pieces;
    qsizetype from = kUnpacked.size();
    for (;;) {
        const qsizetype next = unpacked.indexOf("\n@@ ", from);
        pieces.append(unpacked.mid(from, next < 0 ? -1 : next - from));
        if (next < 0)
            break;
        from = next + 5;
    }
    QList<ZipArchive::OutputEntry> entries;
    for (const QByteArray &piece : std::as_const(pieces)) {
        const qsizetype lineEnd = piece.indexOf('\n');
        ZipArchive::OutputEntry entry;
        entry.name = piece.left(lineEnd);
        entry.pieces = {QByteArrayView(piece).sliced(lineEnd < 0 ? piece.size() : lineEnd + 1)};
        entry.stored = true;
        entry.mtime = 1;
        entries.append(entry);
    }
    const Result<QByteArray> zip = ZipArchive::write(entries);
    return zip.ok() ? zip.value() : QByteArray();
}

// Runs the check on inputs that start with start (or are unpacked, when
// unpacked is true) and hold marker somewhere (an entry name), so that each
// target keeps to its own format.
inline int run(const uint8_t *data, size_t size, QByteArrayView start, QByteArrayView marker = {},
               bool unpacked = false)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.contains(marker))
        return -1; // another target's format: not worth keeping in the corpus
    if (unpacked && bytes.startsWith(kUnpacked)) {
        bytes = packed(bytes);
        if (bytes.isEmpty())
            return 0; // names the zip library cannot write
    } else if (!bytes.startsWith(start)) {
        return -1;
    }
    Result<DocumentPtr> document = readTemplate(bytes, QStringLiteral("fuzz"), limits());
    if (!document.ok()) {
        if (document.status().message().isEmpty())
            std::abort();
        return 0;
    }
    // The layout view reads whatever the template says without failing, and
    // gives the page a size.
    const TemplateLayout layout =
        document.value()->layout(QStringLiteral(u"Рубрика"), QStringLiteral(u"Объявление"));
    if (!(layout.pageWidthPt > 0) || !(layout.pageHeightPt > 0) || layout.columns < 1)
        std::abort();
    const QString first = QStringLiteral(u"Продаётся дом\tцена: 100 руб.\nТел. 8-900-123-45-67");
    const QString second =
        QStringLiteral(u"  <&> \"кавычки\" {скобки} \\ €  два  пробела\t\u00A0 \U0001F600 конец ");
    // The first paragraph starts with a part in the character style the
    // engine's tests and sample templates define, where there is one.
    const QString leadStyle = QStringLiteral(u"Начало объявления");
    const bool hasLeadStyle = document.value()->hasCharacterStyle(leadStyle);
    document.value()->appendParagraph(first, {}, {8, leadStyle});
    document.value()->appendParagraph(second, {});
    const Result<QByteArray> rendered = document.value()->render();
    if (!rendered.ok())
        std::abort();
    Result<DocumentPtr> again = readTemplate(rendered.value(), QStringLiteral("fuzz"), limits());
    if (!again.ok())
        std::abort();
    QString storage;
    if (again.value()->lastParagraphText() != ParagraphText::cleaned(second, storage) ||
        again.value()->hasCharacterStyle(leadStyle) != hasLeadStyle)
        std::abort();
    return 0;
}

} // namespace TemplateFuzz
