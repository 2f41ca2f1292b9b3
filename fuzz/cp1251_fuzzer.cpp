// Windows-1251 round trip: any bytes decode to text that encodes back to the
// same bytes, and decodeInto agrees with decode.
#include "files/Cp1251.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = Cp1251::decode(bytes);
    if (text.size() != bytes.size())
        std::abort();
    QString reused = QStringLiteral("left over");
    Cp1251::decodeInto(bytes, reused);
    if (reused != text)
        std::abort();
    const std::optional<QByteArray> back = Cp1251::encode(text);
    if (!back || *back != bytes || Cp1251::firstUnencodable(text))
        std::abort();
    return 0;
}
