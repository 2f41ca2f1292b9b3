// Placeholders filled in a document libFuzzer makes up (an RTF file, or a
// package given unpacked as in TemplateFuzz.h): filling never crashes, a
// refusal comes with a message, and a document the engine opens still opens
// once filled, as the same kind of document.
#include "TemplateFuzz.h"
#include "word/Placeholders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith(TemplateFuzz::kUnpacked)) {
        bytes = TemplateFuzz::packed(bytes);
        if (bytes.isEmpty())
            return 0; // names the zip library cannot write
    } else if (!bytes.startsWith("{\\rtf") && !bytes.startsWith("PK")) {
        return -1;
    }
    // Values with what each format must escape, line ends and tabs, blanks,
    // characters documents cannot hold, and placeholders of their own.
    static const PlaceholderValues values = {
        {QStringLiteral(u"номер"), QStringLiteral(u"17")},
        {QStringLiteral(u"дата"), QStringLiteral(u"{номер}\r\n<&>\"'")},
        {QStringLiteral(u"сумма прописью"), QStringLiteral(u"сто  рублей\t\\{}\u0001 \U0001F600")},
        {QStringLiteral(u"x"), QString()},
        {QStringLiteral(u"{"), QStringLiteral(u"скобка")},
    };
    const Result<QByteArray> filled = fillPlaceholders(bytes, values, QStringLiteral("fuzz"));
    if (!filled.ok()) {
        if (filled.status().message().isEmpty())
            std::abort();
        return 0;
    }
    if (filled.value().left(4) != bytes.left(4))
        std::abort();
    if (readTemplate(bytes, QStringLiteral("fuzz"), TemplateFuzz::limits()).ok() &&
        !readTemplate(filled.value(), QStringLiteral("fuzz"), TemplateFuzz::limits()).ok())
        std::abort();
    return 0;
}
