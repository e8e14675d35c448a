/*
 * Runs one invoice text through the converter of its layout and swallows the tree's exceptions, so
 * a refused input simply ends that run. The dictionary layout goes through TvlxNFeConvDic on a
 * file in the scratch folder; every other layout goes to TvlxNFeConverter as text.
 */
#include "fuzz/convert_text.h"

#include "fuzz/fuzz_support.h"
#include "nfemodel/converters/nfe_conv_dic.h"
#include "nfemodel/converters/nfe_converter.h"
#include "platform/exception.h"

namespace trevolan::fuzz {

void ConvertText(TLayoutConvKind layout, const std::string& text, const std::string& templates) {
    try {
        if (layout == TLayoutConvKind::lkTXTDic) {
            // The converter object reads the dictionaries of the program folder; this one is
            // pointed at the given ones.
            TvlxNFeConvDic converter;
            converter.SetDiretorioTemplates(templates);
            converter.SetArquivo(WriteScratchFile("nota.txt", text));
            converter.Converter(true, "2.00");
            // The return keeps a dictionary text from also being fed to the general converter
            // below.
            return;
        }
        TvlxNFeConverter converter;
        converter.SetDiretorioTemplates(templates);
        converter.ConvertToXml(text, "2.00", layout, TVersaoEsquema::pl_006j);
    } catch (const Exception&) {
    }
}

void ConvertText(TLayoutConvKind layout, const std::uint8_t* data, std::size_t size) {
    ConvertText(layout, std::string(AsText(data, size)), SourcePath("data/Templates/vm40"));
}

}  // namespace trevolan::fuzz
