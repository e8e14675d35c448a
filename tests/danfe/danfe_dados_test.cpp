/*
 * Tests the main reader TvlxNFeDanfeDados on whole inputs: its settings on construction, which
 * inputs it refuses and with what message, and how several notes in one input map onto the master
 * Dados dataset and the detail datasets that follow its current record. Most cases go through the
 * DanfeReaderTest helpers with a chosen manual: Prepare gives a reader that a test may configure
 * before calling PopulaDataSet, while Fill also reads the input. Failures are checked through
 * Exception, with EvlxException standing for the NF-e branch.
 */
#include "danfe/danfe_dados.h"

#include <gtest/gtest.h>

#include <string>

#include "danfe/danfe_values.h"
#include "danfe_test_support.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan::testing {
namespace {

class DanfeDadosTest : public DanfeReaderTest {};

// The load failure of the XML layer: the base exception, outside the NF-e branch.
void ExpectLoadFailure(TvlxNFeDanfeDados& reader) {
    try {
        reader.PopulaDataSet();
        // Reached only when PopulaDataSet returns normally.
        FAIL() << "the input was read";
    } catch (const EvlxException& error) {
        FAIL() << "an NF-e failure instead of the load failure: " << error.Message();
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.ClassName()), "Exception");
        EXPECT_TRUE(error.Message().starts_with("could not load xml")) << error.Message();
    }
}

// The 68 columns and 7 rows set the size of the additional information box that the totals tests
// fill.
TEST_F(DanfeDadosTest, StartsWithTheDocumentedSettings) {
    TvlxNFeDanfeDados40 reader;
    EXPECT_EQ(reader.GetInfCplMaxCol(), 68);
    EXPECT_EQ(reader.GetInfCplMaxRow(), 7);
    EXPECT_TRUE(reader.GetValidarRegrasNegocio());
    EXPECT_FALSE(reader.GetImprimirVolume());
    for (const std::string* text :
         {&reader.GetXml(), &reader.GetFraseContingencia(), &reader.GetFraseHomologacao(),
          &reader.GetProtocoloDPEC(), &reader.GetDataHoraDPEC(), &reader.GetLineDelimiter()}) {
        EXPECT_EQ(*text, "");
    }
    // The names of the master and the five detail datasets.
    EXPECT_EQ(reader.GetDataSource().Name(), "Dados");
    EXPECT_EQ(reader.GetDataSourceItens().Name(), "DadosItens");
    EXPECT_EQ(reader.GetDataSourceVolume().Name(), "vol");
    EXPECT_EQ(reader.GetDataSourceCobranca().Name(), "DadosCobranca");
    EXPECT_EQ(reader.GetDataSourceMed().Name(), "DadosLotesMedicamento");
    EXPECT_EQ(reader.GetDataSourceVeic().Name(), "DadosVeiculosNovos");
}

// The lookup ignores case ("sp" and "ex" match), gives "99" for "EX", and gives an empty string
// for an unknown or empty code.
TEST_F(DanfeDadosTest, StateCodesIncludeTheForeignCode) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"SP", "35"}, {"sp", "35"}, {"AC", "12"}, {"TO", "17"},
        {"EX", "99"}, {"ex", "99"}, {"XX", ""},   {"", ""},
    };
    for (const auto& [uf, code] : cases)
        EXPECT_EQ(TvlxNFeDanfeDados::BuscaCodigoUF(uf), code) << uf;
}

TEST_F(DanfeDadosTest, AcceptsEveryFormOfTheXmlDeclaration) {
    // The note's own declaration is replaced with nothing, so each pass prepends exactly one form;
    // the empty form checks input with no declaration at all.
    const std::string body = AuthorisedNote({{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""}});
    for (const std::string declaration :
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
          "<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version='1.0' encoding='UTF-8'?>",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>",
          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", ""}) {
        Fill(declaration + body);
        EXPECT_EQ(Dados().RecordCount(), 1) << declaration;
        // The same decoded name is expected under every declaration, ISO-8859-1 included, so the
        // declared encoding does not change how the text is read.
        EXPECT_EQ(DadosField("EmitNome"), "Calçados São João & Filhos Ltda") << declaration;
        // GetXml holds the input inside the wrapping element, with no declaration ahead of it.
        EXPECT_TRUE(reader_->GetXml().starts_with("<root>")) << declaration;
    }
}

TEST_F(DanfeDadosTest, MalformedInputFailsWithTheLoadError) {
    // A note cut short, a note missing its closing nfeProc, and a DOCTYPE ahead of a note: each
    // must end in the load failure under manual 2.0.2.
    for (const std::string& input :
         {std::string("<nfeProc><NFe><Signature>"), AuthorisedNote({{"</nfeProc>", ""}}),
          // A document type cannot stand inside the wrapping element, so no entity of the
          // input is ever read.
          "<!DOCTYPE nfeProc [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + AuthorisedNote()}) {
        ExpectLoadFailure(Prepare(input, Manual::V202));
    }
}

// The message a user sees for a damaged file: the parser's reason and the start of the line,
// never a value looked up in it nor the element the reader wraps the input in.
TEST_F(DanfeDadosTest, AFileThatIsNotWellFormedIsReportedWithTheParsersReason) {
    const std::string oneLine = ReplaceAll(AuthorisedNote(), "\n", "");
    struct Case {
        std::string name;
        std::string xml;
        std::string message;
    };
    // The message is "could not load xml ", the parser's reason, " line N" where the parser gives
    // a line, and the start of that line in brackets; the million-character case expects the same
    // 200-character excerpt, so the message does not grow with the line.
    const Case cases[] = {
        {"cut short", "<nfeProc><NFe><Signature>",
         "could not load xml Premature end of data in tag Signature line 1 "
         "[<nfeProc><NFe><Signature>]"},
        {"end tag missing", oneLine.substr(0, oneLine.size() - std::string("</nfeProc>").size()),
         "could not load xml Premature end of data in tag nfeProc line 1 [" +
             oneLine.substr(38, 200) + "]"},
        {"end tag missing after a line of a million characters",
         ReplaceAll(oneLine.substr(0, oneLine.size() - std::string("</nfeProc>").size()),
                    "Pedido do cliente 1035", std::string(1000000, 'x')),
         "could not load xml Premature end of data in tag nfeProc line 1 [" +
             oneLine.substr(38, 200) + "]"},
        {"stray end tag", "<a/></nfeProc>",
         "could not load xml Unexpected end tag : nfeProc [<a/></nfeProc>]"},
        {"document type", "<!DOCTYPE nfeProc [<!ENTITY x \"y\">]>\n" + AuthorisedNote(),
         "could not load xml a document type declaration (DOCTYPE) is not allowed "
         "[<!DOCTYPE nfeProc [<!ENTITY x \"y\">]>]"},
    };
    for (const Case& test : cases) {
        // Every manual must give the same message for the same damage.
        for (const Manual manual : {Manual::V202, Manual::V30, Manual::V40}) {
            auto& reader = Prepare(test.xml, manual);
            try {
                reader.PopulaDataSet();
                ADD_FAILURE() << test.name << " was read";
            } catch (const Exception& error) {
                EXPECT_EQ(error.Message(), test.message) << test.name << " " << ManualName(manual);
            }
        }
    }
}

// With the checks off, empty input is no error and gives no records.
TEST_F(DanfeDadosTest, EmptyInputGivesNoRecords) {
    for (const Manual manual : {Manual::V202, Manual::V30, Manual::V40}) {
        auto& reader = Prepare("", manual);
        reader.SetValidarRegrasNegocio(false);
        reader.PopulaDataSet();
        EXPECT_EQ(Dados().RecordCount(), 0) << ManualName(manual);
    }
}

TEST_F(DanfeDadosTest, EveryNoteKeepsItsOwnDetails) {
    // Two notes with the same number in different series, each with an item numbered 1 that
    // carries its own medicine batches, and each with its own bill and volume.
    const std::string first = DanfeFixture("medicine_and_vehicle_items.xml");
    // The second note: series 2, its own bill number and volume species, a medicine batch added to
    // its only item, a new item code, and a declaration in single quotes, so two declarations
    // appear in the joined input.
    const std::string second = ReplaceAll(
        ReplaceAll(ReplaceAll(AuthorisedNote({{"<serie>1</serie>", "<serie>2</serie>"},
                                              {"<nDup>123-1</nDup>", "<nDup>S2-1</nDup>"},
                                              {"<esp>CAIXA</esp>", "<esp>SACO</esp>"}}),
                              "<indTot>1</indTot>\n        </prod>",
                              "<indTot>1</indTot><med><nLote>OUTRO</nLote><qLote>1"
                              "</qLote><dFab>2011-03-01</dFab><dVal>2012-03-01</dVal>"
                              "</med></prod>"),
                   "A&amp;B-01", "SEGUNDA-01"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version='1.0'?>");
    Fill(first + second);

    ASSERT_EQ(Dados().RecordCount(), 2);
    Dataset& lotes = reader_->GetDataSourceMed();
    Dataset& veiculos = reader_->GetDataSourceVeic();

    // Moving the master record re-selects the detail datasets; the items of the first note all
    // carry its nNF.
    Dados().First();
    EXPECT_EQ(DadosField("Serie"), "1");
    EXPECT_EQ(Column(Itens(), "ItemCodigo"),
              (std::vector<std::string>{"MED-01", "VEI-01", "GEN-01"}));
    EXPECT_EQ(Column(Itens(), "nNF"), std::vector<std::string>(3, "000000123"));
    // The batch dataset follows the current item, so the first item is selected before its batches
    // are read.
    Itens().First();
    EXPECT_EQ(Column(lotes, "nLote"), (std::vector<std::string>{"L-001", "L-002"}));
    EXPECT_EQ(veiculos.RecordCount(), 1);
    EXPECT_EQ(Column(reader_->GetDataSourceCobranca(), "NumDuplicata"),
              std::vector<std::string>{"123-1"});
    EXPECT_EQ(Column(reader_->GetDataSourceVolume(), "VolEspecie"),
              std::vector<std::string>{"CAIXA"});

    Dados().Next();
    EXPECT_EQ(DadosField("Serie"), "2");
    // Same nNF as the first note and, below, the same item number 1, yet the details differ, so
    // the datasets are not linked by those two values alone.
    EXPECT_EQ(DadosField("nNF"), "000000123");
    EXPECT_EQ(Column(Itens(), "ItemCodigo"), std::vector<std::string>{"SEGUNDA-01"});
    Itens().First();
    EXPECT_EQ(ItemField("Item"), "1");
    // Not the batches of the other note's item 1.
    EXPECT_EQ(Column(lotes, "nLote"), std::vector<std::string>{"OUTRO"});
    EXPECT_EQ(Column(lotes, "Item"), std::vector<std::string>{"1"});
    EXPECT_EQ(veiculos.RecordCount(), 1);
    EXPECT_EQ(Column(reader_->GetDataSourceCobranca(), "NumDuplicata"),
              std::vector<std::string>{"S2-1"});
    EXPECT_EQ(Column(reader_->GetDataSourceVolume(), "VolEspecie"),
              std::vector<std::string>{"SACO"});
}

// With the checks off, a production note and an unsigned note without dest are both read under
// every manual, and each is marked as a preview.
TEST_F(DanfeDadosTest, WithoutTheChecksEveryNoteIsAPreviewOfItsInfNFe) {
    const std::string production = AuthorisedNote();
    const std::string unsignedNote =
        WithoutElement(WithoutElement(DanfeFixture("contingency_note.xml"), "Signature"), "dest");
    for (const Manual manual : {Manual::V202, Manual::V30, Manual::V40}) {
        auto& reader = Prepare(production + unsignedNote, manual);
        reader.SetValidarRegrasNegocio(false);
        reader.PopulaDataSet();
        ASSERT_EQ(Dados().RecordCount(), 2) << ManualName(manual);
        for (Dados().First(); !Dados().Eof(); Dados().Next()) {
            EXPECT_EQ(DadosField("FraseHomologacao"), "PREVISÃO DE DANFE. SEM VALOR FISCAL")
                << ManualName(manual);
            // Read from infNFe: the protocol outside it is not seen.
            EXPECT_EQ(DadosField("nProt"), "") << ManualName(manual);
        }
    }
}

// Under manual 2.0.2 with the checks on, a signed note without protocol fails to load; with them
// off, the same input gives one record with its barcode and item.
TEST_F(DanfeDadosTest, SignedNoteWithoutProtocolNeedsTheChecksOffIn202) {
    const std::string signedNote = DanfeFixture("contingency_note.xml");
    // The 2.0.2a reader reads authorised notes: the signature passes its check, but the note
    // has no nfeProc to be read from.
    ExpectLoadFailure(Prepare(signedNote, Manual::V202));

    auto& reader = Prepare(signedNote, Manual::V202);
    reader.SetValidarRegrasNegocio(false);
    reader.PopulaDataSet();
    ASSERT_EQ(Dados().RecordCount(), 1);
    EXPECT_EQ(DadosField("CodBarra"), "35110911222333000181550010000001231000001236");
    EXPECT_EQ(Itens().RecordCount(), 1);
}

// 300 two-byte letters must come out as 255 code points of valid UTF-8, so the cut never splits a
// character.
TEST_F(DanfeDadosTest, LongAccentedTextsAreCutAtCharacters) {
    std::string natOp;
    for (int i = 0; i < 300; ++i) natOp += "ã";
    Fill(AuthorisedNote({{"Venda de mercadoria &amp; serviço", natOp}}));
    EXPECT_EQ(CodePointCount(DadosField("NatOper")), 255u);
    EXPECT_TRUE(IsValidUtf8(DadosField("NatOper")));
}

// A second PopulaDataSet on the same reader wraps the stored Xml again, yet each dataset still
// holds one record, so earlier records are cleared before the refill.
TEST_F(DanfeDadosTest, ASecondFillStartsAfresh) {
    auto& reader = Fill(AuthorisedNote());
    reader.PopulaDataSet();
    EXPECT_TRUE(reader.GetXml().starts_with("<root><root>"));
    EXPECT_EQ(Dados().RecordCount(), 1);
    EXPECT_EQ(Itens().RecordCount(), 1);
    EXPECT_EQ(reader.GetDataSourceCobranca().RecordCount(), 1);
    EXPECT_EQ(reader.GetDataSourceVolume().RecordCount(), 1);
    EXPECT_EQ(reader.GetDataSourceVeic().RecordCount(), 1);
}

// QtdeNotas works on the Xml as set, with no PopulaDataSet call, and follows each SetXml.
TEST_F(DanfeDadosTest, QtdeNotasCountsInfNFeElements) {
    auto& reader = Prepare("<root>" + RemoveXmlDeclarations(AuthorisedNote()) +
                           RemoveXmlDeclarations(AuthorisedNote()) + "</root>");
    EXPECT_EQ(reader.QtdeNotas(), 2);
    reader.SetXml("<root/>");
    EXPECT_EQ(reader.QtdeNotas(), 0);
}

}  // namespace
}  // namespace trevolan::testing
