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
    // For emission types 1 and 3 only, each note's nfeProc must hold protNFe, cStat 100 and an
    // nProt; other types are printed without any check.
    void ValidaNotas() override;
    // The first tpEmis of the input as an integer; EConvertError when absent or not a number.
    int TipoEmissao() override;
    void PopulaIdentificacao() override;
    void PopulaCodBarra() override;
};

}  // namespace trevolan
