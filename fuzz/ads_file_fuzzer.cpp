// The ads file reader with the save: whatever bytes an ads file holds, the list
// loaded from them (as AdsFile loads it) passes AdFields' rule and saves (as
// AdsFile writes it, in pieces) to bytes that load back as the same list, with
// nothing left out.
#include "data/AdFields.h"
#include "data/AdList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    AdList::Ignored ignored;
    const AdList list = AdList::fromFileBytes(bytes, &ignored);
    if (ignored.afterThirdBar > bytes.size() || ignored.text.afterEndMark > bytes.size() ||
        ignored.text.loneCrs > bytes.count('\r'))
        std::abort();

    QByteArray saved;
    for (int next = 0; next < list.count();)
        next = list.appendFileLines(next, saved, saved.size() + 64);
    if (saved != list.toFileBytes())
        std::abort();

    AdList::Ignored again;
    const AdList back = AdList::fromFileBytes(saved, &again);
    if (again.any() || back.count() != list.count())
        std::abort();
    for (int i = 0; i < list.count(); ++i) {
        for (int c = 0; c < AdList::ColumnCount; ++c) {
            const auto column = AdList::Column(c);
            if (back.rawField(i, column) != list.rawField(i, column) ||
                !AdFields::readsBack(list.rawField(i, column), column))
                std::abort();
        }
    }
    return 0;
}
