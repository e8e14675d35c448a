#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_list.h"

namespace trevolan {

// Converts the dictionary text layout straight into NF-e XML. A text is made of blocks: a
// header (a line beginning "C|"), one or more details ("D|") and a footer ("R|"), each followed
// by data lines of "|"-terminated values; an empty line after a footer starts the next note.
// For each block kind a dictionary file in "Conversor/" under DiretorioTemplates lists, line by
// line, the tags that the values of the block's k-th data line take (line 0 stands for the block
// line itself):
//   - an element name: the value is the element's text (an empty value writes nothing);
//   - the value itself, "??" or "/??": the value is written as markup ("ide", "/prod");
//   - a name ending in "*" ("det nItem*"): an element with that attribute;
//   - "infNFe Id*" and "cDV": the note's access key and check digit, filled in when the note
//     ends.
// A data line beginning "ICMS00" … "ICMS90" takes the dictionary line of its variant among nine
// consecutive ones; the line after it takes the dictionary line that begins with "PIS".
//
// Each note gets its own key, composed from the issuer's cUF and CNPJ (those before the tag
// dest) and the last mod, serie, nNF, cNF and dEmi of the note: the manual-4.0 key (with tpEmis)
// for version "2.00", else the manual-3.0 key.
class TvlxNFeConvDic {
public:
    TvlxNFeConvDic();

    const std::string& GetDiretorioTemplates() const { return fDiretorioTemplates; }
    // A value that is not empty gets a trailing separator.
    void SetDiretorioTemplates(std::string value);
    const std::string& GetArquivo() const { return fArquivo; }
    void SetArquivo(std::string value) { fArquivo = std::move(value); }
    // The generator of the random note numbers, seeded from the system at construction.
    void SetSemente(std::uint32_t aSemente) { fGerador.seed(aSemente); }

    // Converts the file Arquivo; Versao becomes the versao attribute of infNFe. The flag is
    // kept for callers of the layout and has no effect.
    std::string Converter(bool aFlagEmit, const std::string& Versao);
    // Qtde notes of "Conversor/template.txt", each with a random nNF, the issuer's CNPJ and the
    // UF given as the state's IBGE code, one after another.
    std::string GeraNFs_Random(int Qtde, const std::string& UF, const std::string& CNPJ,
                               const std::string& Versao);

private:
    void CarregarDicionario(const std::string& aPrefixo);
    void ChecarOrdemDosBlocos(const std::string& aAnterior, const std::string& aAtual) const;
    std::size_t LinhaDoDicionario(const std::string& aLinha, std::size_t aContador) const;
    void EscreverLinha(const std::string& aLinha, const std::string& aTags);
    void EscreverValor(const std::string& aTag, std::string aValor);
    void FinalizarNota(const std::string& aVersao);

    StringList fDicCampo;
    bool fFlagEmit = true;
    std::string fDtEmissao;
    std::string fUF;
    std::string fCNPJ;
    std::string fModelo;
    std::string fSerie;
    std::string fNRNota;
    std::string fCodigo;
    std::string fTpEmis;
    std::string fSxml;
    // Where the open note's key (true) and check digit (false) go in fSxml, in order.
    std::vector<std::pair<std::size_t, bool>> fMarcas;
    std::string fDiretorioTemplates;
    std::string fArquivo;
    std::mt19937 fGerador;
};

}  // namespace trevolan
