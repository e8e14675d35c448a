/*
 * Writes a note in the pl_006e layout by overriding the base document's group writers where this
 * layout differs, while the base GerarXmlNFe keeps the order of the groups. ICMS is chosen from
 * constant template tables keyed by CST or CSOSN and searched by TemplateOf, with the base
 * TemplateICMS as the fallback for the CSTs these tables leave out. LocalizarPartes must run at
 * load, so that the sugar-cane parts exist and CANA belongs to the header that Incluir and Salvar
 * walk. The key carries the emission type, and cNF is padded to eight digits.
 */
#include "nfemodel/document/ds_pl006e.h"

#include <string_view>
#include <utility>

#include "foundation/nfe/access_key.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan {

namespace {

using CodeTemplate = std::pair<std::string_view, std::string_view>;

// One template shared by CST 40, 41 and 50, so the three write the same ICMS40 element, with vICMS
// and motDesICMS after the CST.
constexpr std::string_view kIcms40 =
    "<ICMS40>@n(orig_N11)@n(CST_N12)@n(vICMS_N17)@n(motDesICMS_N28)</ICMS40>";

// The CST rows in which layout 2.00 differs from the templates of pl_005c.
constexpr CodeTemplate kCstTemplates[] = {
    {"40", kIcms40},
    {"41", kIcms40},
    {"50", kIcms40},
    {"60", "<ICMS60>@n(orig_N11)@n(CST_N12)@n(vBCSTRet_N26)@n(vICMSSTRet_N27)</ICMS60>"},
};

// CST 41 with ICMS retained earlier by substitution (repasse).
constexpr std::string_view kIcmsSt =
    "<ICMSST>@n(orig_N11)@n(CST_N12)@n(vBCSTRet_N26)@n(vICMSSTRet_N27)@n(vBCSTDest_N31)"
    "@n(vICMSSTDest_N32)</ICMSST>";

// Used only for CST 10 or 90 when UFST_N24 holds a value; it then replaces whatever the CST row
// wrote.
constexpr std::string_view kIcmsPart =
    "<ICMSPart>@n(orig_N11)@n(CST_N12)@n(modBC_N13)@n(vBC_N15)@n(pRedBC_N14)@n(pICMS_N16)"
    "@n(vICMS_N17)@n(modBCST_N18)@n(pMVAST_N19)@n(pRedBCST_N20)@n(vBCST_N21)@n(pICMSST_N22)"
    "@n(vICMSST_N23)@n(pBCOp_N25)@n(UFST_N24)</ICMSPart>";

// Shared by CSOSN 102, 103, 300 and 400, which carry only origin and code.
constexpr std::string_view kIcmsSn102 = "<ICMSSN102>@n(orig_N11)@n(CSOSN_N12a)</ICMSSN102>";
// Shared by CSOSN 202 and 203: the substitution fields without the credit fields of 201.
constexpr std::string_view kIcmsSn202 =
    "<ICMSSN202>@n(orig_N11)@n(CSOSN_N12a)@n(modBCST_N18)@n(pMVAST_N19)@n(pRedBCST_N20)"
    "@n(vBCST_N21)@n(pICMSST_N22)@n(vICMSST_N23)</ICMSSN202>";

// Checked after every CST rule in GerarICMS, so a CSOSN found here decides the element whatever
// the CST says.
constexpr CodeTemplate kCsosnTemplates[] = {
    {"101", "<ICMSSN101>@n(orig_N11)@n(CSOSN_N12a)@n(pCredSN_N29)@n(vCredICMSSN_N30)</ICMSSN101>"},
    {"102", kIcmsSn102},
    {"103", kIcmsSn102},
    {"300", kIcmsSn102},
    {"400", kIcmsSn102},
    {"201",
     "<ICMSSN201>@n(orig_N11)@n(CSOSN_N12a)@n(modBCST_N18)@n(pMVAST_N19)@n(pRedBCST_N20)"
     "@n(vBCST_N21)@n(pICMSST_N22)@n(vICMSST_N23)@n(pCredSN_N29)@n(vCredICMSSN_N30)"
     "</ICMSSN201>"},
    {"202", kIcmsSn202},
    {"203", kIcmsSn202},
    {"500", "<ICMSSN500>@n(orig_N11)@n(CSOSN_N12a)@n(vBCSTRet_N26)@n(vICMSSTRet_N27)</ICMSSN500>"},
    {"900",
     "<ICMSSN900>@n(orig_N11)@n(CSOSN_N12a)@n(modBC_N13)@n(vBC_N15)@n(pRedBC_N14)@n(pICMS_N16)"
     "@n(vICMS_N17)@n(modBCST_N18)@n(pMVAST_N19)@n(pRedBCST_N20)@n(vBCST_N21)@n(pICMSST_N22)"
     "@n(vICMSST_N23)@n(pCredSN_N29)@n(vCredICMSSN_N30)</ICMSSN900>"},
};

// Linear search by exact code. It returns a pointer into the static table, valid for the whole
// program, or nullptr when the code is absent. For example, an empty CSOSN yields nullptr and
// leaves the CST result in place.
const std::string_view* TemplateOf(std::string_view code, const auto& table) {
    for (const auto& [candidate, icmsTemplate] : table)
        if (candidate == code) return &icmsTemplate;
    return nullptr;
}

}  // namespace

void TvlxDS_pl006e::LocalizarPartes() {
    TvlxDS_pl005d::LocalizarPartes();
    // Appended after every part the base lists, MANAGER being the last of them, so Incluir gives
    // CANA a record and Salvar posts it with the rest of the header.
    PartsNFeMutable().push_back(&FindDataSet("CANA"));
    // The results are dropped: these lookups are made only so that a dictionary without FORDIA or
    // DEDUC fails the load, before GerarCana needs them. Neither part joins the header, so Incluir
    // appends no record to them.
    FindDataSet("FORDIA");
    FindDataSet("DEDUC");
}

std::string TvlxDS_pl006e::GerarInfNFe() {
    PrepararChave();
    // Unlike the base key, this one includes tpEmis_B22 between nNF and cNF.
    const std::string key = GeraChaveNFe40(Campo("dEmi_B09").Value(), Campo("cUF_B02").Value(),
                                           Campo("CNPJ_C02").Value(), Campo("mod_B06").Value(),
                                           Campo("serie_B07").Value(), Campo("nNF_B08").Value(),
                                           Campo("tpEmis_B22").Value(), Campo("cNF_B03").Value());
    // cNF_B03 is padded to 8 digits here, where the base pads it to 9. For example, "123" is
    // stored as "00000123".
    return GravarChave(key, 8);
}

std::string TvlxDS_pl006e::GerarIde() {
    TXmlDataSet& b = Parte('B');
    if (b.IsEmpty())
        throw EvlxNFeDataSetException(
            "Parte B - Identificaçãcão da Nota Fiscal eletrônica não foi preenchida.");
    // hSaiEnt_B10a follows dSaiEnt_B10, and the references come between cMunFG and tpImp, as in
    // the base.
    std::string text = GerarXmlCampos(
        b, {"cUF_B02", "cNF_B03", "natOp_B04", "indPag_B05", "mod_B06", "serie_B07", "nNF_B08",
            "dEmi_B09", "dSaiEnt_B10", "hSaiEnt_B10a", "tpNF_B11", "cMunFG_B12"});
    text += GerarNFRef();
    // dhCont_B28 and xJust_B29 close ide after verProc.
    text += GerarXmlCampos(b, {"tpImp_B21", "tpEmis_B22", "cDV_B23", "tpAmb_B24", "finNFe_B25",
                               "procEmi_B26", "verProc_B27", "dhCont_B28", "xJust_B29"});
    return "<ide>" + text + "</ide>";
}

// Each record tries the kinds in this order, and the first that yields text is kept. Envolver
// gives empty text for a group whose fields write nothing, which is how the chain moves on to the
// next kind.
std::string TvlxDS_pl006e::GerarNFRef() {
    TXmlDataSet& nref = FindDataSet("NREF");
    std::string text;
    for (nref.First(); !nref.Eof(); nref.Next()) {
        std::string reference;
        // refNFe is written only when it has a value, so an empty key does not block the other
        // kinds.
        if (!nref.FieldValue("refNFe_B13").empty())
            reference = GerarXmlCampoPorNome(nref, "refNFe_B13");
        if (reference.empty())
            reference =
                Envolver("refNF", GerarXmlCampos(nref, {"cUF_B15", "AAMM_B16", "CNPJ_B17",
                                                        "mod_B18", "serie_B19", "nNF_B20"}));
        if (reference.empty())
            reference = Envolver(
                "refNFP", GerarXmlCampos(nref, {"cUF_B20b", "AAMM_B20c", "CNPJ_B20d", "CPF_B20e",
                                                "IE_B20f", "mod_B20g", "serie_B20h", "nNF_B20ha"}));
        if (reference.empty()) reference = GerarXmlCampoPorNome(nref, "refCTe_B20i");
        if (reference.empty())
            reference =
                Envolver("refECF", GerarXmlCampos(nref, {"mod_B20k", "nECF_B20l", "nCOO_B20m"}));
        // Envolver drops a record that matched no kind, so no empty NFref is written.
        text += Envolver("NFref", reference);
    }
    return text;
}

std::string TvlxDS_pl006e::GerarEmit() {
    TXmlDataSet& c = Parte('C');
    // CPF_C02a follows CNPJ, and the tax regime CRT_C21 closes emit after CNAE.
    std::string text = GerarXmlCampos(c, {"CNPJ_C02", "CPF_C02a", "xNome_C03", "xFant_C04"});
    text += "<enderEmit>";
    text +=
        GerarXmlCampos(c, {"xLgr_C06", "nro_C07", "xCpl_C08", "xBairro_C09", "cMun_C10", "xMun_C11",
                           "UF_C12", "CEP_C13", "cPais_C14", "xPais_C15", "fone_C16"});
    text += "</enderEmit>";
    text += GerarXmlCampos(c, {"IE_C17", "IEST_C18", "IM_C19", "CNAE_C20", "CRT_C21"});
    return "<emit>" + text + "</emit>";
}

std::string TvlxDS_pl006e::GerarDest() {
    TXmlDataSet& e = Parte('E');
    // The shared CNPJ/CPF rule also applies here; email_E19 follows ISUF.
    std::string text = GerarIdentificacaoDest(e);
    text += "<enderDest>";
    text +=
        GerarXmlCampos(e, {"xLgr_E06", "nro_E07", "xCpl_E08", "xBairro_E09", "cMun_E10", "xMun_E11",
                           "UF_E12", "CEP_E13", "cPais_E14", "xPais_E15", "fone_E16"});
    text += "</enderDest>";
    text += GerarXmlCampos(e, {"IE_E17", "ISUF_E18", "email_E19"});
    return "<dest>" + text + "</dest>";
}

std::string TvlxDS_pl006e::GerarDet() { return GerarItens(PosicaoISSQN::AposII); }

std::string TvlxDS_pl006e::GerarProd() {
    TXmlDataSet& product = Parte('I');
    std::string text = GerarXmlCampos(
        product,
        {"cProd_I02", "cEAN_I03", "xProd_I04", "NCM_I05", "EXTIPI_I06", "CFOP_I08", "uCom_I09",
         "qCom_I10", "vUnCom_I10a", "vProd_I11", "cEANTrib_I12", "uTrib_I13", "qTrib_I14",
         "vUnTrib_I14a", "vFrete_I15", "vSeg_I16", "vDesc_I17", "vOutro_I17a", "indTot_I17b"});
    // Import declarations, then the order fields, then vehicle, medicine and weapon groups, then
    // fuel, all inside prod.
    text += GerarDI();
    text += GerarXmlCampos(product, {"xPed_I30", "nItemPed_I31"});
    text += GerarProdutosEspecificos();
    text += GerarComb();
    return "<prod>" + text + "</prod>";
}

std::string TvlxDS_pl006e::GerarComb() {
    // GerarICMSComb is never called here, so no fuel ICMS groups are written. comb disappears
    // entirely when none of its fields write.
    TXmlDataSet& fuel = FindDataSet("L1");
    std::string text =
        GerarXmlCampos(fuel, {"cProdANP_L102", "CODIF_L103", "qTemp_L104", "UFCons_L120"});
    text +=
        Envolver("CIDE", GerarXmlCampos(fuel, {"qBCProd_L106", "vAliqProd_L107", "vCIDE_L108"}));
    return Envolver("comb", text);
}

// Example: CST "41" with vBCSTRet_N26 set writes ICMSST; CST "10" with UFST_N24 set writes
// ICMSPart; any listed CSOSN, such as "102", then replaces either of them. When nothing matches,
// the text stays empty and Envolver writes no ICMS element.
std::string TvlxDS_pl006e::GerarICMS() {
    const TXmlDataSet& icms = Parte('N');
    const std::string cst = icms.FieldValue("CST_N12");
    std::string text;
    // Any one of the three fields makes CST 41 a repasse.
    if (cst == "41" &&
        (!icms.FieldValue("vBCSTRet_N26").empty() || !icms.FieldValue("vICMSSTRet_N27").empty() ||
         !icms.FieldValue("vBCSTDest_N31").empty()))
        text = ExpandirTemplate(kIcmsSt);
    else if (const std::string_view* row = TemplateOf(cst, kCstTemplates))
        text = ExpandirTemplate(*row);
    else if (const std::string_view* row = TemplateICMS(cst))
        text = ExpandirTemplate(*row);
    // Runs after the CST choice and overrides it.
    if ((cst == "10" || cst == "90") && !icms.FieldValue("UFST_N24").empty())
        text = ExpandirTemplate(kIcmsPart);
    // Evaluated last on purpose: a CSOSN row wins over every CST rule.
    if (const std::string_view* row = TemplateOf(icms.FieldValue("CSOSN_N12a"), kCsosnTemplates))
        text = ExpandirTemplate(*row);
    return Envolver("ICMS", text);
}

std::string TvlxDS_pl006e::GerarIPI() {
    return GerarGrupoIPI(
        "<IPITrib>@o(CST_O09)@o(vBC_O10)@o(pIPI_O13)@o(qUnid_O11)@o(vUnid_O12)@o(vIPI_O14)"
        "</IPITrib>");
}

std::string TvlxDS_pl006e::GerarTransp() {
    std::string text = GerarTranspVeiculos();
    // Rail wagon and ferry come between the trailers that GerarTranspVeiculos writes and the
    // volumes.
    text += ExpandirTemplate("@x(vagao_X25a)");
    text += ExpandirTemplate("@x(balsa_X25b)");
    text += GerarVolumes();
    // The start tag was written by GerarTranspVeiculos.
    return text + "</transp>";
}

std::string TvlxDS_pl006e::GerarInfAdic() {
    std::string text = TvlxDS_pl005d::GerarInfAdic();
    // The base result already ends with exporta and compra, so cana follows them and is the last
    // group of the note.
    return text + GerarCana();
}

std::string TvlxDS_pl006e::GerarCana() {
    TXmlDataSet& cane = FindDataSet("CANA");
    std::string text = GerarXmlCampos(cane, {"safra_ZC02", "ref_ZC03"});
    TXmlDataSet& days = FindDataSet("FORDIA");
    // Set on every call, just before the records are written.
    days.SetTagXML("forDia");
    for (days.First(); !days.Eof(); days.Next()) {
        const std::string quantity = GerarXmlCampoPorNome(days, "qtde_ZC06");
        // Days without a quantity are skipped, along with their dia attribute.
        if (quantity.empty()) continue;
        // The day is written inside the start tag, in the same way that Id_A03 is placed in the
        // infNFe start tag.
        text += "<forDia " + GerarXmlCampoPorNome(days, "dia_ZC05") + ">" + quantity + "</forDia>";
    }
    text += GerarXmlCampos(cane, {"qTotMes_ZC07", "qTotAnt_ZC08", "qTotGer_ZC09"});
    TXmlDataSet& deductions = FindDataSet("DEDUC");
    deductions.SetTagXML("deduc");
    for (deductions.First(); !deductions.Eof(); deductions.Next())
        text += GerarXmlRegistro(deductions);
    text += GerarXmlCampos(cane, {"vFor_ZC13", "vTotDed_ZC14", "vLiqFor_ZC15"});
    // cana is omitted when none of its fields or records write anything.
    return Envolver("cana", text);
}

}  // namespace trevolan
