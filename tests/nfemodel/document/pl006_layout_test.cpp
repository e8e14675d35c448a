/*
 * Checks how TvlxDS_pl006j writes a layout 2.00 note: which ICMS group an item's codes select, the
 * order of the tax, product, header and transport elements, which reference records become NFref,
 * how the access key is built and when the sugar-cane group appears. Most cases go through
 * Note200, which builds, saves and returns one note with one item. The tests that need parts
 * around the item build the document step by step in the same order: Incluir, header, parts or
 * item, then Salvar. Results are checked by substring search or by Element, and the case's name or
 * expected text is printed on failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/nfe/access_key.h"
#include "foundation/exceptions/exceptions.h"
#include "nfemodel/layout200_fixture.h"

namespace trevolan {
namespace {

using testing::Element;
using testing::FieldValues;
using testing::Note200;

// Puts the item into a whole note and keeps only its imposto element, so the ICMS cases compare
// taxes without the rest of the note.
std::string Imposto(const FieldValues& item) { return Element(Note200(item), "imposto"); }

// Each case fills only the N fields it names, and the expected text shows the selected group and
// the fields it keeps. For example, CSOSN 102 wins over CST 00 and drops vBC. An empty orig leaves
// out the orig tag. Unknown CST 99 with CSOSN 999 leaves no ICMS element at all.
TEST(Pl006LayoutTest, IcmsGroupByCstPartitionAndCsosn) {
    // icms holds the text from <ICMS> through </ICMS>, or is empty when the note has no ICMS
    // element; name is only printed on failure.
    struct Case {
        const char* name;
        FieldValues item;
        std::string icms;
    };
    const Case cases[] = {
        {"41 with ICMS retained earlier (repasse)",
         {{"CST_N12", "41"}, {"vICMSSTRet_N27", "5.00"}, {"vICMSSTDest_N32", "4.00"}},
         "<ICMS><ICMSST><orig>0</orig><CST>41</CST><vICMSSTRet>5.00</vICMSSTRet>"
         "<vICMSSTDest>4.00</vICMSSTDest></ICMSST></ICMS>"},
        {"41 whose only repasse value is the one the test ignores",
         {{"CST_N12", "41"},
          {"vICMSSTDest_N32", "4.00"},
          {"vICMS_N17", "1.00"},
          {"motDesICMS_N28", "7"}},
         "<ICMS><ICMS40><orig>0</orig><CST>41</CST><vICMS>1.00</vICMS>"
         "<motDesICMS>7</motDesICMS></ICMS40></ICMS>"},
        {"10 with UFST: partition",
         {{"CST_N12", "10"},
          {"modBC_N13", "3"},
          {"pRedBC_N14", "10.00"},
          {"vBC_N15", "100.00"},
          {"pICMS_N16", "18.00"},
          {"vICMS_N17", "18.00"},
          {"modBCST_N18", "4"},
          {"vBCST_N21", "130.00"},
          {"pICMSST_N22", "18.00"},
          {"vICMSST_N23", "5.40"},
          {"UFST_N24", "RJ"},
          {"pBCOp_N25", "50.00"}},
         "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC>"
         "<pRedBC>10.00</pRedBC><pICMS>18.00</pICMS><vICMS>18.00</vICMS><modBCST>4</modBCST>"
         "<vBCST>130.00</vBCST><pICMSST>18.00</pICMSST><vICMSST>5.40</vICMSST>"
         "<pBCOp>50.00</pBCOp><UFST>RJ</UFST></ICMSPart></ICMS>"},
        {"90 without UFST",
         {{"CST_N12", "90"}, {"vBC_N15", "1.00"}, {"pRedBC_N14", "2.00"}},
         "<ICMS><ICMS90><orig>0</orig><CST>90</CST><vBC>1.00</vBC><pRedBC>2.00</pRedBC>"
         "</ICMS90></ICMS>"},
        {"CSOSN 102 replaces CST 00",
         {{"CST_N12", "00"}, {"CSOSN_N12a", "102"}, {"vBC_N15", "1.00"}},
         "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
        {"CSOSN 101 without CST",
         {{"CST_N12", ""},
          {"CSOSN_N12a", "101"},
          {"pCredSN_N29", "1.25"},
          {"vCredICMSSN_N30", "0.25"}},
         "<ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>1.25</pCredSN>"
         "<vCredICMSSN>0.25</vCredICMSSN></ICMSSN101></ICMS>"},
        {"a matched group is written with whatever it holds",
         {{"orig_N11", ""}, {"CST_N12", "60"}},
         "<ICMS><ICMS60><CST>60</CST></ICMS60></ICMS>"},
        {"neither code known: no ICMS", {{"CST_N12", "99"}, {"CSOSN_N12a", "999"}}, ""},
    };
    for (const Case& c : cases) {
        const std::string imposto = Imposto(c.item);
        // The search text ends with '>', so inner tags such as <ICMS40> or <ICMSST> never match;
        // the same holds for the closing tag searched below.
        const std::size_t begin = imposto.find("<ICMS>");
        // 7 is the length of "</ICMS>", so the substring ends right after the closing tag. With
        // begin at 9 and "</ICMS>" found at 40, the length is 40 + 7 - 9 = 38.
        const std::string icms = begin == std::string::npos
                                     ? ""
                                     : imposto.substr(begin, imposto.find("</ICMS>") + 7 - begin);
        EXPECT_EQ(icms, c.icms) << c.name;
    }
}

// The first note sets CST and orig of N to empty, so no ICMS group is written and imposto starts
// with IPI. PIS and COFINS come from the minimal item as their non-taxed groups with CST 07.
TEST(Pl006LayoutTest, ImpostoOrderAndGroupsOfLayout200) {
    // ISSQN follows II; IPI writes its rate before the quantity.
    EXPECT_EQ(Imposto({{"CST_N12", ""},
                       {"orig_N11", ""},
                       {"cEnq_O06", "999"},
                       {"CST_O09", "99"},
                       {"pIPI_O13", "5.00"},
                       {"qUnid_O11", "2.0000"},
                       {"vIPI_O14", "1.00"},
                       {"vII_P04", "2.00"},
                       {"vBC_U02", "10.00"},
                       {"cSitTrib_U07", "N"}}),
              "<imposto><IPI><cEnq>999</cEnq><IPITrib><CST>99</CST><pIPI>5.00</pIPI>"
              "<qUnid>2.0000</qUnid><vIPI>1.00</vIPI></IPITrib></IPI><II><vII>2.00</vII></II>"
              "<ISSQN><vBC>10.00</vBC><cSitTrib>N</cSitTrib></ISSQN><PIS><PISNT><CST>07</CST>"
              "</PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto>");

    // item fills the item and header fills the note's header through Note200. expected is a
    // fragment that must appear somewhere in the whole note, anchored by a neighbouring tag to
    // show the order.
    struct Case {
        FieldValues item;
        FieldValues header;
        const char* expected;
    };
    const Case cases[] = {
        // Fuel: UFCons before CIDE, no fuel ICMS groups.
        {{{"cProdANP_L102", "210203001"}, {"UFCons_L120", "RJ"}, {"vCIDE_L108", "1.00"}},
         {},
         "<comb><cProdANP>210203001</cProdANP><UFCons>RJ</UFCons><CIDE><vCIDE>1.00</vCIDE>"
         "</CIDE></comb></prod>"},
        // Product: indTot after vOutro, the order after the import declarations.
        {{{"vOutro_I17a", "1.00"}, {"xPed_I30", "PED"}, {"nItemPed_I31", "2"}, {"nDI_I19", "1"}},
         {},
         "<vOutro>1.00</vOutro><indTot>1</indTot><DI><nDI>1</nDI></DI><xPed>PED</xPed>"
         "<nItemPed>2</nItemPed></prod>"},
        {{},
         {{"hSaiEnt_B10a", "10:00:00"}, {"dSaiEnt_B10", "2010-05-21"}},
         "<dSaiEnt>2010-05-21</dSaiEnt><hSaiEnt>10:00:00</hSaiEnt><tpNF>"},
        {{}, {{"dhCont_B28", "2010-05-20T08:00:00"}}, "<dhCont>2010-05-20T08:00:00</dhCont></ide>"},
        {{}, {{"CPF_C02a", "11144477735"}}, "</CNPJ><CPF>11144477735</CPF><xNome>"},
        {{}, {}, "<IE>123456789012</IE><CRT>3</CRT></emit>"},
        {{}, {{"email_E19", "a@b.br"}}, "<IE>ISENTO</IE><email>a@b.br</email></dest>"},
        {{},
         {{"placa_X23", "DEF5678"}, {"vagao_X25a", "V1"}, {"balsa_X25b", "B1"}, {"qVol_X27", "1"}},
         "</reboque><vagao>V1</vagao><balsa>B1</balsa><vol><qVol>1</qVol></vol></transp>"},
    };
    // The whole note is printed beside the fragment, so a wrong order can be read off the failure.
    for (const Case& c : cases) {
        const std::string note = Note200(c.item, c.header);
        EXPECT_NE(note.find(c.expected), std::string::npos) << c.expected << "\n" << note;
    }
    // Only the named product fields, not every field of the part.
    EXPECT_EQ(Note200({{"xPed_I30", "PED"}}).find("<xPed>PED</xPed><indTot>"), std::string::npos);
}

// Four NREF records give three NFref elements, in record order, between cMunFG and tpImp. The
// first record yields only refNFP although it also holds a CT-e key. The record holding only
// "NULL" yields none.
TEST(Pl006LayoutTest, ReferencesTakeTheFirstKindThatWritesSomething) {
    // Built step by step rather than through Note200, because the NREF parts come after the header
    // and before the item.
    TvlxDS_pl006j document;
    document.SetXMLDicionario(testing::ShippedDictionary200());
    document.Incluir();
    testing::FillMinimalHeader200(document);
    // Two 44-character keys of different digits, so the expected text shows that cte2 is written
    // and cte1 is not.
    const std::string cte1(44, '1');
    const std::string cte2(44, '2');
    const FieldValues records[] = {
        // A producer note and a CT-e key: only the producer note.
        {{"cUF_B20b", "35"}, {"nNF_B20ha", "5"}, {"refCTe_B20i", cte1}},
        // A record whose only value writes nothing gives no NFref at all.
        {{"refNFe_B13", "NULL"}},
        {{"refCTe_B20i", cte2}},
        {{"mod_B20k", "2D"}, {"nCOO_B20m", "9"}},
    };
    for (const FieldValues& record : records) {
        // Each record gets a new NREF part before its fields are filled, so each Fill goes into
        // its own part.
        document.IncluirPart("NREF");
        testing::Fill(document, record);
    }
    testing::AddMinimalItem200(document, "1");
    document.Salvar();
    // at throws if Salvar put no note into the batch.
    const std::string& note = document.GetLoteNFe().at(0);
    EXPECT_NE(note.find("<cMunFG>3550308</cMunFG><NFref><refNFP><cUF>35</cUF><nNF>5</nNF></refNFP>"
                        "</NFref><NFref><refCTe>" +
                        cte2 +
                        "</refCTe></NFref><NFref><refECF><mod>2D</mod><nCOO>9</nCOO></refECF>"
                        "</NFref><tpImp>"),
              std::string::npos)
        << note;
}

// Key positions 34 to 42 hold the one-digit emission type followed by cNF padded to eight digits.
// For tpEmis 3 and cNF 12345 that gives "3" + "00012345" = "300012345". The last character, at
// position 43, is the check digit that cDV must repeat.
TEST(Pl006LayoutTest, AccessKeyCarriesTheEmissionTypeAndAnEightDigitCnf) {
    const std::string note = Note200({}, {{"cNF_B03", "12345"}, {"tpEmis_B22", "3"}});
    // The date equals FillMinimalHeader200's default dEmi. The other arguments must equal the
    // values the minimal header fills, or the start-tag comparison fails.
    const std::string key =
        GeraChaveNFe40("2010-05-20", "35", "99999999000191", "55", "1", "1234", "3", "12345");
    EXPECT_EQ(key.substr(34, 9), "300012345");
    const std::string startTag = "<infNFe Id=\"NFe" + key + "\" versao=\"2.00\">";
    // The note must open with the infNFe tag whose Id is "NFe" followed by the key.
    EXPECT_EQ(note.substr(0, startTag.size()), startTag);
    EXPECT_NE(note.find("<cNF>00012345</cNF>"), std::string::npos);
    EXPECT_NE(note.find("<tpEmis>3</tpEmis><cDV>" + key.substr(43) + "</cDV>"), std::string::npos);

    // A nine-digit cNF must throw EvlxCheckParams with exactly this message. ADD_FAILURE runs only
    // if nothing is thrown, and an exception of another type escapes and fails the test.
    try {
        Note200({}, {{"cNF_B03", "123456789"}});
        ADD_FAILURE() << "a nine-digit cNF made a key";
    } catch (const EvlxCheckParams& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "O Código da nota(cNF) \"123456789\", excede o máximo de 8 dígitos (Manual 4.01)");
    }
}

TEST(Pl006LayoutTest, SugarCaneSupply) {
    // caneOf fills the cane header values after the item, then adds one FORDIA part per day, saves
    // and returns the cana element, which is empty when the note has none.
    const auto caneOf = [](const std::vector<FieldValues>& days, const FieldValues& cane) {
        TvlxDS_pl006j document;
        document.SetXMLDicionario(testing::ShippedDictionary200());
        document.Incluir();
        testing::FillMinimalHeader200(document);
        testing::AddMinimalItem200(document, "1");
        testing::Fill(document, cane);
        for (const FieldValues& day : days) {
            document.IncluirPart("FORDIA");
            testing::Fill(document, day);
        }
        document.Salvar();
        return Element(document.GetLoteNFe().at(0), "cana");
    };
    // With no cane values and no days, the note holds no cana element.
    EXPECT_EQ(caneOf({}, {}), "");
    // A day without quantity writes nothing; the quantity alone makes the group.
    EXPECT_EQ(caneOf({{{"dia_ZC05", "4"}}, {{"dia_ZC05", "5"}, {"qtde_ZC06", "3.5"}}}, {}),
              "<cana><forDia dia=\"5\"><qtde>3.5</qtde></forDia></cana>");
    // The header totals alone, without any day, are enough to write the group.
    EXPECT_EQ(caneOf({}, {{"safra_ZC02", "2010"}, {"vLiqFor_ZC15", "9.00"}}),
              "<cana><safra>2010</safra><vLiqFor>9.00</vLiqFor></cana>");
}

}  // namespace
}  // namespace trevolan
