/*
 * Adapts the base reader's fill to manual 2.0.2a. The check looks for a signature anywhere in the
 * content text and the emission type is fixed. The identification and transport steps run the base
 * step first and then write their own fields over its result.
 */
#include "danfe/danfe_dados_202.h"

#include "danfe/danfe_dados_tags_p.h"
#include "danfe/danfe_values.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan {

void TvlxNFeDanfeDados202::ValidaNotas() {
    // The search runs over the whole content text, so a "Signature" anywhere in the input
    // satisfies it, even inside a tag value.
    if (ContentText().find("Signature") == std::string::npos) {
        throw EvlxNFeReportException("A Nota não possui Assinatura");
    }
}

int TvlxNFeDanfeDados202::TipoEmissao(int) { return 1; }

void TvlxNFeDanfeDados202::PopulaIdentificacao() {
    TvlxNFeDanfeDados::PopulaIdentificacao();
    // tpNF "0" becomes "1" and "1" becomes "2"; any other value, including an empty one, leaves
    // nTpNF untouched.
    const std::string tpNF = DecodedTagValue("tpNF", NoteTags().Value("ide"));
    if (tpNF == "0") WriteDados("nTpNF", "1");
    if (tpNF == "1") WriteDados("nTpNF", "2");
}

void TvlxNFeDanfeDados202::PopulaTransporte() {
    TvlxNFeDanfeDados::PopulaTransporte();
    // Written after the base step, so this value wins over any TraModFrete that step set.
    WriteDados("TraModFrete", DecodedTagValue("modFrete", NoteTags().Value("transp")));
}

}  // namespace trevolan
