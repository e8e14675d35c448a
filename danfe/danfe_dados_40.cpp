#include "danfe/danfe_dados_40.h"

#include "danfe/danfe_dados_tags_p.h"

namespace trevolan {

void TvlxNFeDanfeDados40::PopulaIdentificacao() {
    TvlxNFeDanfeDados30::PopulaIdentificacao();
    // Read from the note being filled, so every note of a multi-note input shows its own.
    const TaggedText& nota = NoteTags();
    WriteDados("hSaida", nota.Decoded("hSaiEnt"));
    if (TipoEmissao(NoteIndex()) > 1) {
        WriteDados("FraseContingencia",
                   ReadDados("FraseContingencia") + " [" + nota.Decoded("xJust") + "]");
        WriteDados("dhContingencia", nota.Decoded("dhCont"));
    }
}

void TvlxNFeDanfeDados40::PopulaItem(const TaggedText& tags, std::string_view item) {
    TvlxNFeDanfeDados30::PopulaItem(tags, item);
    const std::string csosn = tags.Decoded("CSOSN");
    if (!csosn.empty()) WriteItem("ItemCST", csosn);
    // A service item has no ICMS situation to print.
    if (!tags.Value("ISSQN").empty()) WriteItem("ItemCST", "");
}

void TvlxNFeDanfeDados40::PopulaTransporte() {
    TvlxNFeDanfeDados30::PopulaTransporte();
    const std::string modalidade = ReadDados("TraModFrete");
    std::string_view descricao;
    if (modalidade == "0") descricao = "-Emitente";
    if (modalidade == "1") descricao = "-Dest/Rem";
    if (modalidade == "2") descricao = "-Terceiros";
    if (modalidade == "9") descricao = "-Sem Frete";
    if (!descricao.empty()) WriteDados("TraDescMod", modalidade + std::string(descricao));
}

}  // namespace trevolan
