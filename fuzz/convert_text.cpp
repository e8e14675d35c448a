#include "fuzz/convert_text.h"

#include "fuzz/fuzz_support.h"
#include "nfemodel/nfe_converter.h"
#include "platform/exception.h"

namespace trevolan::fuzz {

void ConvertText(TLayoutConvKind layout, const std::uint8_t* data, std::size_t size) {
    const std::string text(AsText(data, size));
    const std::string input =
        layout == TLayoutConvKind::lkTXTDic ? WriteScratchFile("nota.txt", text) : text;
    TvlxNFeConverter converter;
    converter.SetDiretorioTemplates(SourcePath("data/Templates/vm40"));
    try {
        converter.ConvertToXml(input, "2.00", layout, TVersaoEsquema::pl_006j);
    } catch (const Exception&) {
    }
}

}  // namespace trevolan::fuzz
