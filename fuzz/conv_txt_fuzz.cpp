// The public TXT layout (records of "|"-separated values) converted to NF-e XML with the
// dictionary shipped for manual 4.0.
//
// Parsing the dictionary takes most of a conversion's time, so one dataset object holds it for
// the whole process and each input starts from it emptied (Cancelar and an empty batch), as
// the converter's own object starts. The conversion itself is the converter's, as
// TvlxNFeConverter runs it for the layout.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "nfemodel/converters/converter_text.h"
#include "nfemodel/converters/nfe_rec_to_ds.h"
#include "nfemodel/nfe_data_sets.h"
#include "platform/exception.h"

namespace {

trevolan::TvlxNFeDataSets& DictionaryLoaded() {
    using namespace trevolan;
    static TvlxNFeDataSets* const dataset = [] {
        fuzz::ScratchFolder();
        auto* made = new TvlxNFeDataSets;
        made->SetVersaoEsquema(TVersaoEsquema::pl_006j);
        made->SetXMLDicionario(
            ArquivoDoConversor(fuzz::SourcePath("data/Templates/vm40/"), "NFeDataSets.xml"));
        return made;
    }();
    return *dataset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    TvlxNFeDataSets& dataset = DictionaryLoaded();
    dataset.Cancelar();
    dataset.SetLoteNFe({});
    TvlxNFeRecToDs converter;
    converter.SetVersaoEsquema(TVersaoEsquema::pl_006j);
    converter.SetTXT(std::string(fuzz::AsText(data, size)));
    try {
        converter.Converter(dataset);
        TextoDoLote(dataset.GetLoteNFe());
    } catch (const Exception&) {
    }
    return 0;
}
