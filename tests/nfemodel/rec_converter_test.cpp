/*
 * Tests the parser that splits pipe-separated text into records, and the converter that turns such
 * text into note XML. Records gathers each record the parser reports into a compact string, so a
 * whole parse compares as one vector. ConvertedWith runs the converter with the dictionary its
 * schema version needs. Fields flattens the infNFe element into path=value strings, so converted
 * output and a reference XML compare field by field. The sample-pair test skips itself when the
 * shared samples or schemas are absent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions.h"
#include "foundation/schema_validator.h"
#include "foundation/xml_document.h"
#include "foundation/xml_node.h"
#include "layout200_fixture.h"
#include "nfemodel/nfe_data_sets.h"
#include "nfemodel/nfe_rec_to_ds.h"
#include "nfemodel/rec_parser.h"

namespace trevolan {
namespace {

// Every record the parser raises, as "GROUP:position=value,…".
std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> records;
    TvlxRecParser parser;
    // The callback runs during Execute, once for each record, and appends to records by reference;
    // every element must carry the group of its own record.
    parser.SetOnGroupSelected([&](const std::string& group, const std::vector<TRecElements>& elements) {
        std::string record = group + ":";
        for (const TRecElements& element : elements) {
            EXPECT_EQ(element.Group, group);
            record += std::to_string(element.Index) + "=" + element.Value + ",";
        }
        records.push_back(record);
    });
    parser.SetREC(text);
    parser.Execute();
    return records;
}

TEST(RecParserTest, SplitsLinesIntoRecordsOfPositionedValues) {
    struct Case {
        const char* text;
        std::vector<std::string> records;
    };
    // Per these cases, the trailing pipe is optional, an empty field still gets its position,
    // surrounding blanks and CRLF are trimmed while blanks inside a value stay, and a lower-case
    // ID comes out upper-case. Blank lines and a lone \r separate records. The W and A lines each
    // report one record with an empty group and no values, and empty input reports no record.
    const Case cases[] = {
        {"C|Empresa|Fantasia|", {"C:2=Empresa,3=Fantasia,"}},
        {"C|Empresa|Fantasia", {"C:2=Empresa,3=Fantasia,"}},
        {"C||Fantasia|", {"C:2=,3=Fantasia,"}},
        {"  h|1| x |  \r\n", {"H:2=1,3= x ,"}},
        {"W|", {":"}},
        {"W", {":"}},
        {"A|end_of_line|2.00|", {":"}},
        {"\r\n   \t\n\nB|35|\rC|a|", {"B:2=35,", "C:2=a,"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Records(c.text), c.records) << c.text;
}

TEST(RecParserTest, ReadsAnExistingFileAndTakesAnyOtherValueAsText) {
    testing::TemporaryFolder folder;
    // The file begins with a UTF-8 byte order mark and ends with CRLF; the expected record shows
    // the mark is dropped and the accented name kept.
    const std::string file = folder.Write("nota.txt", "\xEF\xBB\xBF" "C|Jos\xC3\xA9|\r\n");
    EXPECT_EQ(Records(file), std::vector<std::string>{"C:2=José,"});
    // A text naming the file on a line of its own is content, never a path.
    EXPECT_EQ(Records(file + "\n"), std::vector<std::string>{":"});
}

// errors is optional; when given, it receives the converter's error list after conversion. pl_006j
// takes ShippedDictionary200 and any other version takes ShippedDictionary110.
std::string ConvertedWith(const std::string& text, TVersaoEsquema versao, StringList* errors = nullptr) {
    TvlxNFeRecToDs converter;
    converter.SetVersaoEsquema(versao);
    converter.SetXMLDicionario(versao == TVersaoEsquema::pl_006j ? testing::ShippedDictionary200()
                                                                 : testing::ShippedDictionary110());
    converter.SetTXT(text);
    std::string lote = converter.ConverterXML();
    if (errors) *errors = converter.ErrorList();
    return lote;
}

// "path=text" for every element without child elements and "path@name=value" for every
// attribute, in document order, below the element given.
void Flatten(const XmlNode& node, const std::string& path, std::vector<std::string>& out) {
    for (std::size_t i = 0; i < node.Attributes().Length(); ++i) {
        const XmlNode attribute = node.Attributes().Item(i);
        // xmlns attributes are skipped, so namespace declarations never become fields.
        if (attribute.LocalName() != "xmlns") out.push_back(path + "@" + attribute.LocalName() + "=" + attribute.Text());
    }
    bool hasElements = false;
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
        // Only element children count. A node with none is a leaf, and its Text() becomes the
        // value; for example, <cUF>35</cUF> under infNFe/ide yields "infNFe/ide/cUF=35".
        if (child.Raw()->type != XML_ELEMENT_NODE) continue;
        hasElements = true;
        Flatten(child, path + "/" + child.LocalName(), out);
    }
    if (!hasElements) out.push_back(path + "=" + node.Text());
}

std::vector<std::string> Fields(const std::string& xml) {
    TvlxCustomXML document;
    document.SetWhiteSpace(WhiteSpace::Strip);
    document.SetXml(xml);
    XmlNode infNFe = document.DocumentElement();
    // The root may be infNFe itself or a wrapper around it. In the second case, the loop walks the
    // root's children until one is named infNFe.
    if (infNFe.LocalName() != "infNFe") infNFe = infNFe.FirstChild();
    while (infNFe && infNFe.LocalName() != "infNFe") infNFe = infNFe.NextSibling();
    std::vector<std::string> fields;
    Flatten(infNFe, "infNFe", fields);
    return fields;
}

TEST(RecToDsTest, ThePublishedSamplePairConvertsFieldByFieldAndIsValid) {
    const std::string samples = testing::SharedSamplesFolder();
    if (samples.empty()) GTEST_SKIP() << "the sample invoices (../shared/samples) are absent";
    StringList errors;
    const std::string lote = ConvertedWith(samples + "/txt/nfe200-pair.txt", TVersaoEsquema::pl_006j, &errors);
    EXPECT_EQ(errors.Count(), 0u) << errors.Text();
    // The first CRLF must be the batch's last two characters, so the batch is one line; those two
    // characters are cut off next.
    ASSERT_EQ(lote.size() - lote.find("\r\n"), 2u) << "one note, one line";
    const std::string infNFe = lote.substr(0, lote.size() - 2);

    std::vector<std::string> expected = Fields(testing::ReadFile(samples + "/txt/nfe200-pair.xml"));
    // The sample's text has two blanks in infAdProd where its XML has one.
    for (std::string& field : expected)
        if (field.starts_with("infNFe/det/infAdProd=")) field = "infNFe/det/infAdProd=BLUE HEAVEN F01946  LOTE XXXX";
    EXPECT_EQ(Fields(infNFe), expected);

    if (testing::SharedSchemasFolder().empty())
        GTEST_SKIP() << "the published schemas (../shared/schemas) are absent";
    // The bare infNFe is wrapped in a namespaced NFe and signed before being checked against the
    // 2.00 schema. The test expects the validator to return empty text.
    const std::string nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + infNFe + "</NFe>";
    EXPECT_EQ(ValidateXmlWithSchema(testing::SignNFeXml(nfe), "http://www.portalfiscal.inf.br/nfe",
                                    testing::SharedSchemasFolder() + "/PL_006j/nfe_v2.00.xsd"),
              "");
}

}  // namespace
}  // namespace trevolan
