// The document engine on an OpenDocument text package (see TemplateFuzz.h).
#include "TemplateFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return TemplateFuzz::run(data, size, "PK\x03\x04", "mimetype", true);
}
