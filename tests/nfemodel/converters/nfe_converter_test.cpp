/*
 * Tests the converter entry point: how it normalises the templates folder, where the dictionary
 * layout finds its dictionaries, and what the other layouts need before reading any text. It also
 * checks how ConvertToXml dispatches each layout and what ErrosUltimaConversao keeps after a
 * conversion. The sample invoice check runs only when the shared samples exist, and the test
 * reports a skip at its end otherwise.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "nfemodel/converters/nfe_converter.h"

namespace trevolan {
namespace {

TEST(NFeConverterTest, TemplatesFolderGetsATrailingSeparator) {
    struct Case {
        const char* value;
        const char* expected;
    };
    TvlxNFeConverter converter;
    // A separator is added only when missing, an empty value stays empty and a trailing backslash
    // counts as a separator.
    for (const Case& c : {Case{"", ""}, Case{"/dados/Templates", "/dados/Templates/"},
                          Case{"/dados/Templates/", "/dados/Templates/"},
                          Case{"Templates\\vm40\\", "Templates\\vm40\\"}}) {
        converter.SetDiretorioTemplates(c.value);
        EXPECT_EQ(converter.GetDiretorioTemplates(), c.expected) << c.value;
    }
}

TEST(NFeConverterTest, TheDictionaryLayoutReadsTheProgramsTemplatesFolder) {
    testing::TemporaryFolder program;
    program.Write("Templates/Conversor/dicCabecalho.txt",
                  "C|\r\ninfNFe Id*|\r\ncUF|CNPJ|mod|serie|nNF|cNF|dEmi|\r\n");
    program.Write("Templates/Conversor/dicDetalhe.txt", "D|\r\nxProd|\r\n");
    program.Write("Templates/Conversor/dicRodape.txt", "R|\r\n/infNFe|\r\n");
    const std::string text = program.Write(
        "nota.txt",
        "C|\r\ninfNFe|\r\n35|99999999000191|55|1|7|123456789|2009-05-20|\r\nD|\r\nCaneta|\r\nR|\r\n"
        "/infNFe|\r\n");
    // The dictionaries are written only under the program folder, and the templates folder points
    // at an empty folder. A correct result shows the dictionary layout ignores the templates
    // setting.
    testing::ProgramFolderOverride override(program.Path());
    TvlxNFeConverter converter;
    testing::TemporaryFolder elsewhere;
    converter.SetDiretorioTemplates(elsewhere.Path());
    const std::string xml =
        converter.ConvertToXml(text, "1.10", TLayoutConvKind::lkTXTDic, TVersaoEsquema::pl_005f);
    // The Id begins with the state, year and month of dEmi, CNPJ, model and series from the text's
    // header line.
    EXPECT_EQ(xml.find("<infNFe Id=\"NFe35090599999999000191550010000000071"), 0u) << xml;
    EXPECT_NE(xml.find("<xProd>Caneta</xProd></infNFe>"), std::string::npos) << xml;
}

TEST(NFeConverterTest, TheOtherLayoutsNeedTheDictionaryBeforeAnyTextIsRead) {
    testing::TemporaryFolder templates;
    TvlxNFeConverter converter;
    converter.SetDiretorioTemplates(templates.Path());
    // Even an empty text fails first on the missing NFeDataSets.xml of the templates folder.
    for (TLayoutConvKind layout : {TLayoutConvKind::lkTXTDataSet, TLayoutConvKind::lkTXTRec}) {
        try {
            converter.ConvertToXml("", "2.00", layout, TVersaoEsquema::pl_006j);
            ADD_FAILURE() << "no exception";
        } catch (const EvlxTemplateNotFoundException& error) {
            EXPECT_EQ(error.Message(), "Arquivo de template do conversor não encontrado: " +
                                           templates.Path() + "Conversor/NFeDataSets.xml");
        }
    }
    // A value outside the three layouts is refused with the conversion exception.
    EXPECT_THROW(converter.ConvertToXml("", "2.00", static_cast<TLayoutConvKind>(3),
                                        TVersaoEsquema::pl_006j),
                 EvlxNFEConvertDateException);
}

TEST(NFeConverterTest, DispatchesTheTextLayoutsAndKeepsTheLastValueErrors) {
    TvlxNFeConverter converter;
    converter.SetDiretorioTemplates(testing::SourceFolder() + "data/Templates/vm40");
    // A text of INCLUIR and CANCELAR alone gives no note and an empty result.
    EXPECT_EQ(converter.ConvertToXml("INCLUIR\r\nCANCELAR\r\n", "", TLayoutConvKind::lkTXTDataSet,
                                     TVersaoEsquema::pl_006j),
              "");
    // A note whose mandatory values are missing fails at the end of the text.
    EXPECT_THROW(converter.ConvertToXml("A|2.00||\r\nQ99|x|\r\n", "", TLayoutConvKind::lkTXTRec,
                                        TVersaoEsquema::pl_006j),
                 EvlxDataSetException);
    // A conversion that throws leaves no recorded errors behind.
    EXPECT_EQ(converter.ErrosUltimaConversao().Count(), 0u);

    const std::string samples = testing::SharedSamplesFolder();
    if (!samples.empty()) {
        testing::TemporaryFolder folder;
        const std::string text = folder.Write(
            "nota.txt", testing::ReadFile(samples + "/txt/nfe200-pair.txt") + "\r\nQ99|x|\r\n");
        const std::string xml =
            converter.ConvertToXml(text, "", TLayoutConvKind::lkTXTRec, TVersaoEsquema::pl_006j);
        EXPECT_EQ(xml.find("<infNFe Id=\"NFe35101158716523000119550010000000011003000000\""), 0u);
        EXPECT_EQ(converter.ErrosUltimaConversao().Text(),
                  "EXCEPTION, EvlxDataSetFieldNotFoundException, Não foi encontrado campo "
                  "configurado para o Grupo Q99 na posição 2\r\n");
    }

    const std::string random = converter.GeraNFs_Random(2, "35", "99999999000191", "2.00");
    // Two random notes come out back to back, so the second infNFe starts right after the first
    // one closes.
    EXPECT_NE(random.find("</infNFe><infNFe Id=\"NFe35"), std::string::npos);
    if (samples.empty()) GTEST_SKIP() << "the sample invoices (../shared/samples) are absent";
}

}  // namespace
}  // namespace trevolan
