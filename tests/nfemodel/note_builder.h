/*
 * Test helpers that build notes by writing named fields, plus two that cut XML out of the result.
 * Every helper writes through Campo(name).SetValue, so any type with those members works:
 * documents and the facade alike. A note is built in a fixed order: Incluir, FillMinimalHeader,
 * any optional fills, one or more AddMinimalItem calls, then Salvar. ItemXml runs that whole order
 * on a fresh document and returns the item part of the first saved note. Element takes one element
 * out of XML text by plain string search, with no parsing.
 */
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary_fixture.h"
#include "nfemodel/document/nfe_custom_data_set.h"

namespace trevolan::testing {

using FieldValues = std::vector<std::pair<std::string_view, std::string_view>>;

// Documents and the facade alike.
template <class Document>
void Fill(Document& document, const FieldValues& values) {
    // Sets the fields in list order, so when a name repeats, its last pair is written last; an
    // empty list changes nothing.
    for (const auto& [name, value] : values) document.Campo(name).SetValue(value);
}

// The header fields every note needs: identification, issuer, recipient, totals and freight.
template <class Document>
void FillMinimalHeader(Document& document) {
    Fill(document, {{"versao_A02", "1.10"},
                    {"cUF_B02", "35"},
                    {"cNF_B03", "123"},
                    {"natOp_B04", "Venda"},
                    {"indPag_B05", "0"},
                    {"mod_B06", "55"},
                    {"serie_B07", "1"},
                    {"nNF_B08", "1234"},
                    {"dEmi_B09", "2009-05-20"},
                    {"tpNF_B11", "1"},
                    {"cMunFG_B12", "3550308"},
                    {"tpImp_B21", "1"},
                    {"tpEmis_B22", "1"},
                    {"tpAmb_B24", "2"},
                    {"finNFe_B25", "1"},
                    {"procEmi_B26", "0"},
                    {"verProc_B27", "1.0"}});
    Fill(document, {{"CNPJ_C02", "99999999000191"},
                    {"xNome_C03", "Emitente Ltda"},
                    {"xLgr_C06", "Rua A"},
                    {"nro_C07", "1"},
                    {"xBairro_C09", "Centro"},
                    {"cMun_C10", "3550308"},
                    {"xMun_C11", "Sao Paulo"},
                    {"UF_C12", "SP"},
                    {"IE_C17", "123456789012"}});
    Fill(document, {{"CNPJ_E02", "11222333000181"},
                    {"xNome_E04", "Destino SA"},
                    {"xLgr_E06", "Rua B"},
                    {"nro_E07", "2"},
                    {"xBairro_E09", "Bairro"},
                    {"cMun_E10", "3304557"},
                    {"xMun_E11", "Rio de Janeiro"},
                    {"UF_E12", "RJ"},
                    {"IE_E17", "ISENTO"}});
    // The product and note totals of 20.00 equal the one item AddMinimalItem writes: 2.0000 units
    // at 10.0000 each.
    Fill(document, {{"vBC_W03", "0.00"},
                    {"vICMS_W04", "0.00"},
                    {"vBCST_W05", "0.00"},
                    {"vST_W06", "0.00"},
                    {"vProd_W07", "20.00"},
                    {"vFrete_W08", "0.00"},
                    {"vSeg_W09", "0.00"},
                    {"vDesc_W10", "0.00"},
                    {"vII_W11", "0.00"},
                    {"vIPI_W12", "0.00"},
                    {"vPIS_W13", "0.00"},
                    {"vCOFINS_W14", "0.00"},
                    {"vOutro_W15", "0.00"},
                    {"vNF_W16", "20.00"},
                    {"modFrete_X02", "0"}});
}

// The optional data of issuer and recipient: trade name, address details, telephones and
// registrations.
template <class Document>
void FillOptionalPartyData(Document& document) {
    Fill(document, {{"xFant_C04", "Fantasia"},
                    {"xCpl_C08", "Sala 1"},
                    {"CEP_C13", "01001000"},
                    {"cPais_C14", "1058"},
                    {"xPais_C15", "Brasil"},
                    {"fone_C16", "1133334444"},
                    {"IEST_C18", "123456"},
                    {"IM_C19", "12345"},
                    {"CNAE_C20", "4711301"},
                    {"xCpl_E08", "Fundos"},
                    {"CEP_E13", "20000000"},
                    {"cPais_E14", "1058"},
                    {"xPais_E15", "Brasil"},
                    {"fone_E16", "2133334444"},
                    {"ISUF_E18", "12345678"}});
}

// The transporter, ICMS retained on the freight, the vehicle with its first trailer and the
// first volume with its first seal.
template <class Document>
void FillTransport(Document& document) {
    Fill(document, {{"CNPJ_X04", "11222333000181"},
                    {"xNome_X06", "Transportes"},
                    {"IE_X07", "123456789"},
                    {"xEnder_X08", "Rua D, 4"},
                    {"xMun_X09", "Campinas"},
                    {"UF_X10", "SP"},
                    {"vServ_X12", "50.00"},
                    {"vBCRet_X13", "50.00"},
                    {"pICMSRet_X14", "12.00"},
                    {"vICMSRet_X15", "6.00"},
                    {"CFOP_X16", "5352"},
                    {"cMunFG_X17", "3509502"},
                    {"placa_X19", "ABC1234"},
                    {"UF_X20", "SP"},
                    {"RNTC_X21", "RNTC1"},
                    {"placa_X23", "DEF5678"},
                    {"UF_X24", "SP"}});
    Fill(document, {{"qVol_X27", "1"},
                    {"esp_X28", "Caixa"},
                    {"marca_X29", "Marca"},
                    {"nVol_X30", "1"},
                    {"pesoL_X31", "1.000"},
                    {"pesoB_X32", "1.200"},
                    {"nLacre_X34", "L1"}});
}

// One item with its product and the mandatory taxes (ICMS 40, PIS and COFINS 07), then the
// extra values, which may replace them.
template <class Document>
void AddMinimalItem(Document& document, std::string_view number, std::string_view code,
                    const FieldValues& extra = {}) {
    // IncluirItem opens the item before its fields are written and SalvarItem stores it
    // afterwards, so every field set in between belongs to this item.
    document.IncluirItem();
    // The commercial and taxable quantities and prices agree: 2.0000 × 10.0000 = 20.00, the item's
    // vProd_I11.
    Fill(document, {{"nItem_H02", number},
                    {"cProd_I02", code},
                    {"xProd_I04", "Produto"},
                    {"CFOP_I08", "5102"},
                    {"uCom_I09", "UN"},
                    {"qCom_I10", "2.0000"},
                    {"vUnCom_I10a", "10.0000"},
                    {"vProd_I11", "20.00"},
                    {"uTrib_I13", "UN"},
                    {"qTrib_I14", "2.0000"},
                    {"vUnTrib_I14a", "10.0000"},
                    {"orig_N11", "0"},
                    {"CST_N12", "40"},
                    {"CST_Q06", "07"},
                    {"CST_S06", "07"}});
    Fill(document, extra);
    document.SalvarItem();
}

// The det elements of a saved one-item note whose item takes the extra values.
template <class Document>
std::string ItemXml(const FieldValues& extra) {
    // Document must be default-constructible and is loaded with the shipped 1.10 dictionary before
    // any field is written.
    Document document;
    document.SetXMLDicionario(ShippedDictionary110());
    document.Incluir();
    FillMinimalHeader(document);
    AddMinimalItem(document, "1", "P1", extra);
    document.Salvar();
    // at(0) throws if saving produced no note, instead of reading an empty batch.
    const std::string& note = document.GetLoteNFe().at(0);
    const std::size_t begin = note.find("<det ");
    // The slice runs from the first "<det " to the first "<total>". If "<total>" is absent, find
    // gives npos and substr takes the rest of the note. If "<det " is absent, begin is npos and
    // substr throws std::out_of_range.
    return note.substr(begin, note.find("<total>") - begin);
}

// The part of text between the first start and end of the element, both included; "".
inline std::string Element(const std::string& text, const std::string& name) {
    const std::size_t begin = text.find("<" + name);
    const std::size_t end = text.find("</" + name + ">");
    // Returns "" when either the start or the end tag is not found.
    if (begin == std::string::npos || end == std::string::npos) return "";
    // name.size() + 3 is the length of "</name>". Example: text "<a><b>x</b></a>" and name "b"
    // give begin 3 and end 7, so the length is 7 + 1 + 3 − 3 = 8 and the result is "<b>x</b>".
    return text.substr(begin, end + name.size() + 3 - begin);
}

}  // namespace trevolan::testing
