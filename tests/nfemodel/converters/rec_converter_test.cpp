/*
 * Exercises the pipe-separated record text from two sides: the parser, which splits each line into
 * a group name and numbered values and hands every record to a callback, and the converter, which
 * runs those records through a version's dictionary and returns a batch of note XML. Records turns
 * the parser's callbacks into comparable strings, and ConvertedWith wraps one conversion with its
 * version, dictionary and error list. Fields flattens note XML into path=value strings, so a
 * converted note can be compared field by field with a sample. Most converted notes are also
 * checked against the shipped schema of their version.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/xml_document.h"
#include "foundation/xml/xml_node.h"
#include "nfemodel/layout200_fixture.h"
#include "nfemodel/nfe_data_sets.h"
#include "nfemodel/converters/nfe_rec_to_ds.h"
#include "nfemodel/converters/rec_parser.h"
#include "nfemodel/rec_text_fixture.h"
#include "nfemodel/schema_fixture.h"

namespace trevolan {
namespace {

// Every record the parser raises, as "GROUP:position=value,…".
std::vector<std::string> Records(const std::string& text) {
    std::vector<std::string> records;
    TvlxRecParser parser;
    // The callback gets a group with all of its elements at once. Each element is checked to carry
    // that same group, and its index and value are appended, so "C|a|" becomes "C:2=a,": the first
    // value of a line is numbered 2.
    parser.SetOnGroupSelected(
        [&](const std::string& group, const std::vector<TRecElements>& elements) {
            std::string record = group + ":";
            for (const TRecElements& element : elements) {
                EXPECT_EQ(element.Group, group);
                record += std::to_string(element.Index) + "=" + element.Value + ",";
            }
            records.push_back(record);
        });
    // SetREC accepts either the path of an existing file or the text itself, as the file test
    // below shows; Execute then raises one callback per record.
    parser.SetREC(text);
    parser.Execute();
    return records;
}

TEST(RecParserTest, SplitsLinesIntoRecordsOfPositionedValues) {
    struct Case {
        const char* text;
        std::vector<std::string> records;
    };
    // The cases show the rules: a trailing pipe is optional, and an empty value keeps its
    // position. Leading blanks and the line end are dropped while blanks inside a value stay, and
    // a lower-case group is raised upper-case. A bare CR also ends a line, and blank lines raise
    // nothing. The W and A lines shown are raised as an empty group without values.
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
    // Neither the leading bytes before the group nor the CR LF end reach the record, and the UTF-8
    // value arrives unchanged.
    const std::string file = folder.Write("nota.txt",
                                          "\xEF\xBB\xBF"
                                          "C|Jos\xC3\xA9|\r\n");
    EXPECT_EQ(Records(file), std::vector<std::string>{"C:2=José,"});
    // A text naming the file on a line of its own is content, never a path.
    EXPECT_EQ(Records(file + "\n"), std::vector<std::string>{":"});
}

// Version pl_006j gets the 2.00 dictionary and every other version the 1.10 one. When errors is
// given, it receives the converter's list of errors that did not end the conversion.
std::string ConvertedWith(const std::string& text, TVersaoEsquema versao,
                          StringList* errors = nullptr) {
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
        // An attribute named xmlns is left out, so namespace declarations do not count as fields.
        if (attribute.LocalName() != "xmlns")
            out.push_back(path + "@" + attribute.LocalName() + "=" + attribute.Text());
    }
    bool hasElements = false;
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
        // Only element children count; text and other nodes are passed over, so an element holding
        // just text is a leaf written once with its text. For <a x="1"><b>2</b></a> the fields are
        // a@x=1 and a/b=2.
        if (child.Raw()->type != XML_ELEMENT_NODE) continue;
        hasElements = true;
        Flatten(child, path + "/" + child.LocalName(), out);
    }
    if (!hasElements) out.push_back(path + "=" + node.Text());
}

std::vector<std::string> Fields(const std::string& xml) {
    TvlxCustomXML document;
    // Whitespace handling is set before the XML is loaded, so the layout of a sample file does not
    // enter the compared texts.
    document.SetWhiteSpace(WhiteSpace::Strip);
    document.SetXml(xml);
    XmlNode infNFe = document.DocumentElement();
    // A converted note starts at infNFe itself, while a sample may wrap it; then the first child
    // and its siblings are searched, one level down only.
    if (infNFe.LocalName() != "infNFe") infNFe = infNFe.FirstChild();
    while (infNFe && infNFe.LocalName() != "infNFe") infNFe = infNFe.NextSibling();
    std::vector<std::string> fields;
    Flatten(infNFe, "infNFe", fields);
    return fields;
}

TEST(RecToDsTest, ThePublishedSamplePairConvertsFieldByFieldAndIsValid) {
    const std::string samples = testing::SharedSamplesFolder();
    // The test is skipped, not failed, when the published samples cannot be found.
    if (samples.empty()) GTEST_SKIP() << "the sample invoices (../shared/samples) are absent";
    StringList errors;
    const std::string lote =
        ConvertedWith(samples + "/txt/nfe200-pair.txt", TVersaoEsquema::pl_006j, &errors);
    EXPECT_EQ(errors.Count(), 0u) << errors.Text();
    // The first CR LF must be the last two characters: in a batch of 500 characters it sits at
    // 498, giving 2, so the batch holds one note on one line.
    ASSERT_EQ(lote.size() - lote.find("\r\n"), 2u) << "one note, one line";
    const std::string infNFe = lote.substr(0, lote.size() - 2);

    std::vector<std::string> expected = Fields(testing::ReadFile(samples + "/txt/nfe200-pair.xml"));
    // The sample's text has two blanks in infAdProd where its XML has one.
    for (std::string& field : expected)
        if (field.starts_with("infNFe/det/infAdProd="))
            field = "infNFe/det/infAdProd=BLUE HEAVEN F01946  LOTE XXXX";
    // Both lists are in document order, so the comparison also checks that every element and
    // attribute sits in the sample's place.
    EXPECT_EQ(Fields(infNFe), expected);

    EXPECT_EQ(testing::SchemaVerdict(infNFe, "vm40/nfe_v2.00.xsd"), "");
}

TEST(RecToDsTest, RecordsStartNotesItemsAndRepeatableParts) {
    // A count header line precedes two notes. The first has two references, two items, an import
    // declaration followed by its two additions, and two volumes each followed by their seals,
    // plus a fiscal observation. The second is bare, to show that the parts of one note do not
    // carry into the next.
    const std::string text = "notafiscal|2\n" + testing::RecHeader200("1") +
                             "B13|35100599999999000191550010000012331000012351|\n"
                             "B14|35|0904|99999999000191|01|1|77|\n" +
                             testing::RecItem200("1") +
                             "I18|0912345678|2010-04-01|Santos|SP|2010-04-02|EXP1|\n"
                             "I25|1|1|FAB1||\n"
                             "I25|2|1|FAB2||\n" +
                             testing::RecItem200("2") + testing::kRecTotals200 +
                             "X26|1|Caixa||||||\nX33|L1|\nX33|L2|\n"
                             "X26|2|Caixa||||||\nX33|L3|\n"
                             "Z|Fisco||\nZ07|Regime|Especial|\n" +
                             testing::RecHeader200("2") + testing::RecItem200("1") +
                             testing::kRecTotals200;
    StringList errors;
    const std::string lote = ConvertedWith(text, TVersaoEsquema::pl_006j, &errors);
    // X26 carries six values and two empty extra ones beyond the layout.
    EXPECT_EQ(errors.Text(),
              "EXCEPTION, EvlxDataSetFieldNotFoundException, Não foi encontrado campo configurado "
              "para o Grupo X26 na posição 8\r\n"
              "EXCEPTION, EvlxDataSetFieldNotFoundException, Não foi encontrado campo configurado "
              "para o Grupo X26 na posição 8\r\n");
    const std::vector<std::string> notes = testing::NonEmptyLines(lote);
    ASSERT_EQ(notes.size(), 2u);
    const std::string& first = notes[0];
    EXPECT_NE(first.find("<nNF>1</nNF>"), std::string::npos);
    EXPECT_NE(notes[1].find("<nNF>2</nNF>"), std::string::npos);
    // Each reference record opens its own NFref, in the order of the lines.
    EXPECT_NE(
        first.find("<NFref><refNFe>35100599999999000191550010000012331000012351</refNFe></NFref>"
                   "<NFref><refNF><cUF>35</cUF><AAMM>0904</AAMM>"),
        std::string::npos);
    EXPECT_NE(first.find("<det nItem=\"2\">"), std::string::npos);
    // Each I25 line becomes an adi inside the I18 declaration that precedes it.
    EXPECT_NE(first.find("<cExportador>EXP1</cExportador><adi><nAdicao>1</nAdicao>"),
              std::string::npos);
    EXPECT_NE(first.find("<adi><nAdicao>2</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB2"),
              std::string::npos);
    // An X33 seal goes into the volume opened by the latest X26, so L1 and L2 land in the first
    // volume and L3 in the second.
    EXPECT_NE(
        first.find("<vol><qVol>1</qVol><esp>Caixa</esp><lacres><nLacre>L1</nLacre></lacres>"
                   "<lacres><nLacre>L2</nLacre></lacres></vol>"
                   "<vol><qVol>2</qVol><esp>Caixa</esp><lacres><nLacre>L3</nLacre></lacres></vol>"),
        std::string::npos)
        << first;
    EXPECT_NE(first.find("<obsFisco xCampo=\"Regime\"><xTexto>Especial</xTexto></obsFisco>"),
              std::string::npos);
    // The second note has no Z07 line, so it must carry no obsFisco.
    EXPECT_EQ(notes[1].find("<obsFisco"), std::string::npos);

    for (const std::string& note : notes) {
        EXPECT_EQ(testing::SchemaVerdict(note, "vm40/nfe_v2.00.xsd"), "");
    }
}

TEST(RecToDsTest, FailingActionsEndTheConversionWhileValueErrorsAreListed) {
    // The 1.10 dictionary has no sugar-cane parts.
    try {
        ConvertedWith(testing::RecHeader200("1") + "ZC01|2010/2011|05/2010|||||||\n",
                      TVersaoEsquema::pl_005f);
        FAIL() << "no exception";
    } catch (const EvlxDataSetException& error) {
        EXPECT_STREQ(error.what(), "Parte CANA não encontrada.");
    }
    // A note without its mandatory values fails when the end of the text saves it.
    EXPECT_THROW(ConvertedWith("A|2.00|NFe|\n", TVersaoEsquema::pl_006j), EvlxDataSetException);

    // Here the converter fills a data sets object given by the caller instead of returning XML;
    // the version and dictionary are set on that object, not on the converter.
    TvlxNFeRecToDs converter;
    TvlxNFeDataSets facade;
    facade.SetVersaoEsquema(TVersaoEsquema::pl_006j);
    facade.SetXMLDicionario(testing::ShippedDictionary200());
    converter.SetTXT(testing::RecHeader200("7") + testing::RecItem200("1") + "W|1|\n" +
                     testing::kRecTotals200);
    converter.Converter(facade);
    EXPECT_EQ(converter.ErrorList().Count(), 1u) << "W carries no value of its own";
    EXPECT_EQ(facade.GetLoteNFe().size(), 1u);
    // The ignore list holds the two names NOTA FISCAL and NOTAFISCAL, each on a line ended by CR
    // LF.
    EXPECT_EQ(converter.IgnoreList().Text(), "NOTA FISCAL\r\nNOTAFISCAL\r\n");
}

TEST(RecToDsTest, ANoteOfLayout110ConvertsWithTheFirstDictionaryAndIsValid) {
    // A complete 1.10 note: issuer, recipient, pickup place, and one item with a medicine lot and
    // its tax parts. It also has totals, transport with a trailer, billing, and additional
    // information.
    const std::string text =
        "A|1.10|NFe|\n"
        "B|35|123456789|Venda|1|55|1|9|2009-05-20|2009-05-21|1|3550308|1|1|0|2|1|0|1.0|\n"
        "B13|35090599999999000191550010000000081123456780|\n"
        "C|Emitente Ltda|Fantasia|123456789012||||\nC02|99999999000191|\n"
        "C05|Rua A|1||Centro|3550308|Sao Paulo|SP|01001000|1058|Brasil||\n"
        "E|Destino SA|ISENTO||\nE02|11222333000181|\n"
        "E05|Rua B|2||Bairro|3304557|Rio de Janeiro|RJ||||\n"
        "F|11222333000181|Rua C|3||Industrial|3550308|Sao Paulo|SP|\n"
        "H|1|Obs|\nI|P1||Produto|||00|5102|UN|2.0000|10.0000|20.00||UN|2.0000|10.0000||||\n"
        "K|L1|1.000|2009-01-01|2011-01-01|12.34|\n"
        "M|\nN|\nN08|0|60|20.00|3.60|\nO|||||999|\nO07|50|2.00|\nO10|20.00|10.00|\n"
        "Q|\nQ03|03|2.0000|0.5000|1.00|\nS|\nS05|99|0.50|\nS07|10.00|5.00|\n"
        "W|\nW02|0.00|0.00|0.00|0.00|20.00|0.00|0.00|0.00|0.00|2.00|1.00|0.50|0.00|22.00|\n"
        "W23|0.10|||||||\n"
        "X|1|\nX03|Transportes||Rua D|SP|Campinas|\nX04|11222333000181|\nX18|ABC1234|SP||\n"
        "X22|DEF5678|PR||\nY|\nY02|F1|22.00||22.00|\nY07|1|2009-06-20|22.00|\n"
        "Z||Complemento|\nZ04|Pedido|123|\nZ10|PROC1|0|\nZA|SP|Santos|\nZB|EMP1||\n";
    StringList errors;
    const std::vector<std::string> notes =
        testing::NonEmptyLines(ConvertedWith(text, TVersaoEsquema::pl_005f, &errors));
    EXPECT_EQ(errors.Count(), 0u) << errors.Text();
    ASSERT_EQ(notes.size(), 1u);
    // Each fragment ties one group of records to its XML. For example, N08 with 0|60|20.00|3.60
    // must fill orig, CST, vBCST and vICMSST in that order.
    for (const char* group :
         {"<ICMS60><orig>0</orig><CST>60</CST><vBCST>20.00</vBCST><vICMSST>3.60</vICMSST>",
          "<IPITrib><CST>50</CST><vBC>20.00</vBC><pIPI>10.00</pIPI><vIPI>2.00</vIPI>",
          "<PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd>", "<med><nLote>L1</nLote>",
          "<retirada><CNPJ>11222333000181</CNPJ>", "<reboque><placa>DEF5678</placa>",
          "<genero>00</genero>", "<infAdProd>Obs</infAdProd>"})
        EXPECT_NE(notes[0].find(group), std::string::npos) << group << "\n" << notes[0];

    EXPECT_EQ(testing::SchemaVerdict(notes[0], "vm30/nfe_v1.10.xsd"), "");
}

// The smallest note of each version in the public layout, around the given recipient and
// transport records.
std::string PublicLayoutNote(TVersaoEsquema versao, const std::string& recipient,
                             const std::string& transport) {
    const bool v200 = versao == TVersaoEsquema::pl_006j;
    return std::string(v200
                           ? "A|2.00|NFe|\n"
                             "B|35|00001234|Venda|0|55|1|5|2010-05-20|||1|3550308|1|1|0|2|1|0|1.0|"
                             "||\n"
                             "C|Emitente Ltda||123456789012||||3|\n"
                           : "A|1.10|NFe|\n"
                             "B|35|00001234|Venda|0|55|1|5|2009-05-20||1|3550308|1|1|0|2|1|0|1.0|\n"
                             "C|Emitente Ltda||123456789012||||\n") +
           "C02|99999999000191|\nC05|Rua A|1||Centro|3550308|Sao Paulo|SP|01001000||||\n" +
           recipient +
           (v200 ? "H|1||\nI|P1||Produto|30049099||5102|UN|2.0000|10.0000|20.00||UN|2.0000|"
                   "10.0000|||||1|||\n"
                 : "H|1||\nI|P1||Produto|||00|5102|UN|2.0000|10.0000|20.00||UN|2.0000|10.0000|"
                   "|||\n") +
           "M|\nN|\nN06|0|40|\nQ|\nQ04|07|\nS|\nS04|07|\n"
           "W|\nW02|0.00|0.00|0.00|0.00|20.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|20.00|\n" +
           transport;
}

// A text is read as UTF-8 when it is and as Windows-1252 otherwise, so its values reach the
// writer as UTF-8; characters that XML cannot hold are left out of the note.
TEST(RecToDsTest, EveryValueOfTheTextGivesAWellFormedNote) {
    struct Case {
        const char* name;
        const char* written;
    };
    // The first two names hold characters that XML cannot hold, and these vanish from xNome. The
    // third holds a byte that is not UTF-8 and an ampersand; it is expected back as Jose, with the
    // ampersand escaped.
    const Case cases[] = {
        {"Loja\xEF\xBF\xBE"
         "Um",
         "<xNome>LojaUm</xNome>"},
        {"\xEF\xBF\xBF"
         "Do\x01is",
         "<xNome>Dois</xNome>"},
        {"Jos\xE9 & Cia", "<xNome>Jose &amp; Cia</xNome>"},
    };
    for (const Case& c : cases) {
        const std::string recipient = "E|" + std::string(c.name) +
                                      "||\nE02|11222333000181|\n"
                                      "E05|Rua B|2||Bairro|3304557|Rio de Janeiro|RJ||||\n";
        const std::vector<std::string> notes = testing::NonEmptyLines(
            ConvertedWith(PublicLayoutNote(TVersaoEsquema::pl_006j, recipient, "X|0|\n"),
                          TVersaoEsquema::pl_006j));
        ASSERT_EQ(notes.size(), 1u) << c.name;
        EXPECT_NE(notes[0].find(c.written), std::string::npos) << notes[0];
        // Besides the schema, a separate XML parser must also accept each note as well formed.
        EXPECT_TRUE(testing::WellFormedForXmllint(notes[0])) << notes[0];
        EXPECT_EQ(testing::SchemaVerdict(notes[0], "vm40/nfe_v2.00.xsd"), "");
    }
}

// X03 carries xNome|IE|xEnder|UF|xMun in both published layouts. A recipient identified by CPF
// writes no CNPJ beside it; a foreign one keeps its empty CNPJ. Each note passes the shipped
// schema of its version.
TEST(RecToDsTest, TransportersAndRecipientsOfEitherVersionGiveValidNotes) {
    const std::string cpfRecipient =
        "E|Consumidor Final||\nE03|12345678909|\n"
        "E05|Rua B|2||Bairro|3304557|Rio de Janeiro|RJ||||\n";
    const std::string foreignRecipient =
        "E|Foreign Buyer Ltd||\nE02||\nE05|Main Street|1||Centre|9999999|EXTERIOR|EX||||\n";
    const std::string transporter =
        "X|0|\nX03|Transportes Ltda|ISENTO|Rua D, 10|SP|Campinas|\nX04|11222333000181|\n";
    struct Case {
        TVersaoEsquema versao;
        const char* schema;
        // A reference, so each case points at one of the strings above, which outlive the loop.
        const std::string& recipient;
        const char* dest;
    };
    const Case cases[] = {
        {TVersaoEsquema::pl_005f, "vm30/nfe_v1.10.xsd", cpfRecipient,
         "<dest><CPF>12345678909</CPF><xNome>"},
        {TVersaoEsquema::pl_006j, "vm40/nfe_v2.00.xsd", cpfRecipient,
         "<dest><CPF>12345678909</CPF><xNome>"},
        {TVersaoEsquema::pl_005f, "vm30/nfe_v1.10.xsd", foreignRecipient,
         "<dest><CNPJ></CNPJ><xNome>"},
        {TVersaoEsquema::pl_006j, "vm40/nfe_v2.00.xsd", foreignRecipient,
         "<dest><CNPJ></CNPJ><xNome>"},
    };
    for (const Case& c : cases) {
        StringList errors;
        const std::vector<std::string> notes = testing::NonEmptyLines(
            ConvertedWith(PublicLayoutNote(c.versao, c.recipient, transporter), c.versao, &errors));
        EXPECT_EQ(errors.Count(), 0u) << errors.Text();
        ASSERT_EQ(notes.size(), 1u) << c.schema;
        EXPECT_NE(notes[0].find(c.dest), std::string::npos) << notes[0];
        // The CNPJ comes from X04 yet is written before xNome from X03, and UF follows xMun. The
        // element order therefore follows the schema's sequence, not the order of records or
        // positions.
        EXPECT_NE(notes[0].find("<transporta><CNPJ>11222333000181</CNPJ><xNome>Transportes Ltda"
                                "</xNome><IE>ISENTO</IE><xEnder>Rua D, 10</xEnder>"
                                "<xMun>Campinas</xMun><UF>SP</UF></transporta>"),
                  std::string::npos)
            << notes[0];
        EXPECT_EQ(testing::SchemaVerdict(notes[0], c.schema), "") << notes[0];
    }
}

}  // namespace
}  // namespace trevolan
