#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "danfe_test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "platform/exception.h"

// A signature digests the document without its comments, so comments can be added to a signed
// invoice without breaking it: the readers take nothing from a comment, a processing instruction
// or the markup written inside a CDATA section.
namespace trevolan::testing {
namespace {

class DanfeContentTest : public DanfeReaderTest {
protected:
    // The failure message of a fill, "" when it passes.
    std::string Outcome(std::string xml, Manual manual) {
        auto& reader = Prepare(std::move(xml), manual);
        try {
            reader.PopulaDataSet();
            return "";
        } catch (const Exception& error) {
            return error.Message();
        }
    }
};

constexpr std::string_view kFakeBill =
    "<dup><nDup>999</nDup><dVenc>2011-12-06</dVenc><vDup>175633.01</vDup></dup>";

TEST_F(DanfeContentTest, HiddenBillsAndBatchesAreNeverRead) {
    const std::string bill(kFakeBill);
    struct Case {
        std::string name;
        std::string xml;
        std::vector<std::string> bills;
        std::string box;  // the additional-information box
        int batches;
    };
    const std::string billLine = "Duplicata Num.: 123-1, Venc.: 05/12/2011, Valor: 13754.50\r\n";
    const std::string order = "Pedido do cliente 1035\r\n";
    const Case cases[] = {
        {"commented bill under cobr",
         AuthorisedNote({{"<cobr>", "<cobr><!--" + bill + "-->"}}),
         {"123-1"},
         billLine + order,
         0},
        {"bill in a processing instruction",
         AuthorisedNote({{"<cobr>", "<cobr><?bill " + bill + "?>"}}),
         {"123-1"},
         billLine + order,
         0},
        {"CDATA bill under cobr",
         AuthorisedNote({{"<nFat>123</nFat>", "<nFat><![CDATA[" + bill + "]]></nFat>"}}),
         {"123-1"},
         billLine + order,
         0},
        // Without real bills the note prints no bill line; the CDATA prints as the text it is.
        {"CDATA bill inside infCpl",
         WithoutElement(AuthorisedNote({{"Pedido do cliente 1035",
                                         "<![CDATA[<dup><nDup>999</nDup></dup>]]>"}}),
                        "cobr"),
         {},
         "<dup><nDup>999</nDup></dup>\r\n",
         0},
        {"commented batch",
         AuthorisedNote({{"cliente 1035", "cliente<!--<med>--> 1035"}}),
         {"123-1"},
         billLine + order,
         0},
    };
    for (const Case& test : cases) {
        Fill(test.xml);
        EXPECT_EQ(Column(reader_->GetDataSourceCobranca(), "NumDuplicata"), test.bills)
            << test.name;
        EXPECT_EQ(DadosField("ObsContribuinte"), test.box) << test.name;
        EXPECT_EQ(reader_->GetDataSourceMed().RecordCount(), test.batches) << test.name;
    }
}

// A comment placed before the note, or inside it, holding another emission type leaves the
// note's own: a note that may not be printed is refused as it always was.
TEST_F(DanfeContentTest, ACommentNeverChangesTheEmissionTypeOrTheSignature) {
    const std::string comment = "<!--<tpEmis>2</tpEmis>-->";
    const std::string withoutProtocol = WithoutElement(AuthorisedNote(), "protNFe");
    const std::string refused = AuthorisedNote({{"<cStat>100</cStat>", "<cStat>110</cStat>"}});
    const std::string normalScan = "O Xml não é válido para impressão em modo Normal / SCAN";
    const std::string notAuthorised = "Danfe não autorizada para Impressão.";
    struct Case {
        std::string name;
        std::string xml;
        std::string outcome;
    };
    const Case cases[] = {
        {"before nfeProc, no protNFe",
         ReplaceAll(withoutProtocol, "<nfeProc", comment + "<nfeProc"), normalScan},
        {"before nfeProc, cStat 110", ReplaceAll(refused, "<nfeProc", comment + "<nfeProc"),
         notAuthorised},
        {"inside ide, cStat 110", ReplaceAll(refused, "<ide>", "<ide>" + comment), notAuthorised},
        {"as a processing instruction, cStat 110",
         ReplaceAll(refused, "<nfeProc", "<?x <tpEmis>2</tpEmis>?><nfeProc"), notAuthorised},
    };
    for (const Case& test : cases) {
        for (const Manual manual : {Manual::V30, Manual::V40}) {
            EXPECT_EQ(Outcome(test.xml, manual), test.outcome)
                << test.name << " " << ManualName(manual);
        }
    }
    // The 2.0.2a check asks for a signature, which a comment does not give.
    EXPECT_EQ(Outcome(ReplaceAll(WithoutElement(AuthorisedNote(), "Signature"), "<nfeProc",
                                 "<!--<Signature/>--><nfeProc"),
                      Manual::V202),
              "A Nota não possui Assinatura");
}

}  // namespace
}  // namespace trevolan::testing
