/*
 * Checks the DANFE reader against whole invoices: four published sample files from a shared
 * folder, and notes built by MakeSignedNFe with chosen options. Each case fills the reader through
 * the DanfeReaderTest fixture, then compares fields of the single Dados record and counts the
 * item, bill and vehicle records that hang under it. The sample test is skipped when
 * SharedSamplesFolder gives an empty path, so it does not fail on machines without the files.
 */
#include <gtest/gtest.h>

#include <string>

#include "danfe/danfe_values.h"
#include "danfe_test_support.h"
#include "fixtures/nfe_fixture.h"

namespace trevolan::testing {
namespace {

// An empty subclass: Fill, DadosField, Itens, Dados and reader_ all come from DanfeReaderTest.
class DanfeSamplesTest : public DanfeReaderTest {};

// One expected outcome per sample file. The strings are compared exactly, so money keeps the
// "3.742,20" form; items is both the item count and the expected vehicle total, bills is the bill
// count, and fraseHomologacao is empty for notes outside homologation.
struct Sample {
    std::string file;
    std::string codBarra;
    std::string nNF;
    std::string emitNome;
    std::string valorTotNota;
    std::string nProt;
    int items;
    int bills;
    std::string fraseHomologacao;
};

// Published invoices from outside the project, read by the reader of the newest manual with
// the checks on; a handful of fields are compared with what the files hold.
TEST_F(DanfeSamplesTest, OutsideSamplesAreRead) {
    const std::string folder = SharedSamplesFolder();
    if (folder.empty()) GTEST_SKIP() << "the shared sample invoices are not available";
    const Sample samples[] = {
        {"nfe200-portrait.xml", "35140222257735000138552443253123071430458314", "325312307",
         "Umbrella Corp", "3.742,20", "812978964386859", 2, 0, ""},
        {"nfe310-homologation.xml", "35150300822602000124550010009923461099234656", "000992346",
         "Plotag Sistemas e Suprimentos Ltda", "689,91", "135150001686732", 5, 7,
         "SEM VALOR FISCAL"},
        {"nfe400-1item.xml", "35220499999999000191550010000076381418267635", "000007638",
         "TESTE INDUSTRIA E COMERCIO EIRELI", "538,32", "135220439686576", 1, 1, ""},
        // Declared with a lower-case "utf-8".
        {"nfe400-41items.xml", "35180834128745000152550010000476861118934859", "000047686",
         "Alimentos Ltda.", "3.251,92", "135180557351415", 41, 1, ""},
    };
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.file);
        Fill(ReadFile(folder + "/" + sample.file), Manual::V40);
        // An ASSERT inside the loop returns from the whole test, so a sample that does not give
        // one note also stops the samples after it.
        ASSERT_EQ(Dados().RecordCount(), 1);
        EXPECT_EQ(DadosField("CodBarra"), sample.codBarra);
        EXPECT_EQ(DadosField("nNF"), sample.nNF);
        EXPECT_EQ(DadosField("EmitNome"), sample.emitNome);
        EXPECT_EQ(DadosField("ValorTotNota"), sample.valorTotNota);
        EXPECT_EQ(DadosField("nProt"), sample.nProt);
        EXPECT_EQ(DadosField("FraseHomologacao"), sample.fraseHomologacao);
        EXPECT_EQ(Itens().RecordCount(), sample.items);
        // The bill dataset has no fixture helper, so it is read straight from the reader.
        EXPECT_EQ(reader_->GetDataSourceCobranca().RecordCount(), sample.bills);
        // One vehicle record under every item.
        int vehicles = 0;
        // The vehicle dataset follows the current item, so its count has to be read at each step
        // of the walk; for nfe400-41items.xml the sum must reach 41.
        for (Itens().First(); !Itens().Eof(); Itens().Next()) {
            vehicles += reader_->GetDataSourceVeic().RecordCount();
        }
        EXPECT_EQ(vehicles, sample.items);
        // Every line of the box fits its 68 columns.
        for (const std::string& line : SplitLines(DadosField("ObsContribuinte"))) {
            // Counted in code points, not bytes, so an accented letter takes one of the 68
            // columns, the reader's default InfCplMaxCol.
            EXPECT_LE(CodePointCount(line), 68u) << line;
        }
    }
}

// The first note is layout 4.00 with 41 accented items and the versao attribute first, read with
// manual 4.0; the second is layout 1.10 in production (tpAmb "1") with no XML declaration, read
// with manual 3.0.
TEST_F(DanfeSamplesTest, GeneratedNotesOfBothLayouts) {
    NFeFixtureOptions options;
    options.itemCount = 41;
    options.accentedTexts = true;
    options.attributeOrder = NFeAttributeOrder::VersaoFirst;
    const NFeFixture many = MakeSignedNFe(options);
    Fill(many.xml, Manual::V40);
    EXPECT_EQ(DadosField("CodBarra"), many.accessKey);
    EXPECT_EQ(DadosField("nProt"), many.nProt);
    EXPECT_EQ(DadosField("EmitNome"), "Indústria e Comércio de Calçados São João Ltda");
    // This note keeps the fixture's default tpAmb, and the reader marks it with the homologation
    // phrase.
    EXPECT_EQ(DadosField("FraseHomologacao"), "SEM VALOR FISCAL");
    EXPECT_EQ(Itens().RecordCount(), 41);
    EXPECT_EQ(DadosField("VolQuantidade"), "41");
    // The weight uses a comma decimal and three places, as the volume tests expect.
    EXPECT_EQ(DadosField("VolPesoBruto"), "1,750");

    NFeFixtureOptions old;
    old.version = NFeLayoutVersion::V110;
    old.tpAmb = "1";
    old.withDeclaration = false;
    const NFeFixture layout110 = MakeSignedNFe(old);
    Fill(layout110.xml, Manual::V30);
    EXPECT_EQ(DadosField("CodBarra"), layout110.accessKey);
    EXPECT_EQ(DadosField("nProt"), layout110.nProt);
    // A production note carries no homologation phrase.
    EXPECT_EQ(DadosField("FraseHomologacao"), "");
    EXPECT_EQ(Itens().RecordCount(), 1);
}

// tpEmis "2" without a protocol: the note must still give one record, a 36-character contingency
// barcode field, a contingency phrase ending with the stated reason, and an empty nProt.
TEST_F(DanfeSamplesTest, GeneratedContingencyNoteWithoutProtocol) {
    NFeFixtureOptions options;
    options.tpEmis = "2";
    options.withProtocol = false;
    const NFeFixture note = MakeSignedNFe(options);
    Fill(note.xml, Manual::V40);
    ASSERT_EQ(Dados().RecordCount(), 1);
    EXPECT_EQ(DadosField("CodBarraDadosNFe").size(), 36u);
    EXPECT_TRUE(DadosField("CodBarraDadosNFe").starts_with("332"));
    EXPECT_TRUE(
        DadosField("FraseContingencia").ends_with(" [Falha de comunicacao com a SEFAZ de origem]"));
    EXPECT_EQ(DadosField("nProt"), "");
}

// Three groups are dropped and the texts lengthened, to check that absent groups leave blank
// fields and no bills, and that long texts are cut or carried over.
TEST_F(DanfeSamplesTest, GeneratedNoteWithoutOptionalGroupsAndWithLongTexts) {
    NFeFixtureOptions options;
    options.omittedGroups = {"transp", "cobr", "enderDest"};
    options.longTexts = true;
    const NFeFixture note = MakeSignedNFe(options);
    Fill(note.xml, Manual::V40);
    ASSERT_EQ(Dados().RecordCount(), 1);
    for (const char* field : {"TraNome", "VolQuantidade", "DestUF", "DestMun", "TraDescMod"}) {
        EXPECT_EQ(DadosField(field), "") << field;
    }
    EXPECT_EQ(reader_->GetDataSourceCobranca().RecordCount(), 0);
    // The long emitter name is expected cut to 60 code points.
    EXPECT_EQ(CodePointCount(DadosField("EmitNome")), 60u);
    // Seven lines fill the box, the reader's default InfCplMaxRow; the rest goes to the
    // continuation field under its heading.
    EXPECT_EQ(SplitLines(DadosField("ObsContribuinte")).size(), 7u);
    EXPECT_TRUE(DadosField("ContinuaObsContribuinte")
                    .starts_with("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES\r\n"));
}

}  // namespace
}  // namespace trevolan::testing
