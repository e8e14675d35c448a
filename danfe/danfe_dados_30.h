#pragma once

#include "danfe/danfe_dados_202.h"

namespace trevolan {

// The reader of manual 3.0: the emission type comes from the input, the check asks authorised
// notes for their protocol, and the protocol (or the DPEC registration) and the contingency
// data of notes issued in contingency are printed.
class TvlxNFeDanfeDados30 : public TvlxNFeDanfeDados202 {
public:
    TvlxNFeDanfeDados30() = default;

protected:
    // Each note of emission type 1 or 3 must stand in an nfeProc that holds protNFe, cStat 100
    // and an nProt; notes of other types are printed without any check.
    void ValidaNotas() override;
    // The tpEmis of the note as an integer; EConvertError when absent or not a number.
    int TipoEmissao(int index) override;
    void PopulaIdentificacao() override;
    void PopulaCodBarra() override;
};

}  // namespace trevolan
