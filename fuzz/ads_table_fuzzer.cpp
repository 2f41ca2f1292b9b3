// Reading a spreadsheet's table of ads: any bytes give a table or a message,
// never a crash; every row taken can be stored as the editor stores a typed
// ad, with a count of insertions from 1; rows come in the order of their
// lines. The input's first byte, when there is one, picks the encoding.
#include "data/AdsImport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    AdsImport::Options options;
    if (!input.isEmpty())
        options.encoding = AdsImport::Encoding(uchar(input[0]) % 3);
    options.rubrics = {QStringLiteral("Авто")};
    const Result<AdsImport::Table> table = AdsImport::parse(input.sliced(input.isEmpty() ? 0 : 1), options);
    if (!table)
        return 0;
    int line = 0;
    for (const AdsImport::Row &row : table.value().rows) {
        if (row.line < line)
            std::abort();
        line = row.line;
        if (!row.accepted())
            continue;
        if (!row.ad.runs || row.ad.runs->toInt() < 1 || !AdFields::checkStorable(row.ad).ok())
            std::abort();
    }
    return 0;
}
