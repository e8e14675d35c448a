// The readers of the note's end: totals, service tax, transport, volumes, bills and the
// additional information with its continuation.
#include <algorithm>
#include <functional>
#include <string>

#include "danfe/danfe_dados.h"
#include "danfe/danfe_dados_fields_p.h"
#include "danfe/danfe_dados_tags_p.h"
#include "danfe/danfe_values.h"
#include "foundation/xml/tag_value.h"

namespace trevolan {

namespace {

// Reads <tag> from text and prints it through FormataValor, so a total written 1234.5 comes out
// "1.234,5".
std::string Number(std::string_view tag, std::string_view text) {
    return FormataValor(ExtraiValorTag(tag, text));
}

// Calls visit with the text of every <element> from the first "<group>" through the first
// "</group>" of the note, without its end tag, in order. This is a plain text scan: an element
// written with attributes or a prefix is not seen.
void ForEachElement(const TaggedText& note, std::string_view group, std::string_view element,
                    const std::function<void(std::string_view)>& visit) {
    const std::string_view text = note.Text();
    const std::string elementStart = "<" + std::string(element) + ">";
    const std::string elementEnd = "</" + std::string(element) + ">";
    const std::size_t begin = note.StartOf(group);
    const std::size_t close = note.EndOf(group);
    if (begin == std::string_view::npos || close == std::string_view::npos) return;
    const std::size_t end = std::min(text.size(), close + group.size() + 4);
    std::size_t start = std::string_view::npos;
    std::size_t finish = std::string_view::npos;
    // start keeps the latest start tag seen; once both tags are set the element is visited and
    // both reset, so "<vol>a</vol>" hands over "<vol>a", start tag included. An end tag met before
    // any start tag pairs with the next start tag and yields an empty view.
    for (std::size_t position = begin; position < end; ++position) {
        if (text[position] != '<') continue;
        if (text.compare(position, elementStart.size(), elementStart) == 0) start = position;
        if (text.compare(position, elementEnd.size(), elementEnd) == 0) finish = position;
        if (start == std::string_view::npos || finish == std::string_view::npos) continue;
        visit(finish > start ? text.substr(start, finish - start) : std::string_view());
        start = finish = std::string_view::npos;
    }
}

constexpr std::string_view kVolumeFields[] = {"VolQuantidade", "VolEspecie",   "VolMarca",
                                              "VolNumeracao",  "VolPesoBruto", "VolPesoLiquido"};

// Put in the text volume fields of Dados when several volumes are summed; PopulaInfAdic then lists
// each volume in the additional information.
constexpr std::string_view kVerInformacoes = "VER INF. COMP.";

}  // namespace

// Every total is searched for only in the text Section gives for "total", and each goes through
// Number, so all print with a decimal comma and grouped thousands.
void TvlxNFeDanfeDados::PopulaTotais() {
    const std::string total = Section(NoteTags(), "total");
    WriteDados("BaseCalcIcms", Number("vBC", total));
    WriteDados("ValorIcms", Number("vICMS", total));
    WriteDados("BaseCalcIcmsSubs", Number("vBCST", total));
    WriteDados("ValorIcmsSubs", Number("vST", total));
    WriteDados("ValorTotProd", Number("vProd", total));
    WriteDados("ValorFrete", Number("vFrete", total));
    WriteDados("ValorSeguro", Number("vSeg", total));
    WriteDados("Desconto", Number("vDesc", total));
    WriteDados("OutrasDesp", Number("vOutro", total));
    WriteDados("ValorIPI", Number("vIPI", total));
    WriteDados("ValorTotNota", Number("vNF", total));
    WriteDados("ValorTotCOFINS", Number("vCOFINS", total));
    WriteDados("ValorTotPIS", Number("vPIS", total));
}

// Read from "ISSQNtot", so BaseCalcISSQN takes this section's vBC, not the ICMS base that
// PopulaTotais reads from "total".
void TvlxNFeDanfeDados::PopulaISSQN() {
    const std::string issqn = Section(NoteTags(), "ISSQNtot");
    WriteDados("ValorTotServ", Number("vServ", issqn));
    WriteDados("BaseCalcISSQN", Number("vBC", issqn));
    WriteDados("ValorTotISSQN", Number("vISS", issqn));
}

void TvlxNFeDanfeDados::PopulaTransporte() {
    const std::string transp = Section(NoteTags(), "transp");
    WriteDados("TraCNPJ", ExtraiValorTag("CNPJ", transp));
    if (ReadDados("TraCNPJ").empty()) WriteDados("TraCNPJ", ExtraiValorTag("CPF", transp));
    WriteDados("TraNome", ExtraiValorTag("xNome", transp));
    WriteDados("TraIE", ExtraiValorTag("IE", transp));
    WriteDados("TraEnd", ExtraiValorTag("xEnder", transp));
    WriteDados("TraMun", ExtraiValorTag("xMun", transp));
    WriteDados("TraUF", ExtraiValorTag("UF", transp));
}

void TvlxNFeDanfeDados::PopulaVeiculoTransporte() {
    const std::string veiculo = Section(NoteTags(), "veicTransp");
    WriteDados("VeiCodigoANTT", ExtraiValorTag("RNTC", veiculo));
    WriteDados("VeiPlaca", ExtraiValorTag("placa", veiculo));
    WriteDados("VeiUF", ExtraiValorTag("UF", veiculo));
}

// One record per <vol> of <transp>, in order. Each takes the nNF already in Dados, so the note
// number must be read before this runs; text fields are entity-decoded and the weights go through
// Number.
void TvlxNFeDanfeDados::PopulaVolumes() {
    DatasetFields& volumes = fields_->volumes;
    const std::string nNF = ReadDados("nNF");
    ForEachElement(NoteTags(), "transp", "vol", [&](std::string_view volume) {
        volumes.Data().Append();
        volumes.Set("nNF", nNF);
        volumes.Set("VolQuantidade", DecodedTagValue("qVol", volume));
        volumes.Set("VolEspecie", DecodedTagValue("esp", volume));
        volumes.Set("VolMarca", DecodedTagValue("marca", volume));
        volumes.Set("VolNumeracao", DecodedTagValue("nVol", volume));
        volumes.Set("VolPesoLiquido", Number("pesoL", volume));
        volumes.Set("VolPesoBruto", Number("pesoB", volume));
        volumes.Data().Post();
    });
}

// Copies the kVolumeFields values of the volumes dataset's current record into the same-named
// Dados fields; the caller's cursor decides which record.
void TvlxNFeDanfeDados::CopyCurrentVolume() {
    for (const std::string_view field : kVolumeFields) {
        WriteDados(field, fields_->volumes.Get(field));
    }
}

void TvlxNFeDanfeDados::ResumeVolumes() {
    Dataset& volumes = GetDataSourceVolume();
    if (!imprimirVolume_) {
        // The cursor stays on the volume appended last.
        CopyCurrentVolume();
        return;
    }
    volumes.First();
    // With fewer than two volumes, whatever record First leaves current is copied unchanged.
    if (volumes.RecordCount() < 2) {
        CopyCurrentVolume();
        return;
    }
    // From two volumes on, the text fields point to the additional information and the numbers are
    // summed: quantities "2" and "3" with gross weights "1,500" and "2,250" give VolQuantidade "5"
    // and VolPesoBruto "3,750".
    WriteDados("VolEspecie", kVerInformacoes);
    WriteDados("VolMarca", kVerInformacoes);
    WriteDados("VolNumeracao", kVerInformacoes);
    double quantity = 0;
    double gross = 0;
    double net = 0;
    // Empty fields are skipped because ParseDanfeNumber raises on a text without digits; a
    // non-empty field that is not a DANFE number still raises.
    const auto add = [&](double& sum, std::string_view field) {
        const std::string& value = volumes.FieldValue(field);
        if (!value.empty()) sum += ParseDanfeNumber(value);
    };
    for (volumes.First(); !volumes.Eof(); volumes.Next()) {
        add(quantity, "VolQuantidade");
        add(gross, "VolPesoBruto");
        add(net, "VolPesoLiquido");
    }
    WriteDados("VolQuantidade", FormatGeneralNumber(quantity));
    // A zero weight sum, as when no volume has a weight, leaves the field empty rather than
    // ",000"; the quantity prints even as "0".
    WriteDados("VolPesoBruto", gross > 0 ? FormatWeight(gross) : std::string());
    WriteDados("VolPesoLiquido", net > 0 ? FormatWeight(net) : std::string());
}

// The text is built in a fixed order (volume list, bill, infCpl, then the part for the tax
// authority), so earlier parts fill the box first and later ones spill into the continuation.
void TvlxNFeDanfeDados::PopulaInfAdic() {
    const std::string infAdic = Section(NoteTags(), "infAdic");
    const std::string fisco = ExtraiValorTag("infAdFisco", infAdic);

    std::string text;
    Dataset& volumes = GetDataSourceVolume();
    // The same case in which ResumeVolumes writes kVerInformacoes, so the volumes summed there are
    // listed here, one line each.
    if (imprimirVolume_ && volumes.RecordCount() > 1) {
        for (volumes.First(); !volumes.Eof(); volumes.Next()) {
            text += "Esp.: " + volumes.FieldValue("VolEspecie") +
                    " Marca: " + volumes.FieldValue("VolMarca") +
                    " Num.: " + volumes.FieldValue("VolNumeracao") + "\r\n";
        }
    }
    // A note paid at sight prints its (first) bill in the box.
    if (ReadDados("indPag") == "0") {
        const std::string duplicata = NoteTags().Decoded("nDup");
        if (!duplicata.empty()) {
            // vDup goes in as written in the XML, without the formatting Number gives
            // ValorDuplicata in PopulaCobranca.
            text += "Duplicata Num.: " + duplicata +
                    ", Venc.: " + FormatDueDate(NoteTags().Decoded("dVenc")) +
                    ", Valor: " + std::string(NoteTags().Value("vDup")) + "\r\n";
        }
    }
    text += ExtraiValorTag("infCpl", infAdic);
    // The tax authority's part starts on a new line under its own heading, and only when present.
    if (!fisco.empty()) text += "\r\n Observações destinadas ao Fisco:\r\n" + fisco;

    // What the box limits leave out goes to ContinuaObsContribuinte, which stays empty when
    // everything fits.
    const InfCplParts parts = QuebraInfCpl(text, infCplMaxCol_, infCplMaxRow_);
    WriteDados("ObsContribuinte", parts.box);
    WriteDados("ContinuaObsContribuinte", parts.continuation);
}

// One record per <dup> of <cobr>, tied to the note by the nNF already in Dados, with its due date
// turned into "DD/MM/YYYY" and its value through Number.
void TvlxNFeDanfeDados::PopulaCobranca() {
    DatasetFields& cobranca = fields_->cobranca;
    const std::string nNF = ReadDados("nNF");
    ForEachElement(NoteTags(), "cobr", "dup", [&](std::string_view duplicata) {
        cobranca.Data().Append();
        cobranca.Set("nNF", nNF);
        cobranca.Set("NumDuplicata", DecodedTagValue("nDup", duplicata));
        cobranca.Set("DtVencimento", FormatDueDate(DecodedTagValue("dVenc", duplicata)));
        cobranca.Set("ValorDuplicata", Number("vDup", duplicata));
        cobranca.Data().Post();
    });
}

}  // namespace trevolan
