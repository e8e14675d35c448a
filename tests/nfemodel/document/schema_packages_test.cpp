/*
 * Checks that each pl_005 document type writes an item's ICMS, fuel ICMS, PIS and COFINS groups in
 * its own variant. ItemWriter hides the document type, so cases for different packages fit in one
 * array. Every case writes the same field values through ItemXml and compares one element taken
 * out with Element. The ICMS cases fill every field of N and vary only the CST, so the expected
 * text shows which fields, and in which order, each package's group keeps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nfemodel/dictionary_fixture.h"
#include "nfemodel/note_builder.h"

namespace trevolan {
namespace {

using testing::Element;
using testing::FieldValues;
using testing::ItemXml;

using ItemWriter = std::function<std::string(const FieldValues&)>;

// Returns a lambda that captures nothing; the document type is fixed by the template argument
// alone.
template <class Document>
ItemWriter WriterOf() {
    return [](const FieldValues& values) { return ItemXml<Document>(values); };
}

// Every value of part N, so the ICMS templates show which fields each group takes.
std::string IcmsOf(const ItemWriter& writer, const char* code) {
    // All values stay fixed and only CST changes, so two packages compared on the same code differ
    // only in how they write the group.
    return Element(writer({{"orig_N11", "0"},
                           {"CST_N12", code},
                           {"modBC_N13", "3"},
                           {"pRedBC_N14", "10.00"},
                           {"vBC_N15", "100.00"},
                           {"pICMS_N16", "18.00"},
                           {"vICMS_N17", "16.20"},
                           {"modBCST_N18", "4"},
                           {"pMVAST_N19", "30.00"},
                           {"pRedBCST_N20", "5.00"},
                           {"vBCST_N21", "130.00"},
                           {"pICMSST_N22", "18.00"},
                           {"vICMSST_N23", "7.20"}}),
                   "ICMS");
}

TEST(SchemaPackagesTest, IcmsGroupsFollowThePackage) {
    // The same values as IcmsOf, in the record order of N, with '%' marking where the CST goes.
    const std::string allOfN =
        "<orig>0</orig><CST>%</CST><modBC>3</modBC><pRedBC>10.00</pRedBC><vBC>100.00</vBC>"
        "<pICMS>18.00</pICMS><vICMS>16.20</vICMS><modBCST>4</modBCST><pMVAST>30.00</pMVAST>"
        "<pRedBCST>5.00</pRedBCST><vBCST>130.00</vBCST><pICMSST>18.00</pICMSST>"
        "<vICMSST>7.20</vICMSST>";
    // Replaces the only '%' with the code, so withCode("41") yields ...<CST>41</CST>... Without a
    // '%', find would return npos and replace would throw std::out_of_range.
    const auto withCode = [&](const char* code) {
        std::string text = allOfN;
        text.replace(text.find('%'), 1, code);
        return text;
    };
    // writer writes one item as XML. package and code are only printed on failure. expected is the
    // whole ICMS element.
    struct Case {
        ItemWriter writer;
        const char* package;
        const char* code;
        std::string expected;
    };
    // pl_005b with the unknown code 99 writes every field straight under ICMS with no group, while
    // pl_005c writes an empty ICMS. pl_005d's ICMS60 keeps only vBCST and vICMSST. pl_005f's
    // ICMS90 puts vBC before pRedBC, while its ICMS20 puts pRedBC first.
    const Case cases[] = {
        // pl_005a and pl_005b write every field of N inside the group the code names.
        {WriterOf<TvlxDS_pl005a>(), "pl_005a", "41",
         "<ICMS><ICMS40>" + withCode("41") + "</ICMS40></ICMS>"},
        {WriterOf<TvlxDS_pl005b>(), "pl_005b", "90",
         "<ICMS><ICMS90>" + withCode("90") + "</ICMS90></ICMS>"},
        {WriterOf<TvlxDS_pl005b>(), "pl_005b", "99", "<ICMS>" + withCode("99") + "</ICMS>"},
        // From pl_005c on, fixed templates: only the group's fields, in the group's order.
        {WriterOf<TvlxDS_pl005c>(), "pl_005c", "41",
         "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>"},
        {WriterOf<TvlxDS_pl005c>(), "pl_005c", "99", "<ICMS></ICMS>"},
        {WriterOf<TvlxDS_pl005d>(), "pl_005d", "60",
         "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCST>130.00</vBCST><vICMSST>7.20</vICMSST>"
         "</ICMS60></ICMS>"},
        {WriterOf<TvlxDS_pl005f>(), "pl_005f", "90",
         "<ICMS><ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC>"
         "<pRedBC>10.00</pRedBC><pICMS>18.00</pICMS><vICMS>16.20</vICMS><modBCST>4</modBCST>"
         "<pMVAST>30.00</pMVAST><pRedBCST>5.00</pRedBCST><vBCST>130.00</vBCST>"
         "<pICMSST>18.00</pICMSST><vICMSST>7.20</vICMSST></ICMS90></ICMS>"},
        {WriterOf<TvlxDS_pl005f>(), "pl_005f", "20",
         "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>10.00</pRedBC>"
         "<vBC>100.00</vBC><pICMS>18.00</pICMS><vICMS>16.20</vICMS></ICMS20></ICMS>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IcmsOf(c.writer, c.code), c.expected) << c.package << " " << c.code;
}

// pl_005a and pl_005b wrap the fuel ICMS in ICMS, and the later packages use ICMSComb. Only
// pl_005f writes the PISOutr and COFINSOutr groups for CST 50; the earlier packages leave those
// wrappers empty.
TEST(SchemaPackagesTest, FuelIcmsAndPisCofinsFollowThePackage) {
    struct Case {
        ItemWriter writer;
        const char* package;
        const char* comb;
        const char* pis;
        const char* cofins;
    };
    const Case cases[] = {
        {WriterOf<TvlxDS_pl005a>(), "pl_005a", "<comb><ICMS><vICMS>5.00</vICMS></ICMS></comb>",
         "<PIS></PIS>", "<COFINS></COFINS>"},
        {WriterOf<TvlxDS_pl005b>(), "pl_005b", "<comb><ICMS><vICMS>5.00</vICMS></ICMS></comb>",
         "<PIS></PIS>", "<COFINS></COFINS>"},
        {WriterOf<TvlxDS_pl005c>(), "pl_005c",
         "<comb><ICMSComb><vICMS>5.00</vICMS></ICMSComb></comb>", "<PIS></PIS>",
         "<COFINS></COFINS>"},
        {WriterOf<TvlxDS_pl005d>(), "pl_005d",
         "<comb><ICMSComb><vICMS>5.00</vICMS></ICMSComb></comb>", "<PIS></PIS>",
         "<COFINS></COFINS>"},
        {WriterOf<TvlxDS_pl005f>(), "pl_005f",
         "<comb><ICMSComb><vICMS>5.00</vICMS></ICMSComb></comb>",
         "<PIS><PISOutr><CST>50</CST><vBC>5.00</vBC><vPIS>0.50</vPIS></PISOutr></PIS>",
         "<COFINS><COFINSOutr><CST>50</CST><vCOFINS>0.20</vCOFINS></COFINSOutr></COFINS>"},
    };
    for (const Case& c : cases) {
        // The same item for every package. COFINSOutr has no vBC because this item fills no
        // vBC_S07.
        const std::string item = c.writer({{"vICMS_L111", "5.00"},
                                           {"CST_N12", "40"},
                                           {"CST_Q06", "50"},
                                           {"vBC_Q07", "5.00"},
                                           {"vPIS_Q09", "0.50"},
                                           {"CST_S06", "50"},
                                           {"vCOFINS_S11", "0.20"}});
        EXPECT_EQ(Element(item, "comb"), c.comb) << c.package;
        EXPECT_EQ(Element(item, "PIS"), c.pis) << c.package;
        EXPECT_EQ(Element(item, "COFINS"), c.cofins) << c.package;
    }
    // Codes compare exactly; an unknown one still writes the PIS wrapper.
    EXPECT_EQ(Element(ItemXml<TvlxDS_pl005f>({{"CST_Q06", "5"}}), "PIS"), "<PIS></PIS>");
    EXPECT_EQ(Element(ItemXml<TvlxDS_pl005f>({{"CST_Q06", "75"}}), "PIS"),
              "<PIS><PISOutr><CST>75</CST></PISOutr></PIS>");
}

}  // namespace
}  // namespace trevolan
