/*
 * These tests check that the NFe field dictionaries loaded into the document classes declare every
 * part and field the note writers name, and that notes written from them pass the published XSD.
 * ExpectDictionaryShape walks each part of a dictionary and checks its master links, hidden key
 * and handle fields, element or attribute choice, empty-tag flags, required flags, allowed values,
 * unique rec keys and minimum sizes. ExpectFields then looks up the field names from the two
 * tables. FillFullNote calls the document's include, fill and save methods in a fixed order to
 * fill every 1.10 group. The written infNFe must equal kFullNote, then it is wrapped, signed and
 * validated; the 2.00 test does the same with fixture fillers and adds a second, contingency note.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "nfemodel/dictionary_fixture.h"
#include "fixtures/nfe_fixture.h"
#include "foundation/nfe/access_key.h"
#include "foundation/xml/schema_validator.h"
#include "nfemodel/layout200_fixture.h"
#include "nfemodel/dictionary/nfe_xml_field.h"
#include "nfemodel/note_builder.h"

namespace trevolan {
namespace {

using testing::Fill;
using testing::LoadedDocument;

using FieldTable = std::vector<std::pair<const char*, std::vector<const char*>>>;

// The fields the writers and their templates name, by the part that must hold them.
const FieldTable kFieldsNamedByCode = {
    {"A", {"versao_A02", "Id_A03"}},
    {"B",
     {"cUF_B02", "cNF_B03", "natOp_B04", "indPag_B05", "mod_B06", "serie_B07", "nNF_B08",
      "dEmi_B09", "dSaiEnt_B10", "tpNF_B11", "cMunFG_B12", "tpImp_B21", "tpEmis_B22", "cDV_B23",
      "tpAmb_B24", "finNFe_B25", "procEmi_B26", "verProc_B27"}},
    {"NREF", {"refNFe_B13", "cUF_B15", "AAMM_B16", "CNPJ_B17", "mod_B18", "serie_B19", "nNF_B20"}},
    {"C",
     {"CNPJ_C02", "xNome_C03", "xFant_C04", "xLgr_C06", "nro_C07", "xCpl_C08", "xBairro_C09",
      "cMun_C10", "xMun_C11", "UF_C12", "CEP_C13", "cPais_C14", "xPais_C15", "fone_C16", "IE_C17",
      "IEST_C18", "IM_C19", "CNAE_C20"}},
    {"E",
     {"CNPJ_E02", "CPF_E03", "xNome_E04", "xLgr_E06", "nro_E07", "xCpl_E08", "xBairro_E09",
      "cMun_E10", "xMun_E11", "UF_E12", "CEP_E13", "cPais_E14", "xPais_E15", "fone_E16", "IE_E17",
      "ISUF_E18"}},
    {"H", {"nItem_H02"}},
    {"L1",
     {"cProdANP_L102", "CODIF_L103", "qTemp_L104", "qBCProd_L106", "vAliqProd_L107", "vCIDE_L108",
      "vBCICMS_L110", "vICMS_L111", "vBCICMSST_L112", "vICMSST_L113", "vBCICMSSTDest_L115",
      "vICMSSTDest_L116", "vBCICMSSTCons_L118", "vICMSSTCons_L119", "UFcons_L120"}},
    {"N",
     {"orig_N11", "CST_N12", "modBC_N13", "pRedBC_N14", "vBC_N15", "pICMS_N16", "vICMS_N17",
      "modBCST_N18", "pMVAST_N19", "pRedBCST_N20", "vBCST_N21", "pICMSST_N22", "vICMSST_N23"}},
    {"O",
     {"clEnq_O02", "CNPJProd_O03", "cSelo_O04", "qSelo_O05", "cEnq_O06", "CST_O09", "vBC_O10",
      "qUnid_O11", "vUnid_O12", "pIPI_O13", "vIPI_O14"}},
    {"P", {"vII_P04"}},
    {"Q", {"CST_Q06", "VBC_Q07", "PPIS_Q08", "VPIS_Q09", "QBCPROD_Q10", "VALIQPROD_Q11"}},
    {"S", {"CST_S06", "VBC_S07", "PCOFINS_S08", "QBCPROD_S09", "VALIQPROD_S10", "VCOFINS_S11"}},
    {"U", {"vBC_U02", "vISSQN_U04", "cMunFG_U05"}},
    {"V", {"infAdProd_V01"}},
    {"W", {"vBC_W03",        "vICMS_W04",    "vBCST_W05",   "vST_W06",     "vProd_W07",
           "vFrete_W08",     "vSeg_W09",     "vDesc_W10",   "vII_W11",     "vIPI_W12",
           "vPIS_W13",       "vCOFINS_W14",  "vOutro_W15",  "vNF_W16",     "vServ_W18",
           "vBC_W19",        "vISS_W20",     "vPIS_W21",    "vCOFINS_W22", "vRetPIS_W24",
           "vRetCOFINS_W25", "vRetCSLL_W26", "vBCIRRF_W27", "vIRRF_W28",   "vBCRetPrev_W29",
           "vRetPrev_W30"}},
    {"X",
     {"modFrete_X02", "CNPJ_X04", "CPF_X05", "xNome_X06", "IE_X07", "xEnder_X08", "xMun_X09",
      "UF_X10", "vServ_X12", "vBCRet_X13", "pICMSRet_X14", "vICMSRet_X15", "CFOP_X16", "cMunFG_X17",
      "placa_X19", "UF_X20", "RNTC_X21"}},
    {"Y", {"nFat_Y03", "vOrig_Y04", "vDesc_Y05", "vLiq_Y06"}},
    {"DUP", {"nDup_Y08", "dVenc_Y09", "vDup_Y10"}},
    {"Z",
     {"infAdFisco_Z02", "infCpl_Z03", "UFEmbarq_ZA02", "xLocEmbarq_ZA03", "xNEmp_ZB02", "xPed_ZB03",
      "xCont_ZB04"}},
    {"OBSCONT", {"xCampo_Z05", "xTexto_Z06"}},
    {"OBSFISCO", {"xCampo_Z08", "xTexto_Z09"}},
};

// What layout 2.00 adds: the fields the pl_006 writers and the business rules name.
const FieldTable kFieldsNamedByCode200 = {
    {"B", {"hSaiEnt_B10a", "dhCont_B28", "xJust_B29"}},
    {"NREF",
     {"cUF_B20b", "AAMM_B20c", "CNPJ_B20d", "CPF_B20e", "IE_B20f", "mod_B20g", "serie_B20h",
      "nNF_B20ha", "refCTe_B20i", "mod_B20k", "nECF_B20l", "nCOO_B20m"}},
    {"C", {"CPF_C02a", "CRT_C21"}},
    {"E", {"email_E19"}},
    {"F", {"CNPJ_F02", "CPF_F02a", "cMun_F07", "UF_F09"}},
    {"G", {"CNPJ_G02", "CPF_G02a", "cMun_G07", "UF_G09"}},
    {"I", {"cProd_I02",   "cEAN_I03",     "xProd_I04",   "NCM_I05",   "EXTIPI_I06",   "CFOP_I08",
           "uCom_I09",    "qCom_I10",     "vUnCom_I10a", "vProd_I11", "cEANTrib_I12", "uTrib_I13",
           "qTrib_I14",   "vUnTrib_I14a", "vFrete_I15",  "vSeg_I16",  "vDesc_I17",    "vOutro_I17a",
           "indTot_I17b", "xPed_I30",     "nItemPed_I31"}},
    {"L1",
     {"cProdANP_L102", "CODIF_L103", "qTemp_L104", "UFCons_L120", "qBCProd_L106", "vAliqProd_L107",
      "vCIDE_L108"}},
    {"N",
     {"CSOSN_N12a", "UFST_N24", "pBCOp_N25", "vBCSTRet_N26", "vICMSSTRet_N27", "motDesICMS_N28",
      "pCredSN_N29", "vCredICMSSN_N30", "vBCSTDest_N31", "vICMSSTDest_N32"}},
    {"U", {"cSitTrib_U07"}},
    {"X", {"vagao_X25a", "balsa_X25b"}},
    {"CANA",
     {"safra_ZC02", "ref_ZC03", "qTotMes_ZC07", "qTotAnt_ZC08", "qTotGer_ZC09", "vFor_ZC13",
      "vTotDed_ZC14", "vLiqFor_ZC15"}},
    {"FORDIA", {"dia_ZC05", "qtde_ZC06"}},
    {"DEDUC", {"xDed_ZC11", "vDed_ZC12"}},
};

// Looks each field up in its part's data set and fails, naming part and field, when FindField
// gives null. EXPECT keeps going, so one run reports every missing field at once.
void ExpectFields(const TvlxNFeCustomDataSet& document, const FieldTable& table) {
    // A part whose list is empty is never looked up at all. Clearing a list therefore removes that
    // part's check entirely, which the 2.00 test relies on for L1.
    for (const auto& [part, fields] : table)
        for (const char* field : fields)
            EXPECT_NE(document.FindDataSet(part).FindField(field), nullptr) << part << " " << field;
}

// The shape both dictionaries share: every part a note needs, links, flags and sizes.
void ExpectDictionaryShape(const TvlxNFeCustomDataSet& document,
                           const std::set<std::string>& attributes) {
    // Each letter A to Z must name a part. std::string(1, letter) turns 'W' into "W", and
    // EXPECT_NO_THROW records one failure per missing letter and carries on.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        EXPECT_NO_THROW(document.FindDataSet(std::string(1, letter))) << letter;
    // The parts with longer names, which the letter loop cannot reach, must also resolve.
    for (const char* name : {"REBOQUE", "VOL", "LACRE", "PROCREF", "OBSCONT", "OBSFISCO", "MANAGER",
                             "DI", "ADI", "L1", "NREF", "DUP"})
        EXPECT_NO_THROW(document.FindDataSet(name)) << name;

    // Links: the item parts follow H, additions their declaration, seals their volume.
    const std::set<std::string> itemDetails = {"I", "J", "K", "L", "M", "N", "O",  "P",
                                               "Q", "R", "S", "T", "U", "V", "DI", "L1"};
    const std::set<std::string> emptyTags = {"CNPJ_E02", "IE_E17", "cEAN_I03", "cEANTrib_I12"};
    // Only the groups every note fills may have mandatory fields.
    const std::set<std::string> mayRequire = {"B", "C", "E", "I", "W", "X"};
    // Gathered across all parts, not per part, so a rec value used twice anywhere in the
    // dictionary fails on its second field.
    std::set<std::string> recKeys;
    for (const auto& part : document.GetListDataSets()) {
        const std::string& name = part->Name();
        const std::string master = part->GetXMLMasterSource();
        // Each part must have exactly the master given here, and any part not named must have
        // none. A new detail part therefore needs its own branch, or the final else fails it.
        if (itemDetails.contains(name)) {
            EXPECT_EQ(master, "H") << name;
        } else if (name == "ADI") {
            EXPECT_EQ(master, "DI");
        } else if (name == "LACRE") {
            EXPECT_EQ(master, "VOL");
        } else {
            EXPECT_EQ(master, "") << name;
        }
        // Every detail part joins its master through the master's "handle" field, and its own key
        // field must stay hidden.
        if (!master.empty()) {
            EXPECT_EQ(part->GetXMLMasterField(), "handle") << name;
            EXPECT_FALSE(part->FieldByName(part->GetXMLKeyField()).Visible()) << name;
        }
        // The handle is hidden in every part, top-level ones included, since it is never written
        // to the note.
        EXPECT_FALSE(part->FieldByName("handle").Visible()) << name;
        for (int index = 0; index < part->FieldCount(); ++index) {
            // The flags checked below belong to TvlxNFeXMLField, so each field is read through
            // that type.
            const auto& field = static_cast<const TvlxNFeXMLField&>(part->XmlField(index));
            const std::string& fieldName = field.Name();
            // Only visible fields are held to the element or attribute rule. A visible field named
            // in attributes must be an attribute, and every other visible field an element. For
            // example, Id_A03 appears as Id="..." on infNFe in kFullNote.
            if (field.Visible()) {
                EXPECT_EQ(field.IsElement(), !attributes.contains(fieldName)) << fieldName;
            }
            EXPECT_EQ(field.GetGeraTagVazia(), emptyTags.contains(fieldName)) << fieldName;
            // A required field fails unless its part is one of the six in mayRequire.
            if (field.Required()) {
                EXPECT_TRUE(mayRequire.contains(name)) << fieldName;
            }
            // An empty entry in an allowed-values list fails, with the field's name.
            for (std::size_t item = 0; item < field.AllowedValues().Count(); ++item)
                EXPECT_FALSE(field.AllowedValues()[item].empty()) << fieldName;
            // An empty rec means the field has none. insert().second is false when the key is
            // already in the set, so the second field using it is reported.
            if (!field.GetRec().empty()) {
                EXPECT_TRUE(recKeys.insert(field.GetRec()).second) << fieldName;
            }
        }
    }
    // These six must not be marked required. The loop treats them as computed, so their being
    // empty before writing must not count as missing.
    for (const char* computed :
         {"Id_A03", "cDV_B23", "cNF_B03", "verProc_B27", "CNPJ_E02", "CPF_E03"})
        EXPECT_FALSE(document.Campo(computed).Required()) << computed;
    // cNF keeps a ninth digit so that the key routine reports it instead of a silent cut.
    for (const auto& [field, size] :
         {std::pair{"Id_A03", 47}, std::pair{"cNF_B03", 9}, std::pair{"refNFe_B13", 44},
          std::pair{"infCpl_Z03", 5000}, std::pair{"CNPJ_E02", 14}, std::pair{"CPF_E03", 11}})
        EXPECT_GE(document.Campo(field).Size(), size) << field;
}

// Checks the default loaded dictionary against the shared shape and the 1.10 field table.
TEST(NFeDictionaryTest, TheShippedDictionaryHoldsWhatTheWritersNeed) {
    const auto document = LoadedDocument();
    // The five fields written as attributes in 1.10: versao and Id on infNFe, nItem on det, and
    // xCampo on obsCont and obsFisco.
    ExpectDictionaryShape(*document,
                          {"versao_A02", "Id_A03", "nItem_H02", "xCampo_Z05", "xCampo_Z08"});
    ExpectFields(*document, kFieldsNamedByCode);
}

// Checks the 2.00 dictionary: the shared shape, the 1.10 fields it keeps, what 2.00 adds, and two
// fields it must lack.
TEST(NFeDictionaryTest, TheDictionaryOfLayout200HoldsWhatThePl006WritersAndTheRulesNeed) {
    TvlxDS_pl006j document;
    // The dictionary must be set before any part lookup, because the checks below read only what
    // it declares.
    document.SetXMLDicionario(testing::ShippedDictionary200());
    // dia_ZC05 joins the attribute list, matching the forDia dia="2" that the 2.00 writing test
    // looks for.
    ExpectDictionaryShape(
        document, {"versao_A02", "Id_A03", "nItem_H02", "xCampo_Z05", "xCampo_Z08", "dia_ZC05"});
    // The base writer's fields, but the fuel ICMS groups and genero that layout 2.00 dropped.
    FieldTable shared = kFieldsNamedByCode;
    for (auto& [part, fields] : shared)
        if (std::string_view(part) == "L1") fields.clear();
    // All 1.10 parts except L1 must still hold their fields under 2.00.
    ExpectFields(document, shared);
    ExpectFields(document, kFieldsNamedByCode200);
    // Removed fields must be absent: FindField must give null, not merely an empty field.
    EXPECT_EQ(document.FindDataSet("L1").FindField("vICMS_L111"), nullptr);
    EXPECT_EQ(document.FindDataSet("I").FindField("genero_I07"), nullptr);
    // This compares pointers, so the last entry of PartsNFe must be the very object FindDataSet
    // returns for CANA, not an equal copy.
    EXPECT_EQ(document.PartsNFe().back(), &document.FindDataSet("CANA"));
}

// The note FillFullNote gives, broken into lines for reading.
constexpr const char* kFullNote =
    R"(<infNFe Id="NFe35090599999999000191550010000012340000001230" versao="1.10"><ide>
<cUF>35</cUF><cNF>000000123</cNF><natOp>Venda</natOp><indPag>0</indPag><mod>55</mod>
<serie>1</serie><nNF>1234</nNF><dEmi>2009-05-20</dEmi><dSaiEnt>2009-05-21</dSaiEnt>
<tpNF>1</tpNF><cMunFG>3550308</cMunFG><NFref>
<refNFe>35090599999999000191550010000012330000001235</refNFe></NFref><NFref><refNF>
<cUF>35</cUF><AAMM>0904</AAMM><CNPJ>99999999000191</CNPJ><mod>01</mod><serie>1</serie>
<nNF>77</nNF></refNF></NFref><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb>
<finNFe>1</finNFe><procEmi>0</procEmi><verProc>1.0</verProc></ide><emit>
<CNPJ>99999999000191</CNPJ><xNome>Emitente Ltda</xNome><xFant>Fantasia</xFant><enderEmit>
<xLgr>Rua A</xLgr><nro>1</nro><xCpl>Sala 1</xCpl><xBairro>Centro</xBairro>
<cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais>
<xPais>Brasil</xPais><fone>1133334444</fone></enderEmit><IE>123456789012</IE>
<IEST>123456</IEST><IM>12345</IM><CNAE>4711301</CNAE></emit><avulsa>
<CNPJ>99999999000191</CNPJ><xOrgao>Secretaria</xOrgao><matr>123</matr>
<xAgente>Agente</xAgente><fone>1133334444</fone><UF>SP</UF><nDAR>456</nDAR>
<dEmi>2009-05-19</dEmi><vDAR>10.00</vDAR><repEmi>Reparticao</repEmi><dPag>2009-05-19</dPag>
</avulsa><dest><CNPJ>11222333000181</CNPJ><xNome>Destino SA</xNome><enderDest>
<xLgr>Rua B</xLgr><nro>2</nro><xCpl>Fundos</xCpl><xBairro>Bairro</xBairro>
<cMun>3304557</cMun><xMun>Rio de Janeiro</xMun><UF>RJ</UF><CEP>20000000</CEP>
<cPais>1058</cPais><xPais>Brasil</xPais><fone>2133334444</fone></enderDest><IE>ISENTO</IE>
<ISUF>12345678</ISUF></dest><retirada><CNPJ>11222333000181</CNPJ><xLgr>Rua C</xLgr>
<nro>3</nro><xCpl>Galpao</xCpl><xBairro>Industrial</xBairro><cMun>3550308</cMun>
<xMun>Sao Paulo</xMun><UF>SP</UF></retirada><entrega><CNPJ>11222333000181</CNPJ>
<xLgr>Rua C</xLgr><nro>3</nro><xCpl>Galpao</xCpl><xBairro>Industrial</xBairro>
<cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF></entrega><det nItem="1"><prod>
<cProd>P1</cProd><cEAN>7891234567895</cEAN><xProd>Remedio &amp; Cia</xProd>
<NCM>30049099</NCM><EXTIPI>01</EXTIPI><genero>30</genero><CFOP>5102</CFOP><uCom>CX</uCom>
<qCom>2.0000</qCom><vUnCom>10.0000</vUnCom><vProd>20.00</vProd>
<cEANTrib>7891234567895</cEANTrib><uTrib>CX</uTrib><qTrib>2.0000</qTrib>
<vUnTrib>10.0000</vUnTrib><vFrete>1.00</vFrete><vSeg>1.00</vSeg><vDesc>1.00</vDesc><DI>
<nDI>0912345678</nDI><dDI>2009-04-01</dDI><xLocDesemb>Santos</xLocDesemb>
<UFDesemb>SP</UFDesemb><dDesemb>2009-04-02</dDesemb><cExportador>EXP1</cExportador><adi>
<nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB1</cFabricante>
<vDescDI>1.50</vDescDI></adi><adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic>
<cFabricante>FAB2</cFabricante></adi></DI><med><nLote>LOTE1</nLote><qLote>10.000</qLote>
<dFab>2009-01-01</dFab><dVal>2011-01-01</dVal><vPMC>12.34</vPMC></med><med>
<nLote>LOTE2</nLote><qLote>5.000</qLote><dFab>2009-02-01</dFab><dVal>2011-02-01</dVal>
<vPMC>12.34</vPMC></med></prod><imposto><ICMS><ICMS00><orig>1</orig><CST>00</CST>
<modBC>3</modBC><vBC>20.00</vBC><pICMS>18.00</pICMS><vICMS>3.60</vICMS></ICMS00></ICMS><IPI>
<cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>20.00</vBC><pIPI>10.00</pIPI><vIPI>2.00</vIPI>
</IPITrib></IPI><II><vBC>20.00</vBC><vDespAdu>1.00</vDespAdu><vII>2.00</vII>
<vIOF>0.50</vIOF></II><PIS><PISAliq><CST>01</CST><vBC>20.00</vBC><pPIS>1.65</pPIS>
<vPIS>0.33</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>20.00</vBC>
<pCOFINS>7.60</pCOFINS><vCOFINS>1.52</vCOFINS></COFINSAliq></COFINS></imposto>
<infAdProd>Lote conferido</infAdProd></det><det nItem="2"><prod><cProd>P2</cProd><cEAN>
</cEAN><xProd>Gasolina</xProd><CFOP>5102</CFOP><uCom>L</uCom><qCom>100.0000</qCom>
<vUnCom>2.5000</vUnCom><vProd>250.00</vProd><cEANTrib></cEANTrib><uTrib>L</uTrib>
<qTrib>100.0000</qTrib><vUnTrib>2.5000</vUnTrib><comb><cProdANP>210203001</cProdANP>
<CODIF>123</CODIF><qTemp>1.0000</qTemp><CIDE><qBCProd>100.0000</qBCProd>
<vAliqProd>0.1000</vAliqProd><vCIDE>10.00</vCIDE></CIDE><ICMSComb><vBCICMS>250.00</vBCICMS>
<vICMS>45.00</vICMS><vBCICMSST>0.00</vBCICMSST><vICMSST>0.00</vICMSST></ICMSComb><ICMSInter>
<vBCICMSSTDest>250.00</vBCICMSSTDest><vICMSSTDest>45.00</vICMSSTDest></ICMSInter><ICMSCons>
<vBCICMSSTCons>250.00</vBCICMSSTCons><vICMSSTCons>45.00</vICMSSTCons><UFCons>RJ</UFCons>
</ICMSCons></comb></prod><imposto><ICMS><ICMS60><orig>0</orig><CST>60</CST>
<vBCST>250.00</vBCST><vICMSST>45.00</vICMSST></ICMS60></ICMS><IPI><clEnq>ABC</clEnq>
<CNPJProd>99999999000191</CNPJProd><cSelo>SELO</cSelo><qSelo>5</qSelo><cEnq>999</cEnq>
<IPINT><CST>52</CST></IPINT></IPI><PIS><PISOutr><CST>50</CST><vBC>250.00</vBC>
<pPIS>1.65</pPIS><vPIS>4.13</vPIS></PISOutr></PIS><PISST><vBC>10.00</vBC><pPIS>1.65</pPIS>
<vPIS>0.17</vPIS></PISST><COFINS><COFINSOutr><CST>50</CST><qBCProd>100.0000</qBCProd>
<vAliqProd>0.1000</vAliqProd><vCOFINS>10.00</vCOFINS></COFINSOutr></COFINS><COFINSST>
<qBCProd>100.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vCOFINS>10.00</vCOFINS></COFINSST>
<ISSQN><vBC>10.00</vBC><vAliq>5.00</vAliq><vISSQN>0.50</vISSQN><cMunFG>3550308</cMunFG>
<cListServ>101</cListServ></ISSQN></imposto></det><total><ICMSTot><vBC>0.00</vBC>
<vICMS>0.00</vICMS><vBCST>0.00</vBCST><vST>0.00</vST><vProd>20.00</vProd>
<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>
<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>20.00</vNF></ICMSTot>
<ISSQNtot><vServ>10.00</vServ><vBC>10.00</vBC><vISS>0.50</vISS><vPIS>0.17</vPIS>
<vCOFINS>0.76</vCOFINS></ISSQNtot><retTrib><vRetPIS>0.10</vRetPIS>
<vRetCOFINS>0.20</vRetCOFINS><vRetCSLL>0.30</vRetCSLL><vBCIRRF>10.00</vBCIRRF>
<vIRRF>0.15</vIRRF><vBCRetPrev>10.00</vBCRetPrev><vRetPrev>1.10</vRetPrev></retTrib></total>
<transp><modFrete>0</modFrete><transporta><CNPJ>11222333000181</CNPJ>
<xNome>Transportes</xNome><IE>123456789</IE><xEnder>Rua D, 4</xEnder><xMun>Campinas</xMun>
<UF>SP</UF></transporta><retTransp><vServ>50.00</vServ><vBCRet>50.00</vBCRet>
<pICMSRet>12.00</pICMSRet><vICMSRet>6.00</vICMSRet><CFOP>5352</CFOP><cMunFG>3509502</cMunFG>
</retTransp><veicTransp><placa>ABC1234</placa><UF>SP</UF><RNTC>RNTC1</RNTC></veicTransp>
<reboque><placa>DEF5678</placa><UF>SP</UF></reboque><reboque><placa>GHI9012</placa>
<UF>MG</UF><RNTC>RNTC2</RNTC></reboque><vol><qVol>1</qVol><esp>Caixa</esp>
<marca>Marca</marca><nVol>1</nVol><pesoL>1.000</pesoL><pesoB>1.200</pesoB><lacres>
<nLacre>L1</nLacre></lacres><lacres><nLacre>L2</nLacre></lacres></vol><vol><qVol>2</qVol>
<esp>Tambor</esp><lacres><nLacre>L3</nLacre></lacres></vol></transp><cobr><fat>
<nFat>F1</nFat><vOrig>270.00</vOrig><vDesc>1.00</vDesc><vLiq>269.00</vLiq></fat><dup>
<nDup>1</nDup><dVenc>2009-06-20</dVenc><vDup>134.50</vDup></dup><dup><nDup>2</nDup>
<dVenc>2009-07-20</dVenc><vDup>134.50</vDup></dup></cobr><infAdic>
<infAdFisco>Fisco</infAdFisco><infCpl>Complemento</infCpl><obsCont xCampo="Pedido">
<xTexto>123</xTexto></obsCont><obsCont xCampo="Vendedor"><xTexto>Joao</xTexto></obsCont>
<obsFisco xCampo="Regime"><xTexto>Especial</xTexto></obsFisco><procRef><nProc>PROC1</nProc>
<indProc>0</indProc></procRef></infAdic><exporta><UFEmbarq>SP</UFEmbarq>
<xLocEmbarq>Santos</xLocEmbarq></exporta><compra><xNEmp>EMP1</xNEmp><xPed>PED1</xPed>
<xCont>CONT1</xCont></compra></infNFe>
)";

// Removes every newline with C++20 std::erase, including the one before the closing delimiter of
// kFullNote. A break inside a tag pair, as in item 2's cEAN, collapses to an empty element. So
// kFullNote may break only where the written note has no text of its own.
std::string WithoutLineBreaks(std::string text) {
    std::erase(text, '\n');
    return text;
}

// A note with every group of layout 1.10 filled.
void FillFullNote(TvlxNFeCustomDataSet& document) {
    // Incluir opens a new note. Every Fill below writes into it, or into the part row opened most
    // recently.
    document.Incluir();
    testing::FillMinimalHeader(document);
    testing::FillOptionalPartyData(document);
    // dSaiEnt is filled here. In kFullNote it comes right after dEmi in ide.
    Fill(document, {{"dSaiEnt_B10", "2009-05-21"}});
    // The D fields come out as the avulsa group between emit and dest in kFullNote.
    Fill(document, {{"CNPJ_D02", "99999999000191"},
                    {"xOrgao_D03", "Secretaria"},
                    {"matr_D04", "123"},
                    {"xAgente_D05", "Agente"},
                    {"fone_D06", "1133334444"},
                    {"UF_D07", "SP"},
                    {"nDAR_D08", "456"},
                    {"dEmi_D09", "2009-05-19"},
                    {"vDAR_D10", "10.00"},
                    {"repEmi_D11", "Reparticao"},
                    {"dPag_D12", "2009-05-19"}});
    // F and G number their fields alike, so one list of names serves both. For 'F' it builds
    // CNPJ_F02 through UF_F09, and the two groups come out as retirada and entrega with identical
    // contents.
    for (const char letter : {'F', 'G'}) {
        const std::string p(1, letter);
        const std::string n2 = "CNPJ_" + p + "02", n3 = "xLgr_" + p + "03", n4 = "nro_" + p + "04",
                          n5 = "xCpl_" + p + "05", n6 = "xBairro_" + p + "06",
                          n7 = "cMun_" + p + "07", n8 = "xMun_" + p + "08", n9 = "UF_" + p + "09";
        Fill(document, {{n2, "11222333000181"},
                        {n3, "Rua C"},
                        {n4, "3"},
                        {n5, "Galpao"},
                        {n6, "Industrial"},
                        {n7, "3550308"},
                        {n8, "Sao Paulo"},
                        {n9, "SP"}});
    }
    // Each IncluirPart("NREF") opens a new reference row before its fields are filled. The first
    // row holds refNFe and the second the refNF fields, matching the two NFref groups in that
    // order.
    document.IncluirPart("NREF");
    Fill(document, {{"refNFe_B13", "35090599999999000191550010000012330000001235"}});
    document.IncluirPart("NREF");
    Fill(document, {{"cUF_B15", "35"},
                    {"AAMM_B16", "0904"},
                    {"CNPJ_B17", "99999999000191"},
                    {"mod_B18", "01"},
                    {"serie_B19", "1"},
                    {"nNF_B20", "77"}});

    // Item 1: import declaration with two additions, two medicines, IPI, II and extra text.
    document.IncluirItem();
    Fill(document, {{"nItem_H02", "1"},
                    {"cProd_I02", "P1"},
                    {"cEAN_I03", "7891234567895"},
                    {"xProd_I04", "Remédio & Cia"},
                    {"NCM_I05", "30049099"},
                    {"EXTIPI_I06", "01"},
                    {"genero_I07", "30"},
                    {"CFOP_I08", "5102"},
                    {"uCom_I09", "CX"},
                    {"qCom_I10", "2.0000"},
                    {"vUnCom_I10a", "10.0000"},
                    {"vProd_I11", "20.00"},
                    {"cEANTrib_I12", "7891234567895"},
                    {"uTrib_I13", "CX"},
                    {"qTrib_I14", "2.0000"},
                    {"vUnTrib_I14a", "10.0000"},
                    {"vFrete_I15", "1.00"},
                    {"vSeg_I16", "1.00"},
                    {"vDesc_I17", "1.00"}});
    // The first DI and its first addition take values without any IncluirPart call, and come out
    // as the first adi with FAB1. Only the second addition is opened explicitly below.
    Fill(document, {{"nDI_I19", "0912345678"},
                    {"dDI_I20", "2009-04-01"},
                    {"xLocDesemb_I21", "Santos"},
                    {"UFDesemb_I22", "SP"},
                    {"dDesemb_I23", "2009-04-02"},
                    {"cExportador_I24", "EXP1"},
                    {"nAdicao_I26", "1"},
                    {"nSeqAdic_I27", "1"},
                    {"cFabricante_I28", "FAB1"},
                    {"vDescDI_I29", "1.50"}});
    // Opens a second ADI row under the same DI. The next three fields land there, so the first
    // addition keeps FAB1 and gains no second copy.
    document.IncluirPart("ADI");
    Fill(document, {{"nAdicao_I26", "1"}, {"nSeqAdic_I27", "2"}, {"cFabricante_I28", "FAB2"}});
    // These values land in the first K row without any IncluirPart call, and come out as the first
    // med. IncluirPart("K") then opens the second.
    Fill(document, {{"nLote_K02", "LOTE1"},
                    {"qLote_K03", "10.000"},
                    {"dFab_K04", "2009-01-01"},
                    {"dVal_K05", "2011-01-01"},
                    {"vPMC_K06", "12.34"}});
    document.IncluirPart("K");
    Fill(document, {{"nLote_K02", "LOTE2"},
                    {"qLote_K03", "5.000"},
                    {"dFab_K04", "2009-02-01"},
                    {"dVal_K05", "2011-02-01"},
                    {"vPMC_K06", "12.34"}});
    // With CST_N12 "00" the output holds ICMS00. The O, P, Q and S values come out as IPITrib, II,
    // PISAliq and COFINSAliq, then infAdProd closes the det.
    Fill(document,
         {{"orig_N11", "1"},        {"CST_N12", "00"},       {"modBC_N13", "3"},
          {"vBC_N15", "20.00"},     {"pICMS_N16", "18.00"},  {"vICMS_N17", "3.60"},
          {"cEnq_O06", "999"},      {"CST_O09", "50"},       {"vBC_O10", "20.00"},
          {"pIPI_O13", "10.00"},    {"vIPI_O14", "2.00"},    {"vBC_P02", "20.00"},
          {"vDespAdu_P03", "1.00"}, {"vII_P04", "2.00"},     {"vIOF_P05", "0.50"},
          {"CST_Q06", "01"},        {"vBC_Q07", "20.00"},    {"pPIS_Q08", "1.65"},
          {"vPIS_Q09", "0.33"},     {"CST_S06", "01"},       {"vBC_S07", "20.00"},
          {"pCOFINS_S08", "7.60"},  {"vCOFINS_S11", "1.52"}, {"infAdProd_V01", "Lote conferido"}});
    // Closes item 1 before IncluirItem opens item 2, whose det is written with nItem="2".
    document.SalvarItem();

    // Item 2: fuel, IPI not taxed, PIS and COFINS "other operations", their substitutions, ISSQN.
    document.IncluirItem();
    // No EAN fields are filled here, yet cEAN and cEANTrib still come out as empty elements
    // because of their empty-tag flag.
    Fill(document, {{"nItem_H02", "2"},
                    {"cProd_I02", "P2"},
                    {"xProd_I04", "Gasolina"},
                    {"CFOP_I08", "5102"},
                    {"uCom_I09", "L"},
                    {"qCom_I10", "100.0000"},
                    {"vUnCom_I10a", "2.5000"},
                    {"vProd_I11", "250.00"},
                    {"uTrib_I13", "L"},
                    {"qTrib_I14", "100.0000"},
                    {"vUnTrib_I14a", "2.5000"}});
    // The L1 fields come out inside comb, split into CIDE, ICMSComb, ICMSInter and ICMSCons in the
    // order kFullNote shows.
    Fill(document, {{"cProdANP_L102", "210203001"},
                    {"CODIF_L103", "123"},
                    {"qTemp_L104", "1.0000"},
                    {"qBCProd_L106", "100.0000"},
                    {"vAliqProd_L107", "0.1000"},
                    {"vCIDE_L108", "10.00"},
                    {"vBCICMS_L110", "250.00"},
                    {"vICMS_L111", "45.00"},
                    {"vBCICMSST_L112", "0.00"},
                    {"vICMSST_L113", "0.00"},
                    {"vBCICMSSTDest_L115", "250.00"},
                    {"vICMSSTDest_L116", "45.00"},
                    {"vBCICMSSTCons_L118", "250.00"},
                    {"vICMSSTCons_L119", "45.00"},
                    {"UFcons_L120", "RJ"}});
    // CST "60" gives ICMS60, and CST_O09 "52" gives IPINT. The R and T fields come out as PISST
    // and COFINSST, and U as ISSQN.
    Fill(document, {{"orig_N11", "0"},           {"CST_N12", "60"},
                    {"vBCST_N21", "250.00"},     {"vICMSST_N23", "45.00"},
                    {"clEnq_O02", "ABC"},        {"CNPJProd_O03", "99999999000191"},
                    {"cSelo_O04", "SELO"},       {"qSelo_O05", "5"},
                    {"cEnq_O06", "999"},         {"CST_O09", "52"},
                    {"CST_Q06", "50"},           {"vBC_Q07", "250.00"},
                    {"pPIS_Q08", "1.65"},        {"vPIS_Q09", "4.13"},
                    {"vBC_R02", "10.00"},        {"pPIS_R03", "1.65"},
                    {"vPIS_R06", "0.17"},        {"CST_S06", "50"},
                    {"qBCProd_S09", "100.0000"}, {"vAliqProd_S10", "0.1000"},
                    {"vCOFINS_S11", "10.00"},    {"qBCProd_T04", "100.0000"},
                    {"vAliqProd_T05", "0.1000"}, {"vCOFINS_T06", "10.00"},
                    {"vBC_U02", "10.00"},        {"vAliq_U03", "5.00"},
                    {"vISSQN_U04", "0.50"},      {"cMunFG_U05", "3550308"},
                    {"cListServ_U06", "101"}});
    document.SalvarItem();

    // These fill ISSQNtot and retTrib. The ICMSTot values in kFullNote are not set anywhere in
    // this function.
    Fill(document, {{"vServ_W18", "10.00"},
                    {"vBC_W19", "10.00"},
                    {"vISS_W20", "0.50"},
                    {"vPIS_W21", "0.17"},
                    {"vCOFINS_W22", "0.76"},
                    {"vRetPIS_W24", "0.10"},
                    {"vRetCOFINS_W25", "0.20"},
                    {"vRetCSLL_W26", "0.30"},
                    {"vBCIRRF_W27", "10.00"},
                    {"vIRRF_W28", "0.15"},
                    {"vBCRetPrev_W29", "10.00"},
                    {"vRetPrev_W30", "1.10"}});
    // The first reboque, vol and lacre in kFullNote are not filled in this function. The
    // IncluirPart calls below add the rows that follow them.
    testing::FillTransport(document);
    // Adds the second trailer, with its own RNTC, after the first.
    document.IncluirPart("REBOQUE");
    Fill(document, {{"placa_X23", "GHI9012"}, {"UF_X24", "MG"}, {"RNTC_X25", "RNTC2"}});
    // LACRE's master is VOL, so this seal joins the volume open at this point, the first one. That
    // gives the first vol its seals L1 and L2.
    document.IncluirPart("LACRE");
    Fill(document, {{"nLacre_X34", "L2"}});
    // Opens the second volume. The LACRE row opened next attaches to it, which is why the order of
    // these calls decides where L3 lands.
    document.IncluirPart("VOL");
    Fill(document, {{"qVol_X27", "2"}, {"esp_X28", "Tambor"}});
    document.IncluirPart("LACRE");
    Fill(document, {{"nLacre_X34", "L3"}});
    // The Y fields fill the single fat group.
    Fill(document, {{"nFat_Y03", "F1"},
                    {"vOrig_Y04", "270.00"},
                    {"vDesc_Y05", "1.00"},
                    {"vLiq_Y06", "269.00"}});
    // Each duplicate sits between IncluirCobranca and SalvarCobranca. Each pass writes one dup, in
    // loop order.
    for (const auto& [number, due] : {std::pair{"1", "2009-06-20"}, std::pair{"2", "2009-07-20"}}) {
        document.IncluirCobranca();
        Fill(document, {{"nDup_Y08", number}, {"dVenc_Y09", due}, {"vDup_Y10", "134.50"}});
        document.SalvarCobranca();
    }
    // The first obsCont takes its values without any IncluirPart call. nProc and indProc come out
    // as procRef inside infAdic.
    Fill(document, {{"infAdFisco_Z02", "Fisco"},
                    {"infCpl_Z03", "Complemento"},
                    {"xCampo_Z05", "Pedido"},
                    {"xTexto_Z06", "123"},
                    {"UFEmbarq_ZA02", "SP"},
                    {"xLocEmbarq_ZA03", "Santos"},
                    {"xNEmp_ZB02", "EMP1"},
                    {"xPed_ZB03", "PED1"},
                    {"xCont_ZB04", "CONT1"},
                    {"nProc_Z11", "PROC1"},
                    {"indProc_Z12", "0"}});
    // Opens the second obsCont row, so Vendedor follows Pedido in the output.
    document.IncluirPart("OBSCONT");
    Fill(document, {{"xCampo_Z05", "Vendedor"}, {"xTexto_Z06", "Joao"}});
    // OBSFISCO gets its only row from this call, while OBSCONT took its first values without one.
    // kFullNote shows two obsCont groups and one obsFisco.
    document.IncluirPart("OBSFISCO");
    Fill(document, {{"xCampo_Z08", "Regime"}, {"xTexto_Z09", "Especial"}});
}

TEST(NFeDictionaryTest, AFullyFilledNoteIsValidAgainstThePublishedSchema) {
    // The pl005f document class is used with the loaded dictionary, so the written note follows
    // layout 1.10.
    auto document = LoadedDocument<TvlxDS_pl005f>();
    FillFullNote(*document);
    // Salvar writes the filled note into the batch. at(0) takes the first note, and throws if none
    // was written.
    document->Salvar();
    const std::string& infNFe = document->GetLoteNFe().at(0);
    // Every group of the layout, the escaped "&" and the plain letters of "Remédio".
    EXPECT_EQ(infNFe, WithoutLineBreaks(kFullNote));

    // The 1.10 schema is read from the vm30 folder of the shipped schemas.
    const std::string schemas = testing::ShippedSchemasFolder();
    // The infNFe is wrapped in an NFe element in the portal namespace and signed before
    // validation. ValidateXmlWithSchema returns an empty string when the document is valid.
    const std::string nfe =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + infNFe + "</NFe>";
    const std::string signedNFe = testing::SignNFeXml(nfe);
    EXPECT_EQ(ValidateXmlWithSchema(signedNFe, "http://www.portalfiscal.inf.br/nfe",
                                    schemas + "vm30/nfe_v1.10.xsd"),
              "");
}

// The schema's verdict on a written infNFe, wrapped in NFe and signed; "" when valid.
std::string ValidatedAgainstPL006j(const std::string& infNFe) {
    // Uses the same wrap-and-sign steps as the 1.10 test, but checks against the 2.00 schema in
    // the vm40 folder.
    const std::string nfe =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + infNFe + "</NFe>";
    return ValidateXmlWithSchema(testing::SignNFeXml(nfe), "http://www.portalfiscal.inf.br/nfe",
                                 testing::ShippedSchemasFolder() + "vm40/nfe_v2.00.xsd");
}

TEST(NFeDictionaryTest, FullyFilled200NotesAreValidAgainstThePublishedSchema) {
    // A local pl006j document, given the 2.00 dictionary directly instead of through
    // LoadedDocument.
    TvlxDS_pl006j document;
    document.SetXMLDicionario(testing::ShippedDictionary200());
    // The fixture fills a full 2.00 note, using the given date string, and Salvar writes it as the
    // first note of the batch.
    testing::FillFullNote200(document, "2010-05-20");
    document.Salvar();
    // Avulsa, contingency and a CPF issuer, which a note free of rule breaks cannot hold.
    document.Incluir();
    // A second note starts from the minimal 2.00 header.
    testing::FillMinimalHeader200(document);
    // tpEmis "3" is filled together with dhCont and xJust. The D group is filled without fone,
    // nDAR, dEmi, vDAR or dPag.
    Fill(document, {{"tpEmis_B22", "3"},
                    {"dhCont_B28", "2010-05-20T08:00:00"},
                    {"xJust_B29", "Falha na comunicacao com a SEFAZ"},
                    {"CNPJ_D02", "99999999000191"},
                    {"xOrgao_D03", "Secretaria"},
                    {"matr_D04", "123"},
                    {"xAgente_D05", "Agente"},
                    {"UF_D07", "SP"},
                    {"repEmi_D11", "Reparticao"}});
    // Adds one minimal item, numbered "1", so the second note has a det before Salvar writes it.
    testing::AddMinimalItem200(document, "1");
    document.Salvar();

    // Some probes check order as well as presence. "</II><PIS>" needs PIS right after II,
    // "</IPI><II>" needs II right after IPI, "<imposto><ISSQN>" needs an item whose imposto opens
    // with ISSQN, and "<UFCons>RJ</UFCons><CIDE>" needs CIDE after UFCons.
    const std::string& full = document.GetLoteNFe().at(0);
    for (const char* group :
         {"<refNFe>", "<refNF>", "<refNFP>", "<refCTe>", "<refECF>", "<hSaiEnt>", "<CRT>",
          "<email>", "<xPed>", "<ICMS00>", "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>",
          "</II><PIS>", "</IPI><II>", "<imposto><ISSQN>", "<UFCons>RJ</UFCons><CIDE>",
          "<forDia dia=\"2\"><qtde>15.25</qtde></forDia>", "<deduc><xDed>Taxa</xDed>"})
        EXPECT_NE(full.find(group), std::string::npos) << group;
    // Only the second note, the contingency one, is checked for dhCont.
    EXPECT_NE(document.GetLoteNFe().at(1).find("<dhCont>"), std::string::npos);

    // Every note in the batch must pass the 2.00 schema. A failure prints the note that failed.
    for (const std::string& note : document.GetLoteNFe())
        EXPECT_EQ(ValidatedAgainstPL006j(note), "") << note;
}

}  // namespace
}  // namespace trevolan
