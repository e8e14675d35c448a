/*
 * Reads notes of manual 3.0 on top of the 2.0.2a reader, taking each note's emission type from its
 * own tpEmis. Validation walks every note and demands the authorisation protocol only for types 1
 * and 3. Identification prints the protocol, nothing, or the DPEC registration according to that
 * type. The barcode step adds the contingency data only for types 2 and 5. Each Popula step calls
 * its parent first and then overwrites the fields it owns.
 */
#include "danfe/danfe_dados_30.h"

#include <algorithm>

#include "danfe/danfe_dados_tags_p.h"
#include "danfe/danfe_values.h"
#include "foundation/nfe/access_key.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/tag_value.h"
#include "foundation/text/text_helpers.h"
#include "platform/convert.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// Text that does not parse counts as not positive, just like zero or a negative value, so an
// absent total is not highlighted.
bool IsPositive(std::string_view number) {
    double value = 0;
    return TryParseDecimal(number, value) && value > 0;
}

}  // namespace

int TvlxNFeDanfeDados30::TipoEmissao(int index) {
    // Reads the infNFe rather than the nfeProc, so a note outside any nfeProc still has a type.
    return StrToInt(NoteTags(NoteKind::InfNFe, index).Value("tpEmis"));
}

void TvlxNFeDanfeDados30::ValidaNotas() {
    // An input without any note is judged by its missing emission type, as a note without one.
    const int count = std::max(QtdeNotas(), 1);
    for (int index = 0; index < count; ++index) {
        const int tipo = TipoEmissao(index);
        // For any type other than 1 and 3, none of the three checks below run for that note.
        if (tipo != 1 && tipo != 3) continue;
        // Without an enclosing nfeProc this is the shared empty text, so such a note fails the
        // protNFe test.
        const TaggedText& nota = NoteTags(NoteKind::NfeProc, index);
        if (nota.Text().find("protNFe") == std::string_view::npos) {
            throw EvlxNFeReportException("O Xml não é válido para impressão em modo Normal / SCAN");
        }
        // Only status "100" passes; the checks run in order, so a missing protNFe is reported
        // before a wrong status.
        if (nota.Value("cStat") != "100") {
            throw EvlxNFeReportException("Danfe não autorizada para Impressão.");
        }
        if (nota.Value("nProt").empty()) {
            throw EvlxNFeReportException("Número de Protocolo não encontrado.");
        }
    }
}

void TvlxNFeDanfeDados30::PopulaIdentificacao() {
    TvlxNFeDanfeDados202::PopulaIdentificacao();
    const TaggedText& nota = NoteTags();
    // Replaces the 2.0.2a mapping with tpNF as decoded, so "0" and "1" print as they are.
    WriteDados("nTpNF", DecodedTagValue("tpNF", nota.Value("ide")));
    // tpEmis is compared undecoded; any value outside 1 to 5 leaves nProt and dhRecbto as earlier
    // steps left them.
    const std::string_view tpEmis = nota.Value("tpEmis");
    if (tpEmis == "1" || tpEmis == "3") {
        WriteDados("nProt", nota.Decoded("nProt"));
        WriteDados("dhRecbto", nota.Decoded("dhRecbto"));
    } else if (tpEmis == "2" || tpEmis == "5") {
        // A DANFE printed in contingency carries no protocol.
        WriteDados("nProt", "");
        WriteDados("dhRecbto", "");
    } else if (tpEmis == "4") {
        // Type 4 needs a DPEC protocol handed to the reader; its date and time are printed as
        // given.
        if (GetProtocoloDPEC().empty()) {
            throw EvlxNFeReportException("Protocolo de DPEC não foi informado");
        }
        WriteDados("nProt", GetProtocoloDPEC());
        WriteDados("dhRecbto", GetDataHoraDPEC());
    }
}

void TvlxNFeDanfeDados30::PopulaCodBarra() {
    TvlxNFeDanfeDados202::PopulaCodBarra();
    const TaggedText& nota = NoteTags();
    const std::string_view tpEmis = nota.Value("tpEmis");
    // Non-contingency notes keep only what the parent step wrote.
    if (tpEmis != "2" && tpEmis != "5") return;
    // Whether the DANFE highlights ICMS and ICMS ST, as the published DANFE rules define it:
    // by the note's totals, not by the first item's base.
    const std::string totais(nota.Value("ICMSTot"));
    const std::string icmsProprio = IsPositive(ExtraiValorTag("vICMS", totais)) ? "1" : "2";
    const std::string icmsSubstituicao = IsPositive(ExtraiValorTag("vST", totais)) ? "1" : "2";
    // Two characters from position 9 of dEmi, which, counting from 1 in a yyyy-mm-dd date, is the
    // day.
    const std::string dia = Copy(nota.Value("dEmi"), 9, 2);
    // Only the first point is removed, so 1234.50 becomes 123450 and the cents stay as digits.
    std::string valor(nota.Value("vNF"));
    if (const std::size_t point = valor.find('.'); point != std::string::npos)
        valor.erase(point, 1);
    // Reads what PopulaDestinatario wrote, so that step must run first; an 11-digit CPF gains
    // three leading zeros.
    const std::string destinatario = PadLeftZeros(ReadDados("DestCNPJ"), 14);
    // DestUF also comes from the recipient step and is turned into its code here.
    const std::string uf = BuscaCodigoUF(ReadDados("DestUF"));
    WriteDados("CodBarraDadosNFe", MontaDadosContingencia(uf, tpEmis, destinatario, valor,
                                                          icmsProprio, icmsSubstituicao, dia));
}

}  // namespace trevolan
