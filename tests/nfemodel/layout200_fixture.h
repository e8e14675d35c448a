/*
 * Builds layout 2.00 notes for the tests of the pl_006 packages. Each helper is a template over
 * the document type and follows one order of calls: Incluir, header fields, any parts, the items,
 * and for Note200 a Salvar that puts the note into the batch read back with GetLoteNFe.
 * FillMinimalHeader200 and AddMinimalItem200 add the 2.00 fields to the generic fixtures. Note200
 * returns one saved note with one item, and FillFullNote200 fills a whole note but leaves the save
 * to the caller. Tx2Recorder offers Campo, Incluir, IncluirPart, Salvar and the item and billing
 * calls under the document's names.
 */
#pragma once

#include <string>
#include <string_view>

#include "fixtures/test_support.h"
#include "foundation/nfe/access_key.h"
#include "nfemodel/document/ds_pl006j.h"
#include "note_builder.h"

// Notes of layout 2.00 (manual 4.0) for the pl_006 packages.
namespace trevolan::testing {

// Takes the calls that fill a note and writes them down as TX2 lines, so that the fixtures
// that fill documents also give the same note in the TX2 layout.
class Tx2Recorder {
public:
    // Field keeps a reference to its recorder, so it must not outlive it. SetValue appends one
    // line, e.g. Campo("cNF_B03").SetValue("12345") adds "cNF_B03=12345\r\n".
    struct Field {
        Tx2Recorder& recorder;
        std::string name;
        void SetValue(std::string_view value) { recorder.Line(name + "=" + std::string(value)); }
    };
    // The name is copied, so the view passed in may end before the Field is used.
    Field Campo(std::string_view name) { return Field{*this, std::string(name)}; }
    void Incluir() { Line("INCLUIR"); }
    void IncluirItem() { Line("INCLUIRITEM"); }
    void SalvarItem() { Line("SALVARITEM"); }
    void IncluirCobranca() { Line("INCLUIRCOBRANCA"); }
    void SalvarCobranca() { Line("SALVARCOBRANCA"); }
    // The part name follows INCLUIRPARTE=, so IncluirPart("NREF") records "INCLUIRPARTE=NREF".
    void IncluirPart(std::string_view part) { Line("INCLUIRPARTE=" + std::string(part)); }
    void Salvar() { Line("SALVAR"); }
    // Every line ends in CR LF. Lines are only appended, so text keeps all calls in the order they
    // were made.
    void Line(const std::string& line) { text += line + "\r\n"; }

    // The class never clears text, so a recorder used for two notes holds both.
    std::string text;
};

// The path is joined to SourceFolder() without a separator, so that folder text must end with one.
inline std::string ShippedDictionary200() {
    return SourceFolder() + "data/Templates/vm40/Conversor/NFeDataSets.xml";
}

// The header fields every 2.00 note needs.
template <class Document>
void FillMinimalHeader200(Document& document, std::string_view dEmi = "2010-05-20") {
    // The generic header is filled first and the 2.00 values after it. The default dEmi is the
    // date the access-key test passes to GeraChaveNFe40.
    FillMinimalHeader(document);
    Fill(document, {{"versao_A02", "2.00"},
                    {"dEmi_B09", dEmi},
                    {"CEP_C13", "01001000"},
                    {"CRT_C21", "3"},
                    {"modFrete_X02", "0"}});
}

// One item with its product and the mandatory taxes (ICMS 40, PIS and COFINS 07), then the
// extra values, which may replace them.
template <class Document>
void AddMinimalItem200(Document& document, std::string_view number, const FieldValues& extra = {}) {
    // The lambda runs at once and builds the values: NCM and indTot first, then the extras
    // appended after them, so an extra with the same field name comes later in the list. The
    // product code is "P" plus the number, e.g. "P1" for item 1.
    AddMinimalItem(document, number, "P" + std::string(number), [&] {
        FieldValues values = {{"NCM_I05", "30049099"}, {"indTot_I17b", "1"}};
        values.insert(values.end(), extra.begin(), extra.end());
        return values;
    }());
}

// The whole note (one infNFe) of a saved one-item 2.00 note whose item takes the extra values.
template <class Document = TvlxDS_pl006j>
std::string Note200(const FieldValues& extra, const FieldValues& header = {}) {
    // Document defaults to TvlxDS_pl006j; any other type must offer the same calls.
    Document document;
    document.SetXMLDicionario(ShippedDictionary200());
    document.Incluir();
    FillMinimalHeader200(document);
    // The caller's header values are filled after the minimal header and before the item.
    Fill(document, header);
    AddMinimalItem200(document, "1", extra);
    document.Salvar();
    // at(0) throws std::out_of_range if Salvar left the batch empty. Otherwise it is the only
    // note, because the document is new.
    return document.GetLoteNFe().at(0);
}

// A note of layout 2.00 with every group filled that a clean note may hold: every kind of
// reference, retirada and entrega, a product with import, medicines, IPI and II, a fuel item
// with ICMS retained by substitution, a service item with ISSQN, transport with trailers and
// volumes, billing, observations, export and purchase data and the sugar-cane supply. Totals
// match the items and every code carries its check digit, so the note breaks no business rule
// when dEmi is recent. Only what a clean note cannot hold is missing: the avulsa group (for the
// tax office), the issuer's CPF and the contingency data of a normal emission.
template <class Document>
void FillFullNote200(Document& document, std::string_view dEmi) {
    // Calls Incluir itself, so each call on the same document starts a new note.
    document.Incluir();
    FillMinimalHeader200(document, dEmi);
    FillOptionalPartyData(document);
    // The exit date is dEmi itself, so it never falls before the emission date, whatever dEmi the
    // caller passes.
    Fill(document, {{"dSaiEnt_B10", dEmi},
                    {"hSaiEnt_B10a", "10:30:00"},
                    {"email_E19", "compras@destino.com.br"}});
    // Retirada (F) is given by CNPJ and entrega (G) by CPF, each with its own address.
    Fill(document, {{"CNPJ_F02", "11222333000181"},
                    {"xLgr_F03", "Rua C"},
                    {"nro_F04", "3"},
                    {"xCpl_F05", "Galpao"},
                    {"xBairro_F06", "Industrial"},
                    {"cMun_F07", "3550308"},
                    {"xMun_F08", "Sao Paulo"},
                    {"UF_F09", "SP"},
                    {"CPF_G02a", "11144477735"},
                    {"xLgr_G03", "Rua E"},
                    {"nro_G04", "5"},
                    {"xBairro_G06", "Centro"},
                    {"cMun_G07", "3304557"},
                    {"xMun_G08", "Rio de Janeiro"},
                    {"UF_G09", "RJ"}});
    // The referenced keys are built by the key functions, so each carries a computed check digit.
    // The NF-e key uses model 55 through GeraChaveNFe40, and the CT-e key uses model 57 through
    // GeraChaveNFe30.
    const std::string referencedNote =
        GeraChaveNFe40("2010-04-01", "35", "99999999000191", "55", "1", "1233", "1", "1235");
    const std::string referencedCte =
        GeraChaveNFe30("2010-04-01", "35", "11222333000181", "57", "1", "88", "4321");
    // One record per kind of reference, in this order: refNFe, the paper note of fields B15 to
    // B20, the producer note, the CT-e key and the ECF coupon.
    const FieldValues references[] = {
        {{"refNFe_B13", referencedNote}},
        {{"cUF_B15", "35"},
         {"AAMM_B16", "0904"},
         {"CNPJ_B17", "99999999000191"},
         {"mod_B18", "01"},
         {"serie_B19", "1"},
         {"nNF_B20", "77"}},
        {{"cUF_B20b", "35"},
         {"AAMM_B20c", "1001"},
         {"CPF_B20e", "52998224725"},
         {"IE_B20f", "ISENTO"},
         {"mod_B20g", "04"},
         {"serie_B20h", "0"},
         {"nNF_B20ha", "5"}},
        {{"refCTe_B20i", referencedCte}},
        {{"mod_B20k", "2D"}, {"nECF_B20l", "1"}, {"nCOO_B20m", "123"}},
    };
    // Each record opens its own NREF part before its fields are filled.
    for (const FieldValues& reference : references) {
        document.IncluirPart("NREF");
        Fill(document, reference);
    }

    // Item 1: import declaration with an addition, two medicines, ICMS 00, IPI, II, PIS and
    // COFINS by rate.
    AddMinimalItem200(document, "1",
                      {{"cEAN_I03", "7891234567895"},
                       {"xProd_I04", "Remédio & Cia"},
                       {"EXTIPI_I06", "01"},
                       {"CFOP_I08", "6102"},
                       {"cEANTrib_I12", "7891234567895"},
                       {"vFrete_I15", "1.00"},
                       {"vSeg_I16", "1.00"},
                       {"vDesc_I17", "1.00"},
                       {"vOutro_I17a", "1.00"},
                       {"xPed_I30", "PED-9"},
                       {"nItemPed_I31", "3"},
                       {"nDI_I19", "0912345678"},
                       {"dDI_I20", "2010-04-01"},
                       {"xLocDesemb_I21", "Santos"},
                       {"UFDesemb_I22", "SP"},
                       {"dDesemb_I23", "2010-04-02"},
                       {"cExportador_I24", "EXP1"},
                       {"nAdicao_I26", "1"},
                       {"nSeqAdic_I27", "1"},
                       {"cFabricante_I28", "FAB1"},
                       {"nLote_K02", "LOTE1"},
                       {"qLote_K03", "10.000"},
                       {"dFab_K04", "2010-01-01"},
                       {"dVal_K05", "2012-01-01"},
                       {"vPMC_K06", "12.34"},
                       {"orig_N11", "1"},
                       {"CST_N12", "00"},
                       {"modBC_N13", "3"},
                       {"vBC_N15", "20.00"},
                       {"pICMS_N16", "12.00"},
                       {"vICMS_N17", "2.40"},
                       {"cEnq_O06", "999"},
                       {"CST_O09", "50"},
                       {"vBC_O10", "20.00"},
                       {"pIPI_O13", "10.00"},
                       {"vIPI_O14", "2.00"},
                       {"vBC_P02", "20.00"},
                       {"vDespAdu_P03", "1.00"},
                       {"vII_P04", "2.00"},
                       {"vIOF_P05", "0.50"},
                       {"CST_Q06", "01"},
                       {"vBC_Q07", "20.00"},
                       {"pPIS_Q08", "1.65"},
                       {"vPIS_Q09", "0.33"},
                       {"CST_S06", "01"},
                       {"vBC_S07", "20.00"},
                       {"pCOFINS_S08", "7.60"},
                       {"vCOFINS_S11", "1.52"},
                       {"infAdProd_V01", "Lote conferido"}});

    // Item 2: fuel with CIDE, ICMS retained earlier by substitution, IPI not taxed, PIS and
    // COFINS of "other operations" and their substitutions.
    AddMinimalItem200(document, "2",
                      {{"xProd_I04", "Gasolina"},
                       {"NCM_I05", "27101159"},
                       {"CFOP_I08", "6102"},
                       {"uCom_I09", "L"},
                       {"qCom_I10", "100.0000"},
                       {"vUnCom_I10a", "2.5"},
                       {"vProd_I11", "250.00"},
                       {"uTrib_I13", "L"},
                       {"qTrib_I14", "100.0000"},
                       {"vUnTrib_I14a", "2.5"},
                       {"cProdANP_L102", "210203001"},
                       {"CODIF_L103", "123"},
                       {"qTemp_L104", "1.0000"},
                       {"UFCons_L120", "RJ"},
                       {"qBCProd_L106", "100.0000"},
                       {"vAliqProd_L107", "0.1000"},
                       {"vCIDE_L108", "10.00"},
                       {"orig_N11", "0"},
                       {"CST_N12", "60"},
                       {"vBCSTRet_N26", "250.00"},
                       {"vICMSSTRet_N27", "45.00"},
                       {"clEnq_O02", "ABC"},
                       {"CNPJProd_O03", "99999999000191"},
                       {"cSelo_O04", "SELO"},
                       {"qSelo_O05", "5"},
                       {"cEnq_O06", "999"},
                       {"CST_O09", "52"},
                       {"CST_Q06", "50"},
                       {"vBC_Q07", "250.00"},
                       {"pPIS_Q08", "1.65"},
                       {"vPIS_Q09", "4.13"},
                       {"vBC_R02", "10.00"},
                       {"pPIS_R03", "1.65"},
                       {"vPIS_R06", "0.17"},
                       {"CST_S06", "50"},
                       {"qBCProd_S09", "100.0000"},
                       {"vAliqProd_S10", "0.1000"},
                       {"vCOFINS_S11", "10.00"},
                       {"qBCProd_T04", "100.0000"},
                       {"vAliqProd_T05", "0.1000"},
                       {"vCOFINS_T06", "10.00"}});

    // Item 3: a service, taxed by ISSQN in place of ICMS, IPI and II.
    AddMinimalItem200(document, "3",
                      {{"xProd_I04", "Instalacao"},
                       {"NCM_I05", "00"},
                       {"CFOP_I08", "6933"},
                       {"qCom_I10", "1"},
                       {"vUnCom_I10a", "10"},
                       {"vProd_I11", "10.00"},
                       {"qTrib_I14", "1"},
                       {"vUnTrib_I14a", "10"},
                       {"orig_N11", ""},
                       {"CST_N12", ""},
                       {"vBC_U02", "10.00"},
                       {"vAliq_U03", "5.00"},
                       {"vISSQN_U04", "0.50"},
                       {"cMunFG_U05", "3550308"},
                       {"cListServ_U06", "101"},
                       {"cSitTrib_U07", "N"},
                       {"CST_Q06", "01"},
                       {"vBC_Q07", "10.00"},
                       {"pPIS_Q08", "1.65"},
                       {"vPIS_Q09", "0.17"},
                       {"CST_S06", "01"},
                       {"vBC_S07", "10.00"},
                       {"pCOFINS_S08", "7.60"},
                       {"vCOFINS_S11", "0.76"}});

    // The totals repeat the item values. vICMS 2.40, vII 2.00 and vIPI 2.00 come from item 1 only.
    // vPIS 4.46 = 0.33 + 4.13 and vCOFINS 11.52 = 1.52 + 10.00 come from items 1 and 2. The
    // service totals vServ 10.00, vISS 0.50, vPIS 0.17 and vCOFINS 0.76 come from item 3. Item
    // values follow their rates, e.g. 250.00 × 1.65% = 4.125, written as 4.13.
    Fill(document,
         {{"vBC_W03", "20.00"},       {"vICMS_W04", "2.40"},       {"vProd_W07", "270.00"},
          {"vFrete_W08", "1.00"},     {"vSeg_W09", "1.00"},        {"vDesc_W10", "1.00"},
          {"vII_W11", "2.00"},        {"vIPI_W12", "2.00"},        {"vPIS_W13", "4.46"},
          {"vCOFINS_W14", "11.52"},   {"vOutro_W15", "1.00"},      {"vNF_W16", "285.00"},
          {"vServ_W18", "10.00"},     {"vBC_W19", "10.00"},        {"vISS_W20", "0.50"},
          {"vPIS_W21", "0.17"},       {"vCOFINS_W22", "0.76"},     {"vRetPIS_W24", "0.10"},
          {"vRetCOFINS_W25", "0.20"}, {"vRetCSLL_W26", "0.30"},    {"vBCIRRF_W27", "10.00"},
          {"vIRRF_W28", "0.15"},      {"vBCRetPrev_W29", "10.00"}, {"vRetPrev_W30", "1.10"}});
    FillTransport(document);
    // The invoice's net value is vOrig less vDesc, 285.00 − 1.00 = 284.00, which the two
    // duplicates of 142.00 below add up to.
    Fill(document, {{"nFat_Y03", "F1"},
                    {"vOrig_Y04", "285.00"},
                    {"vDesc_Y05", "1.00"},
                    {"vLiq_Y06", "284.00"}});
    // Each duplicate is opened with IncluirCobranca, filled, and closed with SalvarCobranca before
    // the next one starts.
    for (const auto& [number, due] : {std::pair{"1", "2010-06-20"}, std::pair{"2", "2010-07-20"}}) {
        document.IncluirCobranca();
        Fill(document, {{"nDup_Y08", number}, {"dVenc_Y09", due}, {"vDup_Y10", "142.00"}});
        document.SalvarCobranca();
    }
    Fill(document, {{"infAdFisco_Z02", "Fisco"},
                    {"infCpl_Z03", "Complemento"},
                    {"xCampo_Z05", "Pedido"},
                    {"xTexto_Z06", "123"},
                    {"nProc_Z11", "PROC1"},
                    {"indProc_Z12", "0"},
                    {"UFEmbarq_ZA02", "SP"},
                    {"xLocEmbarq_ZA03", "Santos"},
                    {"xNEmp_ZB02", "EMP1"},
                    {"xPed_ZB03", "PED1"},
                    {"xCont_ZB04", "CONT1"}});
    // A separate OBSFISCO part holds the xCampo_Z08 and xTexto_Z09 pair, filled after the
    // note-level observation fields.
    document.IncluirPart("OBSFISCO");
    Fill(document, {{"xCampo_Z08", "Regime"}, {"xTexto_Z09", "Especial"}});
    // The cane totals agree with the parts that follow. qTotMes 30.5 is two days of 15.25, qTotGer
    // 130.5 is qTotAnt 100 plus qTotMes, and vLiqFor 99.00 is vFor 100.00 less vTotDed 1.00.
    Fill(document, {{"safra_ZC02", "2010/2011"},
                    {"ref_ZC03", "05/2010"},
                    {"qTotMes_ZC07", "30.5"},
                    {"qTotAnt_ZC08", "100"},
                    {"qTotGer_ZC09", "130.5"},
                    {"vFor_ZC13", "100.00"},
                    {"vTotDed_ZC14", "1.00"},
                    {"vLiqFor_ZC15", "99.00"}});
    // Each day gets its own FORDIA part.
    for (const char* day : {"1", "2"}) {
        document.IncluirPart("FORDIA");
        Fill(document, {{"dia_ZC05", day}, {"qtde_ZC06", "15.25"}});
    }
    // One DEDUC part, whose vDed of 1.00 equals vTotDed.
    document.IncluirPart("DEDUC");
    Fill(document, {{"xDed_ZC11", "Taxa"}, {"vDed_ZC12", "1.00"}});
}

}  // namespace trevolan::testing
