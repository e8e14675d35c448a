/*
 * Writes the ICMS group of the current item by picking a template from the CST_N12 value read
 * through Parte('N') and expanding it. It also writes the fuel ICMS group from four fixed fields.
 */
#include "nfemodel/document/ds_pl005c.h"

#include <string_view>
#include <utility>

namespace trevolan {

namespace {

// Each pair is a CST code and its template, and every "@n(...)" names a field of the part with
// letter n. CSTs 40, 41 and 50 share the ICMS40 group, and the 90 template lists vBC before
// pRedBC.
constexpr std::pair<std::string_view, std::string_view> kIcmsTemplates[] = {
    {"00",
     "<ICMS00>@n(orig_N11)@n(CST_N12)@n(modBC_N13)@n(vBC_N15)@n(pICMS_N16)@n(vICMS_N17)"
     "</ICMS00>"},
    {"10",
     "<ICMS10>@n(orig_N11)@n(CST_N12)@n(modBC_N13)@n(vBC_N15)@n(pICMS_N16)@n(vICMS_N17)"
     "@n(modBCST_N18)@n(pMVAST_N19)@n(pRedBCST_N20)@n(vBCST_N21)@n(pICMSST_N22)"
     "@n(vICMSST_N23)</ICMS10>"},
    {"20",
     "<ICMS20>@n(orig_N11)@n(CST_N12)@n(modBC_N13)@n(pRedBC_N14)@n(vBC_N15)@n(pICMS_N16)"
     "@n(vICMS_N17)</ICMS20>"},
    {"30",
     "<ICMS30>@n(orig_N11)@n(CST_N12)@n(modBCST_N18)@n(pMVAST_N19)@n(pRedBCST_N20)"
     "@n(vBCST_N21)@n(pICMSST_N22)@n(vICMSST_N23)</ICMS30>"},
    {"40", "<ICMS40>@n(orig_N11)@n(CST_N12)</ICMS40>"},
    {"41", "<ICMS40>@n(orig_N11)@n(CST_N12)</ICMS40>"},
    {"50", "<ICMS40>@n(orig_N11)@n(CST_N12)</ICMS40>"},
    {"51",
     "<ICMS51>@n(orig_N11)@n(CST_N12)@n(modBC_N13)@n(pRedBC_N14)@n(vBC_N15)@n(pICMS_N16)"
     "@n(vICMS_N17)</ICMS51>"},
    {"60", "<ICMS60>@n(orig_N11)@n(CST_N12)@n(vBCST_N21)@n(vICMSST_N23)</ICMS60>"},
    {"70",
     "<ICMS70>@n(orig_N11)@n(CST_N12)@n(modBC_N13)@n(pRedBC_N14)@n(vBC_N15)@n(pICMS_N16)"
     "@n(vICMS_N17)@n(modBCST_N18)@n(pMVAST_N19)@n(pRedBCST_N20)@n(vBCST_N21)"
     "@n(pICMSST_N22)@n(vICMSST_N23)</ICMS70>"},
    {"90",
     "<ICMS90>@n(orig_N11)@n(CST_N12)@n(modBC_N13)@n(vBC_N15)@n(pRedBC_N14)@n(pICMS_N16)"
     "@n(vICMS_N17)@n(modBCST_N18)@n(pMVAST_N19)@n(pRedBCST_N20)@n(vBCST_N21)"
     "@n(pICMSST_N22)@n(vICMSST_N23)</ICMS90>"},
};

}  // namespace

const std::string_view* TvlxDS_pl005c::TemplateICMS(std::string_view aCST) {
    // Linear search for an exact match, so a code with blanks or of another length finds nothing;
    // the pointer points into the static table and never dangles.
    for (const auto& [cst, icmsTemplate] : kIcmsTemplates)
        if (cst == aCST) return &icmsTemplate;
    return nullptr;
}

std::string TvlxDS_pl005c::GerarICMS() {
    const std::string_view* icmsTemplate = TemplateICMS(Parte('N').FieldValue("CST_N12"));
    // A CST without a template still writes an empty <ICMS></ICMS> pair.
    return "<ICMS>" + (icmsTemplate ? ExpandirTemplate(*icmsTemplate) : std::string()) + "</ICMS>";
}

std::string TvlxDS_pl005c::GerarICMSComb(TXmlDataSet& aComb) {
    // GerarXmlCampos writes the four fields in this order and throws when aComb lacks one of them.
    return Envolver("ICMSComb", GerarXmlCampos(aComb, {"vBCICMS_L110", "vICMS_L111",
                                                       "vBCICMSST_L112", "vICMSST_L113"}));
}

}  // namespace trevolan
