// The item groups of the document object: det with its product, import, vehicle, medicine,
// weapon and fuel data and its taxes.
#include <algorithm>
#include <string_view>

#include "nfemodel/document/nfe_custom_data_set.h"

namespace trevolan {

namespace {

// Exact comparison with each listed code, so " 00" or "0" match nothing and an empty code matches
// none of the lists used here.
bool OneOf(std::string_view code, std::initializer_list<std::string_view> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Codes of the "other operations" PIS/COFINS group; the extended table has them all.
bool IsOtherOperation(std::string_view code, bool extendedTable) {
    // Without the extended table only "99" selects the other-operations group; "49", for instance,
    // then matches no group and the PIS or COFINS element is written empty.
    if (!extendedTable) return code == "99";
    return OneOf(code, {"49", "50", "51", "52", "53", "54", "55", "56", "60", "61", "62", "63",
                        "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"});
}

}  // namespace

// The det element here puts ISSQN after COFINSST.
std::string TvlxNFeCustomDataSet::GerarDet() { return GerarItens(PosicaoISSQN::AposCOFINSST); }

// Each pass over the H part writes one det element. Its tax groups follow a fixed order: ICMS,
// IPI, II, PIS, PISST, COFINS, COFINSST. ISSQN is placed after II or after COFINSST according to
// aPosicaoISSQN. The V part closes the item after imposto.
std::string TvlxNFeCustomDataSet::GerarItens(PosicaoISSQN aPosicaoISSQN) {
    TXmlDataSet& items = Parte('H');
    TXmlDataSet& importTax = Parte('P');
    TXmlDataSet& pisSt = Parte('R');
    TXmlDataSet& cofinsSt = Parte('T');
    TXmlDataSet& serviceTax = Parte('U');
    // The element names of these parts are set on each call, before any record is written, so
    // every item renders them under the same tags.
    importTax.SetTagXML("II");
    pisSt.SetTagXML("PISST");
    cofinsSt.SetTagXML("COFINSST");
    serviceTax.SetTagXML("ISSQN");
    std::string text;
    for (items.First(); !items.Eof(); items.Next()) {
        // The det start tag is expanded from a template that reads nItem_H02 of the current item
        // record.
        text += ExpandirTemplate("<det @h(nItem_H02)>");
        text += GerarProd();
        text += "<imposto>";
        text += GerarICMS();
        text += GerarIPI();
        text += GerarXmlRegistro(importTax);
        if (aPosicaoISSQN == PosicaoISSQN::AposII) text += GerarXmlRegistro(serviceTax);
        text += GerarPIS();
        text += GerarXmlRegistro(pisSt);
        text += GerarCOFINS();
        text += GerarXmlRegistro(cofinsSt);
        if (aPosicaoISSQN == PosicaoISSQN::AposCOFINSST) text += GerarXmlRegistro(serviceTax);
        text += "</imposto>";
        text += GerarXmlRegistro(Parte('V'));
        text += "</det>";
    }
    return text;
}

// Each DI record whose own text is empty is skipped together with its additions. Otherwise every
// record the ADI part yields from First to Eof is appended, each wrapped in adi. For example, two
// declarations and three additions give two DI elements with three adi each.
std::string TvlxNFeCustomDataSet::GerarDI() {
    TXmlDataSet& declarations = FindDataSet("DI");
    TXmlDataSet& additions = FindDataSet("ADI");
    std::string text;
    for (declarations.First(); !declarations.Eof(); declarations.Next()) {
        std::string declaration = GerarXmlRegistro(declarations);
        if (declaration.empty()) continue;
        for (additions.First(); !additions.Eof(); additions.Next())
            declaration += Envolver("adi", GerarXmlRegistro(additions));
        text += "<DI>" + declaration + "</DI>";
    }
    return text;
}

std::string TvlxNFeCustomDataSet::GerarProd() {
    std::string text = GerarXmlRegistro(Parte('I'));
    text += GerarDI();
    text += GerarProdutosEspecificos();
    text += GerarComb();
    return "<prod>" + text + "</prod>";
}

// Only the current record of the vehicle part is written, while every record of the medicine and
// weapon parts is written in turn; the tags are set before writing so each record renders as
// veicProd, med or arma.
std::string TvlxNFeCustomDataSet::GerarProdutosEspecificos() {
    TXmlDataSet& vehicle = Parte('J');
    vehicle.SetTagXML("veicProd");
    std::string text = GerarXmlRegistro(vehicle);
    TXmlDataSet& medicines = Parte('K');
    medicines.SetTagXML("med");
    for (medicines.First(); !medicines.Eof(); medicines.Next()) text += GerarXmlRegistro(medicines);
    TXmlDataSet& weapons = Parte('L');
    weapons.SetTagXML("arma");
    for (weapons.First(); !weapons.Eof(); weapons.Next()) text += GerarXmlRegistro(weapons);
    return text;
}

std::string TvlxNFeCustomDataSet::GerarComb() {
    TXmlDataSet& fuel = FindDataSet("L1");
    // The fuel fields are read from the L1 part by name, in this order, followed by the CIDE,
    // ICMS, ICMSInter and ICMSCons groups.
    std::string text = GerarXmlCampos(fuel, {"cProdANP_L102", "CODIF_L103", "qTemp_L104"});
    text +=
        Envolver("CIDE", GerarXmlCampos(fuel, {"qBCProd_L106", "vAliqProd_L107", "vCIDE_L108"}));
    text += GerarICMSComb(fuel);
    text += Envolver("ICMSInter", GerarXmlCampos(fuel, {"vBCICMSSTDest_L115", "vICMSSTDest_L116"}));
    text +=
        Envolver("ICMSCons",
                 GerarXmlCampos(fuel, {"vBCICMSSTCons_L118", "vICMSSTCons_L119", "UFcons_L120"}));
    return Envolver("comb", text);
}

std::string TvlxNFeCustomDataSet::GerarICMSComb(TXmlDataSet& aComb) {
    return Envolver("ICMS", GerarXmlCampos(aComb, {"vBCICMS_L110", "vICMS_L111", "vBCICMSST_L112",
                                                   "vICMSST_L113"}));
}

// The CST picks the group element: the codes of the first list map to "ICMS" plus the code, e.g.
// "10" to ICMS10, and "40", "41" and "50" all share ICMS40.
std::string TvlxNFeCustomDataSet::GerarICMS() {
    TXmlDataSet& icms = Parte('N');
    const std::string code = icms.FieldValue("CST_N12");
    std::string group;
    if (OneOf(code, {"00", "10", "20", "30", "51", "60", "70", "90"}))
        group = "ICMS" + code;
    else if (OneOf(code, {"40", "41", "50"}))
        group = "ICMS40";
    // An unknown code writes the record bare inside ICMS rather than inside whatever group the
    // previous item left on the part.
    icms.SetTagXML(group);
    return "<ICMS>" + GerarXmlRegistro(icms) + "</ICMS>";
}

std::string TvlxNFeCustomDataSet::GerarIPI() {
    return GerarGrupoIPI(
        "<IPITrib>@o(CST_O09)@o(vBC_O10)@o(qUnid_O11)@o(vUnid_O12)@o(pIPI_O13)@o(vIPI_O14)"
        "</IPITrib>");
}

// Codes "00", "49", "50" and "99" write the header fields plus the taxed template passed in. Codes
// "01" to "05" and "51" to "55" write the header fields plus IPINT with the CST. Any other code,
// empty included, returns an empty string, so the item has no IPI element at all.
std::string TvlxNFeCustomDataSet::GerarGrupoIPI(std::string_view aTributado) {
    const std::string code = Parte('O').FieldValue("CST_O09");
    const std::string_view head =
        "<IPI>@o(clEnq_O02)@o(CNPJProd_O03)@o(cSelo_O04)@o(qSelo_O05)@o(cEnq_O06)";
    if (OneOf(code, {"00", "49", "50", "99"}))
        return ExpandirTemplate(std::string(head) + std::string(aTributado) + "</IPI>");
    if (OneOf(code, {"01", "02", "03", "04", "05", "51", "52", "53", "54", "55"}))
        return ExpandirTemplate(std::string(head) + "<IPINT>@o(CST_O09)</IPINT></IPI>");
    return {};
}

std::string TvlxNFeCustomDataSet::GerarGrupoPIS(bool aTabelaEstendida) {
    // The static table bundles the part letter, the CST field, the element name and the four group
    // templates that GerarContribuicao chooses among.
    static constexpr ContributionTemplates kPis = {
        'Q',
        "CST_Q06",
        "PIS",
        "<PISAliq>@q(CST_Q06)@q(VBC_Q07)@q(PPIS_Q08)@q(VPIS_Q09)</PISAliq>",
        "<PISQtde>@q(CST_Q06)@q(QBCPROD_Q10)@q(VALIQPROD_Q11)@q(VPIS_Q09)</PISQtde>",
        "<PISNT>@q(CST_Q06)</PISNT>",
        "<PISOutr>@q(CST_Q06)@q(VBC_Q07)@q(PPIS_Q08)@q(QBCPROD_Q10)@q(VALIQPROD_Q11)@q(VPIS_Q09)"
        "</PISOutr>"};
    return GerarContribuicao(kPis, aTabelaEstendida);
}

std::string TvlxNFeCustomDataSet::GerarGrupoCOFINS(bool aTabelaEstendida) {
    static constexpr ContributionTemplates kCofins = {
        'S',
        "CST_S06",
        "COFINS",
        "<COFINSAliq>@s(CST_S06)@s(VBC_S07)@s(PCOFINS_S08)@s(VCOFINS_S11)</COFINSAliq>",
        "<COFINSQtde>@s(CST_S06)@s(QBCPROD_S09)@s(VALIQPROD_S10)@s(VCOFINS_S11)</COFINSQtde>",
        "<COFINSNT>@s(CST_S06)</COFINSNT>",
        "<COFINSOutr>@s(CST_S06)@s(VBC_S07)@s(PCOFINS_S08)@s(QBCPROD_S09)@s(VALIQPROD_S10)"
        "@s(VCOFINS_S11)</COFINSOutr>"};
    return GerarContribuicao(kCofins, aTabelaEstendida);
}

// PIS and COFINS share their code table; the group is written, empty or not, for every code.
std::string TvlxNFeCustomDataSet::GerarContribuicao(const ContributionTemplates& aGrupo,
                                                    bool aTabelaEstendida) {
    // Traced: "01" or "02" take the rate template, "03" the quantity template, and "04" or "06" to
    // "09" the not-taxed template. "05" matches no branch and yields "<PIS></PIS>" for PIS.
    const std::string code = Parte(aGrupo.part).FieldValue(aGrupo.codeField);
    std::string text;
    if (OneOf(code, {"01", "02"}))
        text = ExpandirTemplate(aGrupo.rate);
    else if (code == "03")
        text = ExpandirTemplate(aGrupo.quantity);
    else if (OneOf(code, {"04", "06", "07", "08", "09"}))
        text = ExpandirTemplate(aGrupo.notTaxed);
    else if (IsOtherOperation(code, aTabelaEstendida))
        text = ExpandirTemplate(aGrupo.other);
    return "<" + std::string(aGrupo.element) + ">" + text + "</" + std::string(aGrupo.element) +
           ">";
}

// PIS is written with the table that has only "99" in the other-operations group; COFINS below
// uses the same table.
std::string TvlxNFeCustomDataSet::GerarPIS() { return GerarGrupoPIS(false); }

std::string TvlxNFeCustomDataSet::GerarCOFINS() { return GerarGrupoCOFINS(false); }

}  // namespace trevolan
