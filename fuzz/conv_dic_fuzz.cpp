// The dictionary text layout (C, D and R blocks) converted to NF-e XML.
#include "fuzz/convert_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trevolan::fuzz::ConvertText(trevolan::TLayoutConvKind::lkTXTDic, data, size);
    return 0;
}
