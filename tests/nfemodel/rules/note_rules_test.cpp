/*
 * Checks which published rule a note breaks first, mostly through a parameterised table in which
 * each RuleCase's changes go onto a clean saved note and BrokenRuleOf returns the name of the
 * first broken rule, or "" when none breaks. Two plain tests cover what the table cannot express.
 * One moves the rule clock around the notes' emission date. The other edits a stored access-key
 * field after the save. The helpers build access keys with GeraChaveNFe40 and build pickup and
 * delivery groups whose field names are made at run time.
 */
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/nfe/access_key.h"
#include "nfemodel/rules_fixture.h"

namespace trevolan {
namespace {

using testing::BrokenRule;
using testing::BrokenRuleOf;
using testing::FieldValues;
using testing::kExportItem;
using testing::kForeignRecipient;
using testing::NoteChanges;
using testing::RuleCase;
using testing::With;

// Only the CNPJ varies, so keys differ only in the issuer part and in their check digit. The table
// treats the key built from "99999999000191" as the note's own ("referenced key" and
// "complementary note of an own note" pass) and the one from "11222333000181" as another issuer's,
// which breaks GB25.2.
std::string KeyOf(std::string_view cnpj) {
    return GeraChaveNFe40("2009-04-10", "35", cnpj, "55", "1", "77", "1", "12345678");
}

// A key whose check digit is wrong.
std::string BrokenKey() {
    std::string key = KeyOf("99999999000191");
    // Moves the last character, the check digit, one step and wraps '9' to '0', so it always
    // differs from the computed digit and stays a digit; for example '4' becomes '5' and '9'
    // becomes '0'.
    key.back() = key.back() == '9' ? '0' : static_cast<char>(key.back() + 1);
    return key;
}

// Builds the pickup ('F') or delivery ('G') group by putting the part letter into each field name,
// for example name("cMun", "07") with part 'F' gives "cMun_F07". The CNPJ and the street fields
// are fixed, and only the state and municipality vary between cases.
FieldValues Place(char part, std::string_view uf, std::string_view municipality) {
    const std::string p(1, part);
    // A deque keeps earlier elements in place when it grows, so the string_views returned by
    // earlier calls stay valid; being static, the names also outlive this call. The deque gains
    // seven names per call and is never cleared.
    static std::deque<std::string> names;  // field names outlive the returned views
    auto name = [&](const char* prefix, const char* suffix) -> std::string_view {
        names.push_back(std::string(prefix) + "_" + p + suffix);
        return names.back();
    };
    return {{name("CNPJ", "02"), "11222333000181"},
            {name("xLgr", "03"), "Rua C"},
            {name("nro", "04"), "3"},
            {name("xBairro", "06"), "Centro"},
            {name("cMun", "07"), municipality},
            {name("xMun", "08"), "Cidade"},
            {name("UF", "09"), uf}};
}

class NoteRulesTest : public ::testing::TestWithParam<RuleCase> {};

// Each instance fills and saves its own note, so the cases share no note state.
TEST_P(NoteRulesTest, ReportsTheFirstBrokenRule) {
    const RuleCase& ruleCase = GetParam();
    EXPECT_EQ(BrokenRuleOf(ruleCase.changes, ruleCase.exceptions), ruleCase.broken);
}

const std::string kOwnKey = KeyOf("99999999000191");
const std::string kForeignKey = KeyOf("11222333000181");
const std::string kBrokenKey = BrokenKey();

// The cases mark rule boundaries. Series 889 and 900 pass, while 890 and 899 break GB07. An exit
// date one day before the emission date breaks GB10.2 unless the note is an entry (tpNF 0 with
// CFOP 1102). A contingency entered at 23:59:59 on the emission day passes and one entered at
// midnight of the next day breaks GB28. An optional fourth field lists excepted rules, so
// excepting GC02a reveals GC02a.1. "NULL" in either case exempts the recipient and pickup CNPJ but
// not the carrier CNPJ. References list one field set per NREF record.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteRulesTest,
    ::testing::Values(
        RuleCase{"clean note", {}, ""}, RuleCase{"series 889", {{{"serie_B07", "889"}}}, ""},
        RuleCase{"series 890", {{{"serie_B07", "890"}}}, "GB07"},
        RuleCase{"series 899", {{{"serie_B07", "899"}}}, "GB07"},
        RuleCase{"series 900", {{{"serie_B07", "900"}}}, ""},
        RuleCase{"exit before emission", {{{"dSaiEnt_B10", "2009-05-19"}}}, "GB10.2"},
        RuleCase{"exit note without exit date", {{{"dSaiEnt_B10", ""}}}, ""},
        RuleCase{"exit on emission day", {{{"dSaiEnt_B10", "2009-05-20"}}}, ""},
        RuleCase{"entry note, exit before emission",
                 {{{"tpNF_B11", "0"}, {"dSaiEnt_B10", "2009-05-19"}}, {{"CFOP_I08", "1102"}}},
                 ""},
        RuleCase{"place of the taxable event: check digit", {{{"cMunFG_B12", "3550309"}}}, "GB12"},
        RuleCase{
            "place of the taxable event in another state", {{{"cMunFG_B12", "3304557"}}}, "GB12.1"},
        RuleCase{
            "referenced key with a wrong digit", {{}, {}, {{{"refNFe_B13", kBrokenKey}}}}, "GB13"},
        RuleCase{"referenced key", {{}, {}, {{{"refNFe_B13", kOwnKey}}}}, ""},
        RuleCase{"referenced CNPJ", {{}, {}, {{{"CNPJ_B17", "11222333000182"}}}}, "GB17"},
        RuleCase{"producer CNPJ", {{}, {}, {{{"CNPJ_B20d", "11222333000182"}}}}, "GB20d"},
        RuleCase{"producer CPF", {{}, {}, {{{"CPF_B20e", "11144477736"}}}}, "GB20e"},
        RuleCase{"CT-e key", {{}, {}, {{{"refCTe_B20i", kBrokenKey}}}}, "GB20i"},
        RuleCase{"second reference breaks",
                 {{}, {}, {{{"CNPJ_B17", "11222333000181"}}, {{"CNPJ_B17", "11222333000182"}}}},
                 "GB17"},
        RuleCase{"normal emission with justification", {{{"xJust_B29", "Queda"}}}, "GB22"},
        RuleCase{"contingency without justification",
                 {{{"tpEmis_B22", "2"}, {"dhCont_B28", "2009-05-20T08:00:00"}}},
                 "GB22.1"},
        RuleCase{
            "contingency entered the same day at any time",
            {{{"tpEmis_B22", "2"}, {"dhCont_B28", "2009-05-20T23:59:59"}, {"xJust_B29", "Queda"}}},
            ""},
        RuleCase{
            "contingency entered after emission",
            {{{"tpEmis_B22", "2"}, {"dhCont_B28", "2009-05-21T00:00:00"}, {"xJust_B29", "Queda"}}},
            "GB28"},
        RuleCase{"complementary note without reference", {{{"finNFe_B25", "2"}}}, "GB25"},
        RuleCase{
            "complementary note with two references",
            {{{"finNFe_B25", "2"}}, {}, {{{"refNFe_B13", kOwnKey}}, {{"refNFe_B13", kOwnKey}}}},
            "GB25.1"},
        RuleCase{"complementary note of another issuer's note",
                 {{{"finNFe_B25", "2"}}, {}, {{{"refNFe_B13", kForeignKey}}}},
                 "GB25.2"},
        RuleCase{"complementary note of another issuer's CNPJ",
                 {{{"finNFe_B25", "2"}}, {}, {{{"CNPJ_B17", "11222333000181"}}}},
                 "GB25.2"},
        RuleCase{"complementary note of an own note",
                 {{{"finNFe_B25", "2"}}, {}, {{{"refNFe_B13", kOwnKey}}}},
                 ""},
        RuleCase{"emission process 1", {{{"procEmi_B26", "1"}}}, "GB26"},
        RuleCase{"emission process 2", {{{"procEmi_B26", "2"}}}, "GB26"},
        RuleCase{"emission process 3", {{{"procEmi_B26", "3"}}}, ""},
        RuleCase{"issuer CNPJ", {{{"CNPJ_C02", "99999999000192"}}}, "GC02"},
        RuleCase{"issuer with CPF", {{{"CPF_C02a", "11144477735"}}}, "GC02a"},
        RuleCase{"issuer CPF once GC02a is excepted",
                 {{{"CPF_C02a", "11144477736"}}},
                 "GC02a.1",
                 "GC02a"},
        RuleCase{"issuer municipality digit", {{{"cMun_C10", "3550309"}}}, "GC10"},
        RuleCase{"issuer municipality in another state", {{{"cMun_C10", "3304557"}}}, "GC10.1"},
        RuleCase{"tax office group filled", {{{"CNPJ_D02", "11222333000181"}}}, "GD01"},
        RuleCase{
            "foreign recipient passes every recipient rule", {kForeignRecipient, kExportItem}, ""},
        RuleCase{"foreign recipient with CNPJ",
                 {With(kForeignRecipient, {{"CNPJ_E02", "11222333000181"}}), kExportItem},
                 "GE02"},
        RuleCase{"domestic recipient without CNPJ or CPF", {{{"CNPJ_E02", ""}}}, "GE02.1"},
        RuleCase{"recipient CNPJ NULL with a valid CPF",
                 {{{"CNPJ_E02", "NULL"}, {"CPF_E03", "11144477735"}}},
                 ""},
        RuleCase{"recipient CNPJ null in lower case", {{{"CNPJ_E02", "null"}}}, ""},
        RuleCase{"recipient CNPJ", {{{"CNPJ_E02", "11222333000182"}}}, "GE02.2"},
        RuleCase{"recipient CPF", {{{"CNPJ_E02", ""}, {"CPF_E03", "11144477736"}}}, "GE03"},
        RuleCase{"recipient municipality digit", {{{"cMun_E10", "3550309"}}}, "GE10"},
        RuleCase{"recipient municipality in another state", {{{"cMun_E10", "3304557"}}}, "GE10.1"},
        RuleCase{"foreign recipient with a Brazilian municipality",
                 {With(kForeignRecipient, {{"cMun_E10", "3550308"}}), kExportItem},
                 "GE10.2"},
        RuleCase{"foreign recipient in Brazil",
                 {With(kForeignRecipient, {{"cPais_E14", "1058"}}), kExportItem},
                 "GE14"},
        RuleCase{"foreign recipient without country",
                 {With(kForeignRecipient, {{"cPais_E14", ""}}), kExportItem},
                 "GE14"},
        RuleCase{"domestic recipient abroad", {{{"cPais_E14", "1600"}}}, "GE14.1"},
        RuleCase{"domestic recipient without country", {{{"cPais_E14", ""}}}, "GE14.1"},
        RuleCase{"foreign recipient with a state registration",
                 {With(kForeignRecipient, {{"IE_E17", "123"}}), kExportItem},
                 "GE17"},
        RuleCase{"foreign recipient exempt",
                 {With(kForeignRecipient, {{"IE_E17", "ISENTO"}}), kExportItem},
                 ""},
        RuleCase{"pickup place", {Place('F', "SP", "3550308")}, ""},
        RuleCase{"pickup CNPJ", {With(Place('F', "SP", "3550308"), {{"CNPJ_F02", "1"}})}, "GF02"},
        RuleCase{
            "pickup CNPJ NULL", {With(Place('F', "SP", "3550308"), {{"CNPJ_F02", "NULL"}})}, ""},
        RuleCase{"pickup CPF",
                 {With(Place('F', "SP", "3550308"), {{"CPF_F02a", "11144477736"}})},
                 "GF02a"},
        RuleCase{"foreign pickup place", {Place('F', "EX", "9999999")}, ""},
        RuleCase{
            "foreign pickup in a Brazilian municipality", {Place('F', "EX", "3550308")}, "GF07"},
        RuleCase{"pickup municipality digit", {Place('F', "SP", "3550309")}, "GF07.1"},
        RuleCase{"pickup in another state", {Place('F', "SP", "3304557")}, "GF07.2"},
        RuleCase{"delivery place", {Place('G', "SP", "3550308")}, ""},
        RuleCase{"delivery CNPJ", {With(Place('G', "SP", "3550308"), {{"CNPJ_G02", "1"}})}, "GG02"},
        RuleCase{"delivery CPF",
                 {With(Place('G', "SP", "3550308"), {{"CPF_G02a", "11144477736"}})},
                 "GG02a"},
        RuleCase{"foreign delivery place", {Place('G', "EX", "9999999")}, ""},
        RuleCase{
            "foreign delivery in a Brazilian municipality", {Place('G', "EX", "3550308")}, "GG07"},
        RuleCase{"delivery municipality digit", {Place('G', "SP", "3550309")}, "GG07.1"},
        RuleCase{"delivery in another state", {Place('G', "SP", "3304557")}, "GG07.2"},
        RuleCase{"carrier CNPJ", {{{"CNPJ_X04", "11222333000182"}}}, "GX04"},
        RuleCase{"carrier CNPJ NULL is not exempt", {{{"CNPJ_X04", "NULL"}}}, "GX04"},
        RuleCase{"carrier CPF", {{{"CPF_X05", "11144477736"}}}, "GX05"},
        RuleCase{"carrier state registration without state", {{{"IE_X07", "123"}}}, "GX07"},
        RuleCase{
            "carrier state registration with state", {{{"IE_X07", "123"}, {"UF_X10", "SP"}}}, ""},
        RuleCase{"transport municipality digit", {{{"cMunFG_X17", "3550309"}}}, "GX17"}),
    testing::CaseName);

// The rule clock is an injected callable, so each case runs the same note, emitted on 2009-05-20,
// against a different "now".
TEST(NoteRulesClockTest, EmissionDateMayLieThirtyDaysAwayEitherWay) {
    using namespace std::chrono;
    // today and time make up the LocalDateTime handed to the rules; broken is the expected rule
    // name, or "" when the note passes.
    struct ClockCase {
        year_month_day today;
        milliseconds time;
        const char* broken;
    };
    // The notes are emitted on 2009-05-20.
    const ClockCase cases[] = {
        {year{2009} / June / 19, hours{23} + minutes{59}, ""},  // 30 days old
        {year{2009} / June / 20, milliseconds{0}, "GB09.1"},    // 31 days old at midnight
        {year{2009} / June / 20, hours{12}, "GB09.1"},
        {year{2009} / April / 19, hours{12}, ""},              // 31 days ahead, during the day
        {year{2009} / April / 19, milliseconds{0}, "GB09.1"},  // 31 days ahead at midnight
        {year{2009} / April / 18, hours{12}, "GB09.1"},        // 32 days ahead
    };
    for (const ClockCase& clockCase : cases) {
        // A fresh note per case keeps one case's save from leaking into the next.
        TvlxDS_pl005a note;
        note.SetXMLDicionario(testing::RulesDictionary());
        testing::FillNote(note, {});
        note.Salvar();
        const LocalDateTime now{clockCase.today, clockCase.time};
        // The lambda captures now by value, so it stays valid for as long as the controller calls
        // it. The streamed month, day and millisecond count tell which case failed.
        EXPECT_EQ(BrokenRule(note, "", [now] { return now; }), clockCase.broken)
            << static_cast<int>(clockCase.today.month().operator unsigned()) << "/"
            << static_cast<unsigned>(clockCase.today.day()) << " " << clockCase.time.count();
    }
}

TEST(NoteRulesKeyTest, AnAlteredAccessKeyIsReported) {
    struct KeyCase {
        const char* field;
        const char* broken;
    };
    // Altering the one-character check digit cDV_B23 breaks GA03, and altering the key in Id_A03
    // breaks GB23, because each is checked against the other.
    for (const KeyCase keyCase : {KeyCase{"cDV_B23", "GA03"}, KeyCase{"Id_A03", "GB23"}}) {
        TvlxDS_pl005a note;
        note.SetXMLDicionario(testing::RulesDictionary());
        testing::FillNote(note, {});
        note.Salvar();
        TXmlField& field = note.Campo(keyCase.field);
        std::string value = field.Value();
        // The check digit, or a digit of the key's number that the check digit covers.
        const std::size_t changed = value.size() == 1 ? 0 : value.size() - 5;
        value[changed] = value[changed] == '9' ? '0' : static_cast<char>(value[changed] + 1);
        // The note is already saved, so the record must be put into edit mode before SetValue and
        // posted afterwards for the altered value to be the one the rules read.
        field.Owner()->Edit();
        field.SetValue(value);
        field.Owner()->Post();
        EXPECT_EQ(BrokenRule(note), keyCase.broken);
    }
}

}  // namespace
}  // namespace trevolan
