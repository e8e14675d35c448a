/*
 * Feeds the input bytes to a DANFE reader as invoice XML after setting its phrases and turning the
 * business-rule checks off.
 */
#include "fuzz/fill_danfe.h"

#include "fuzz/fuzz_support.h"
#include "platform/exception.h"

namespace trevolan::fuzz {

void FillDanfeDatasets(TvlxNFeDanfeDados& reader, const std::uint8_t* data, std::size_t size) {
    // Called first so the program folder already points at the scratch folder when the reader
    // starts.
    ScratchFolder();
    reader.SetFraseContingencia("DANFE em Contingência");
    reader.SetFraseHomologacao("SEM VALOR FISCAL");
    reader.SetValidarRegrasNegocio(false);
    reader.SetXml(std::string(AsText(data, size)));
    try {
        reader.PopulaDataSet();
    } catch (const Exception&) {
    }
}

}  // namespace trevolan::fuzz
