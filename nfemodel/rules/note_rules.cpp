// Conditions of the note-level rules: identification and access key, referenced documents,
// issuer, the tax office's group, recipient, pickup and delivery places, transport.

#include <cmath>
#include <string>

#include "foundation/nfe/access_key.h"
#include "foundation/nfe/check_digits.h"
#include "foundation/nfe/nfe_dates.h"
#include "foundation/nfe/state_codes.h"
#include "nfemodel/rules/rule_conditions_p.h"
#include "nfemodel/rules/rule_reading_p.h"
#include "platform/convert.h"

namespace trevolan {

using namespace rule_reading;

namespace {

using Validator = bool (*)(std::string_view);

// The access key inside Id_A03 ("NFe" and the 44 digits).
std::string ChaveDoId(const TvlxNFeRule& r, std::string_view campoId) {
    // Copy counts from 1, so position 4 skips the three letters NFe and takes the next 44
    // characters; a shorter Id yields fewer characters, passed on as they are.
    return Copy(Valor(r, campoId), 4, 44);
}

// A filled identifier that its check digits refuse; "NULL" in any case passes when exempt.
RuleCondition DocumentoInvalido(std::string campo, Validator valida, bool nuloIsento) {
    // The field name is moved into the lambda, so the condition owns it. An empty field never
    // reports; with nuloIsento set, NULL in any casing skips the check, while without it such a
    // value goes to the validator like any other.
    return [campo = std::move(campo), valida, nuloIsento](const TvlxNFeRule& r) {
        const std::string& valor = Valor(r, campo);
        return Preenchido(valor) && !(nuloIsento && Nulo(valor)) && !valida(valor);
    };
}

// Every referenced document whose field is filled, read from its own record.
RuleCondition ReferenciaInvalida(std::string campo, Validator valida) {
    // Reads the field straight from each NREF record, not through Valor, which reads whatever
    // record the first part with that field is on. No NREF records means no report; on a report
    // the part stays on the offending record, otherwise it ends past the last one.
    return [campo = std::move(campo), valida](const TvlxNFeRule& r) {
        TXmlDataSet& nref = r.Nota().FindDataSet("NREF");
        return AlgumRegistro(nref, [&] {
            const std::string& valor = nref.FieldByName(campo).Value();
            return Preenchido(valor) && !valida(valor);
        });
    };
}

// Referenced NF-e keys are checked under the manual 4.0 digits, while CT-e keys (GB20i) use the
// 3.0 variant below.
bool ChaveValidaVm40(std::string_view chave) {
    return ValidaDigitoChaveNFe(chave, TVersaoManual::vm40);
}
bool ChaveValidaVm30(std::string_view chave) {
    return ValidaDigitoChaveNFe(chave, TVersaoManual::vm30);
}

// A foreign place must carry the municipality code 9999999.
RuleCondition ExteriorSemMunicipioExterior(std::string campoUF, std::string campoMun) {
    // Only the exact text EX counts as foreign here; an empty municipality on a foreign place also
    // reports, since empty differs from 9999999.
    return [campoUF = std::move(campoUF), campoMun = std::move(campoMun)](const TvlxNFeRule& r) {
        return Valor(r, campoUF) == "EX" && Valor(r, campoMun) != "9999999";
    };
}

// A domestic place whose municipality code has a wrong check digit.
RuleCondition MunicipioLocalInvalido(std::string campoUF, std::string campoMun) {
    // An empty UF skips the check, and the UF is upper-cased first, so ex or Ex also counts as
    // foreign.
    return [campoUF = std::move(campoUF), campoMun = std::move(campoMun)](const TvlxNFeRule& r) {
        const std::string& uf = Valor(r, campoUF);
        return Preenchido(uf) && UpperCase(uf) != "EX" &&
               !ValidaCodigoMunicipio(Valor(r, campoMun));
    };
}

// A domestic place whose municipality code lies in another state.
RuleCondition MunicipioForaDaUF(std::string campoUF, std::string campoMun) {
    // The municipality's first two digits are compared with the code CodigoUF gives for the UF: a
    // municipality beginning 33 under a UF whose code is 35 reports. An empty municipality is
    // skipped.
    return [campoUF = std::move(campoUF), campoMun = std::move(campoMun)](const TvlxNFeRule& r) {
        const std::string& uf = Valor(r, campoUF);
        const std::string& municipio = Valor(r, campoMun);
        return uf != "EX" && Preenchido(municipio) && DoisPrimeiros(municipio) != CodigoUF(uf);
    };
}

// finNFe 2 marks a complementary note, and UF_E12 equal to EX marks a foreign recipient; both
// compare the exact text.
bool Complementar(const TvlxNFeRule& r) { return Valor(r, "finNFe_B25") == "2"; }
bool Exterior(const TvlxNFeRule& r) { return Valor(r, "UF_E12") == "EX"; }

}  // namespace

// Each condition returns true when its rule must report. GA03, GB07 and GB09.1 read the field
// their rule was registered with, through GetFieldName.
RuleConditions NoteRuleConditions() {
    return {
        {"GA03",
         [](const TvlxNFeRule& r) {
             TvlxDecodeChaveNFe decode;
             DecodificaChaveNFe(ChaveDoId(r, r.GetFieldName()), TVersaoManual::vm40, decode);
             // Reports when the check digit decoded from the key under manual 4.0 differs from
             // cDV_B23 as text.
             return decode.cDV != Valor(r, "cDV_B23");
         }},
        {"GB07",
         [](const TvlxNFeRule& r) {
             const int serie = StrToInt(Valor(r, r.GetFieldName()));
             // Series 890 through 899, both ends included, report; 889 and 900 pass.
             return serie >= 890 && serie <= 899;
         }},
        {"GB09.1",
         [](const TvlxNFeRule& r) {
             const auto emissao = StrToDataNFe(Valor(r, r.GetFieldName()));
             // DaysSince adds the elapsed fraction of today to the whole calendar days since
             // emission, fabs treats a future date alike, and trunc drops the fraction. Issued 31
             // days ago it reports at any hour; issued 30 days ago it passes even at 23:00, since
             // 30.96 truncates to 30.
             return std::trunc(std::fabs(DaysSince(emissao, r.GetClock()()))) > 30;
         }},
        // The exit date is optional: a note without one has nothing to compare.
        {"GB10.2",
         [](const TvlxNFeRule& r) {
             const std::string& saida = Valor(r, "dSaiEnt_B10");
             // Only an outgoing note, tpNF 1, is checked; an incoming note or an empty type never
             // reports.
             if (Valor(r, "tpNF_B11") != "1" || saida.empty()) return false;
             const auto dataSaida = StrToDataNFe(saida);
             // An exit on the emission day passes; only an exit dated earlier reports.
             return StrToDataNFe(Valor(r, "dEmi_B09")) > dataSaida;
         }},
        {"GB12",
         [](const TvlxNFeRule& r) { return !ValidaCodigoMunicipio(Valor(r, "cMunFG_B12")); }},
        {"GB12.1",
         [](const TvlxNFeRule& r) {
             // The first two digits are compared with cUF_B02 as stored, with no CodigoUF
             // conversion.
             return DoisPrimeiros(Valor(r, "cMunFG_B12")) != Valor(r, "cUF_B02");
         }},
        {"GB13", ReferenciaInvalida("refNFe_B13", ChaveValidaVm40)},
        {"GB17", ReferenciaInvalida("CNPJ_B17", ValidaCNPJ)},
        {"GB20d", ReferenciaInvalida("CNPJ_B20d", ValidaCNPJ)},
        {"GB20e", ReferenciaInvalida("CPF_B20e", ValidaCPF)},
        {"GB20i", ReferenciaInvalida("refCTe_B20i", ChaveValidaVm30)},
        {"GB22",
         [](const TvlxNFeRule& r) {
             // Normal emission, tpEmis 1, must leave both contingency fields empty; either one
             // filled reports.
             return Valor(r, "tpEmis_B22") == "1" &&
                    (Preenchido(Valor(r, "dhCont_B28")) || Preenchido(Valor(r, "xJust_B29")));
         }},
        {"GB22.1",
         [](const TvlxNFeRule& r) {
             // Any other emission type, an empty one included, needs both the contingency time and
             // the justification; either one missing reports.
             return Valor(r, "tpEmis_B22") != "1" &&
                    (Valor(r, "dhCont_B28").empty() || Valor(r, "xJust_B29").empty());
         }},
        {"GB23", [](const TvlxNFeRule& r) { return !ChaveValidaVm40(ChaveDoId(r, "ID_A03")); }},
        {"GB25",
         [](const TvlxNFeRule& r) {
             // A complementary note must reference exactly one document: none reports here, more
             // than one under GB25.1.
             return Complementar(r) && r.Nota().FindDataSet("NREF").RecordCount() == 0;
         }},
        {"GB25.1",
         [](const TvlxNFeRule& r) {
             return Complementar(r) && r.Nota().FindDataSet("NREF").RecordCount() > 1;
         }},
        {"GB25.2",
         [](const TvlxNFeRule& r) {
             TXmlDataSet& nref = r.Nota().FindDataSet("NREF");
             return AlgumRegistro(nref, [&] {
                 // The complementary test sits inside the walk, so a note that is not
                 // complementary still runs through every NREF record and reports nothing.
                 if (!Complementar(r)) return false;
                 const std::string& emitente = Valor(r, "CNPJ_C02");
                 const std::string& chave = nref.FieldByName("refNFe_B13").Value();
                 if (Preenchido(chave)) {
                     TvlxDecodeChaveNFe decode;
                     // A filled key is cut to 44 characters and decoded; a CNPJ in it other than
                     // the issuer's reports at once.
                     DecodificaChaveNFe(Copy(chave, 1, 44), TVersaoManual::vm40, decode);
                     if (decode.CNPJ != emitente) return true;
                 }
                 // Reached when the record has no key or its key names the issuer; a filled
                 // CNPJ_B17 that differs reports, so an empty CNPJ_C02 reports on any filled one.
                 const std::string& cnpj = nref.FieldByName("CNPJ_B17").Value();
                 return Preenchido(cnpj) && cnpj != emitente;
             });
         }},
        {"GB26",
         [](const TvlxNFeRule& r) {
             const std::string& processo = Valor(r, "procEmi_B26");
             // Only processes 0 and 3 pass; any other text, the empty one included, reports.
             return processo != "0" && processo != "3";
         }},
        // Only the dates count: the time of entering contingency is ignored.
        {"GB28",
         [](const TvlxNFeRule& r) {
             const std::string& contingencia = Valor(r, "dhCont_B28");
             // An empty contingency time never reports; entry on the emission day passes, and only
             // a later day reports.
             return Preenchido(contingencia) &&
                    StrToDataNFe(Valor(r, "dEmi_B09")) < StrToDataNFe(contingencia);
         }},
        {"GC02", DocumentoInvalido("CNPJ_C02", ValidaCNPJ, false)},
        {"GC02a", [](const TvlxNFeRule& r) { return Preenchido(Valor(r, "CPF_C02a")); }},
        {"GC02a.1", DocumentoInvalido("CPF_C02a", ValidaCPF, false)},
        {"GC10", [](const TvlxNFeRule& r) { return !ValidaCodigoMunicipio(Valor(r, "cMun_C10")); }},
        {"GC10.1",
         [](const TvlxNFeRule& r) {
             return DoisPrimeiros(Valor(r, "cMun_C10")) != Valor(r, "cUF_B02");
         }},
        {"GC17", [](const TvlxNFeRule& r) { return Valor(r, "IE_C17").empty(); }},
        {"GD01", [](const TvlxNFeRule& r) { return r.ParteInformada("D"); }},
        {"GE02",
         [](const TvlxNFeRule& r) { return Exterior(r) && Preenchido(Valor(r, "CNPJ_E02")); }},
        {"GE02.1",
         [](const TvlxNFeRule& r) {
             // A domestic recipient needs a CNPJ or a CPF; NULL counts as filled here, since only
             // emptiness is tested.
             return !Exterior(r) && Valor(r, "CNPJ_E02").empty() && Valor(r, "CPF_E03").empty();
         }},
        {"GE02.2", DocumentoInvalido("CNPJ_E02", ValidaCNPJ, true)},
        {"GE03", DocumentoInvalido("CPF_E03", ValidaCPF, true)},
        {"GE10",
         [](const TvlxNFeRule& r) {
             // Unlike MunicipioLocalInvalido, an empty UF does not skip the check here; only EX in
             // any casing does.
             return UpperCase(Valor(r, "UF_E12")) != "EX" &&
                    !ValidaCodigoMunicipio(Valor(r, "cMun_E10"));
         }},
        {"GE10.1",
         [](const TvlxNFeRule& r) {
             return !Exterior(r) &&
                    DoisPrimeiros(Valor(r, "cMun_E10")) != CodigoUF(Valor(r, "UF_E12"));
         }},
        {"GE10.2", ExteriorSemMunicipioExterior("UF_E12", "cMun_E10")},
        {"GE14",
         [](const TvlxNFeRule& r) {
             const std::string& pais = Valor(r, "cPais_E14");
             // A foreign recipient reports with country 1058 or with no country at all; GE14.1 is
             // the mirror case, a domestic recipient with any other country, empty included.
             return Exterior(r) && (pais == "1058" || pais.empty());
         }},
        {"GE14.1",
         [](const TvlxNFeRule& r) { return !Exterior(r) && Valor(r, "cPais_E14") != "1058"; }},
        {"GE17",
         [](const TvlxNFeRule& r) {
             const std::string& ie = Valor(r, "IE_E17");
             // A foreign recipient may leave IE empty or write exactly ISENTO; any other filled
             // text, lowercase isento included, reports.
             return Exterior(r) && Preenchido(ie) && ie != "ISENTO";
         }},
        {"GF02", DocumentoInvalido("CNPJ_F02", ValidaCNPJ, true)},
        {"GF02a", DocumentoInvalido("CPF_F02a", ValidaCPF, true)},
        {"GF07", ExteriorSemMunicipioExterior("UF_F09", "cMun_F07")},
        {"GF07.1", MunicipioLocalInvalido("UF_F09", "cMun_F07")},
        {"GF07.2", MunicipioForaDaUF("UF_F09", "cMun_F07")},
        {"GG02", DocumentoInvalido("CNPJ_G02", ValidaCNPJ, true)},
        {"GG02a", DocumentoInvalido("CPF_G02a", ValidaCPF, true)},
        {"GG07", ExteriorSemMunicipioExterior("UF_G09", "cMun_G07")},
        {"GG07.1", MunicipioLocalInvalido("UF_G09", "cMun_G07")},
        {"GG07.2", MunicipioForaDaUF("UF_G09", "cMun_G07")},
        {"GX04", DocumentoInvalido("CNPJ_X04", ValidaCNPJ, false)},
        {"GX05", DocumentoInvalido("CPF_X05", ValidaCPF, false)},
        {"GX07",
         [](const TvlxNFeRule& r) {
             // A transporter's IE requires its UF; a UF without an IE passes.
             return Preenchido(Valor(r, "IE_X07")) && Valor(r, "UF_X10").empty();
         }},
        {"GX17",
         [](const TvlxNFeRule& r) {
             const std::string& municipio = Valor(r, "cMunFG_X17");
             // An empty municipality passes; only a filled one with a bad check digit reports.
             return Preenchido(municipio) && !ValidaCodigoMunicipio(municipio);
         }},
    };
}

}  // namespace trevolan
