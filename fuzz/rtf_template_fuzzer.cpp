// The document engine on an RTF file (see TemplateFuzz.h).
#include "TemplateFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return TemplateFuzz::run(data, size, "{\\rtf");
}
