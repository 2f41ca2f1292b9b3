// The Runs reading rule: whatever bytes Runs holds, the text an insertion
// writes back reads as the count one less (the lowest count staying), is
// plain decimal, and the count survives being written as decimal; blanks in
// front never change a count.
#include "issue/RunsCount.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView runs(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::int32_t count = RunsCount::read(runs);
    const std::int32_t next = RunsCount::countedDown(count);
    if (next > count || (next == count && count != std::numeric_limits<std::int32_t>::min()))
        std::abort();

    const QByteArray written = RunsCount::countDown(runs);
    if (RunsCount::read(written) != next)
        std::abort();
    // Plain decimal: an optional "-", then "0" alone or digits without a leading zero.
    const qsizetype digits = written.startsWith('-') ? 1 : 0;
    if (written.size() == digits || written.size() > 11 ||
        (written[digits] == '0' && written.size() > digits + 1) || (digits == 1 && written == "-0"))
        std::abort();
    for (qsizetype i = digits; i < written.size(); ++i) {
        if (written[i] < '0' || written[i] > '9')
            std::abort();
    }

    RunsCount::DecimalBuffer buffer;
    if (RunsCount::decimal(next, buffer) != written)
        std::abort();
    std::int32_t any = 0;
    std::memcpy(&any, data, std::min(size, sizeof any));
    if (RunsCount::read(RunsCount::decimal(any, buffer)) != any)
        std::abort();

    QByteArray blanksFirst("   ");
    blanksFirst += runs;
    if (RunsCount::read(blanksFirst) != count)
        std::abort();
    return 0;
}
