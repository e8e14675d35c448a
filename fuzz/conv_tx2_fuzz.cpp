// The TX2 layout (field=value lines between INCLUIR and SALVAR) converted to NF-e XML.
#include "fuzz/convert_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trevolan::fuzz::ConvertText(trevolan::TLayoutConvKind::lkTXTDataSet, data, size);
    return 0;
}
