/*
 * Tests the converter of TX2 text, where INCLUIR, SALVAR and part commands frame field=value
 * lines. A full note recorded as TX2 must give the same XML as that note filled into the data sets
 * directly. Lines that cannot be converted must be reported by their index, and a file path given
 * as text must be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "nfemodel/layout200_fixture.h"
#include "nfemodel/converters/nfe_conv_txt_data_set.h"
#include "nfemodel/nfe_data_sets.h"

namespace trevolan {
namespace {

std::string Convert(const std::string& tx2) {
    // Criar builds the converter, the version and dictionary are set before the text, and
    // Converter returns the batch of notes.
    auto converter = TvlxNFeConvTXTDataSet::Criar();
    converter->SetVersaoEsquema(TVersaoEsquema::pl_006j);
    converter->SetXMLDicionario(testing::ShippedDictionary200());
    converter->SetTXT(tx2);
    return converter->Converter();
}

TEST(Tx2ConverterTest, AFullNoteInTx2GivesTheXmlOfTheSameNoteFilledDirectly) {
    testing::Tx2Recorder recorder;
    // The same fill routine writes TX2 lines into the recorder here and sets fields directly on
    // the facade below, so the two outputs must match.
    testing::FillFullNote200(recorder, "2010-05-20");
    recorder.Salvar();
    recorder.Line("");
    testing::FillFullNote200(recorder, "2010-05-21");
    recorder.Line("INCLUIRPARTE=DUP");
    recorder.Line("nDup_Y08=3");
    recorder.Line("SALVARPARTE=DUP");
    // Only the first equals sign splits name from value, so xFant receives A=B.
    recorder.Line("xFant_C04=A=B");
    recorder.Line("SALVAR=x");

    TvlxNFeDataSets facade;
    facade.SetVersaoEsquema(TVersaoEsquema::pl_006j);
    facade.SetXMLDicionario(testing::ShippedDictionary200());
    testing::FillFullNote200(facade, "2010-05-20");
    facade.Salvar();

    const std::string lote = Convert(recorder.text);
    // From position 0, the batch must start with the directly filled note followed by CR LF.
    ASSERT_EQ(lote.find(facade.GetLoteNFe().at(0) + "\r\n"), 0u) << lote;
    const std::string second = lote.substr(facade.GetLoteNFe().at(0).size() + 2);
    EXPECT_EQ(second.size() - second.find("\r\n"), 2u) << "two notes, each ended by CR LF";
    EXPECT_NE(second.find("<xFant>A=B</xFant>"), std::string::npos);
    EXPECT_NE(second.find("<dup><nDup>3</nDup></dup></cobr>"), std::string::npos);
}

TEST(Tx2ConverterTest, LinesThatCannotBeConvertedAreNamedByTheirIndex) {
    struct Case {
        std::string text;
        const char* className;
        std::string message;
    };
    const std::string fieldError = "Não foi possível converter a Linha: [";
    const Case cases[] = {
        {"incluir", "EvlxNFeConvTX2", fieldError + "0] incluir\rErro: Campo  não encontrado"},
        {"INCLUIR\r\nCNPJ_C02 = 1", "EvlxNFeConvTX2",
         fieldError + "1] CNPJ_C02 = 1\rErro: Campo CNPJ_C02  não encontrado"},
        {"INCLUIR\r\n\r\n   ", "EvlxNFeConvTX2",
         fieldError + "2]    \rErro: Campo  não encontrado"},
        {"INCLUIR\r\nnItem_H02=1", "EvlxNFeConvTX2",
         fieldError +
             "1] nItem_H02=1\rErro: H: Conjunto de dados não está em modo de edição ou inclusão"},
        {"INCLUIR\r\nINCLUIRPARTE=NADA", "EvlxDataSetException", "Parte NADA não encontrada."},
        {"INCLUIR\r\nINCLUIRPARTE", "EvlxDataSetException", "Parte INCLUIRPARTE não encontrada."},
        {"INCLUIR\r\nxNome_C03=Empresa", "EvlxNFeDataSetException", "NFe não foi Salva."},
        {"", "EvlxNFeDataSetException", "Conteúdo a ser convertido é inválido."},
    };
    for (const Case& c : cases) {
        try {
            Convert(c.text);
            ADD_FAILURE() << "no exception: " << c.text;
        } catch (const Exception& error) {
            EXPECT_STREQ(error.ClassName(), c.className) << c.text;
            EXPECT_EQ(error.Message(), c.message) << c.text;
        }
    }
}

TEST(Tx2ConverterTest, ReadsAFileAndKeepsItsTextWhenNewContentIsEmpty) {
    testing::TemporaryFolder folder;
    const std::string file = folder.Write("nota.tx2", "\xEF\xBB\xBFINCLUIR\r\nCANCELAR\r\n");
    auto converter = TvlxNFeConvTXTDataSet::Criar();
    converter->SetVersaoEsquema(TVersaoEsquema::pl_006j);
    converter->SetXMLDicionario(testing::ShippedDictionary200());
    // Given a path, SetTXT reads the file; an empty text then throws and leaves the earlier text
    // in place.
    converter->SetTXT(file);
    EXPECT_THROW(converter->SetTXT(""), EvlxNFeDataSetException);
    EXPECT_EQ(converter->GetTXT(), file);
    TvlxNFeDataSets* facade = nullptr;
    // With a null pointer passed in, the converter supplies the data sets. INCLUIR followed by
    // CANCELAR leaves no note and the set browsing.
    converter->Converter(facade);
    ASSERT_NE(facade, nullptr);
    EXPECT_TRUE(facade->GetLoteNFe().empty());
    EXPECT_EQ(facade->State(), DatasetState::Browse);
}

}  // namespace
}  // namespace trevolan
