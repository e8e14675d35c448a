/*
 * Tests the header record the DANFE reader fills from an authorised invoice: identification,
 * issuer, recipient and delivery fields, the environment and contingency phrases, the padded note
 * number, dates and the barcode key. Each test starts from the AuthorisedNote fixture, swaps
 * fragments through its replacement pairs, fills the reader and reads named fields of the Dados
 * record. Most cases are tables run in a loop, with the case streamed into each failure message.
 */
#include <gtest/gtest.h>

#include "danfe_test_support.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan::testing {
namespace {

// Adds nothing to the shared reader fixture; the alias only names the suite.
class DanfeHeaderTest : public DanfeReaderTest {};

TEST_F(DanfeHeaderTest, ReadsIdentificationPartiesAndDeliveryPlace) {
    Fill(AuthorisedNote());
    // A filled note gives exactly one header record.
    ASSERT_EQ(Dados().RecordCount(), 1);
    // Expected values as printed: ISO dates become day/month/year, the number is padded to nine
    // digits, escaped ampersands are decoded, and the logo and both phrases stay empty for the
    // fixture's tpAmb 1 and tpEmis 1.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"tpEmis", "1"},
        {"NatOper", "Venda de mercadoria & serviço"},
        {"Serie", "1"},
        {"DtEmissao", "16/09/2011"},
        {"DtSaida", "17/09/2011"},
        {"nNF", "000000123"},
        {"indPag", "0"},
        {"FraseHomologacao", ""},
        {"FraseContingencia", ""},
        {"EmitNome", "Calçados São João & Filhos Ltda"},
        {"EmitCNPJ", "11222333000181"},
        {"EmitIE", "110042490114"},
        {"EmitEnd", "Avenida Paulista, 1000"},
        {"EmitLogradouro", "Avenida Paulista"},
        {"EmitNumero", "1000"},
        {"EmitBairro", "Bela Vista"},
        {"EmitMun", "São Paulo"},
        {"EmitUF", "SP"},
        {"EmitCep", "01310100"},
        {"EmitIEST", "123456789"},
        {"EmitIM", "98765"},
        {"EmitFone", "1133334444"},
        {"EmitComplemento", "Conjunto 101"},
        {"LogotipoEmitente", ""},
        {"DestCNPJ", "33444555000190"},
        {"DestIE", "81234567"},
        {"DestNome", "Distribuidora Irmãs Gonçalves Ltda"},
        {"DestEnd", "Rua da Assembleia, 10"},
        {"DestLogradouro", "Rua da Assembleia"},
        {"DestNumero", "10"},
        {"DestBairro", "Centro"},
        {"DestMun", "Rio de Janeiro"},
        {"DestUF", "RJ"},
        {"DestCep", "20011000"},
        {"DestFoneFax", "2122223333"},
        {"DestComplemento", "Sala 2"},
        {"EntCNPJ", "55666777000102"},
        {"EntEnd", "Rua das Entregas"},
        {"EntNumero", "55"},
        {"EntComplemento", "Galpão 3"},
        {"EntBairro", "Distrito Industrial"},
        {"EntMun", "Campinas"},
        {"EntUF", "SP"},
        {"CodBarra", "35110911222333000181550010000001231000001236"},
    };
    for (const auto& [field, value] : expected) EXPECT_EQ(DadosField(field), value) << field;
}

TEST_F(DanfeHeaderTest, RecipientDocumentIsTheCnpjElseTheCpf) {
    struct Case {
        std::string_view document;
        std::string_view expected;
    };
    // The CNPJ wins whenever both are written, and with neither the field is empty.
    const Case cases[] = {
        {"<CPF>12345678909</CPF>", "12345678909"},
        {"<CNPJ>33444555000190</CNPJ><CPF>12345678909</CPF>", "33444555000190"},
        {"", ""},
    };
    for (const Case& test : cases) {
        // Replacing the recipient CNPJ element with the case text means the empty case removes the
        // element entirely.
        Fill(AuthorisedNote({{"<CNPJ>33444555000190</CNPJ>", test.document}}));
        EXPECT_EQ(DadosField("DestCNPJ"), test.expected) << test.document;
    }
}

// An issuer or a delivery place identified by CPF prints it in its identifier box, as the
// recipient's does.
TEST_F(DanfeHeaderTest, IssuerAndDeliveryDocumentIsTheCnpjElseTheCpf) {
    struct Case {
        std::string_view group;
        std::string_view cnpj;
        std::string_view field;
        std::string_view document;
        std::string_view expected;
    };
    // Each search text holds the group's start tag and the indentation after it, so only the CNPJ
    // directly under emit or entrega is replaced, not another CNPJ element with the same number.
    const Case cases[] = {
        {"<emit>\n        ", "<CNPJ>11222333000181</CNPJ>", "EmitCNPJ", "<CPF>11122233396</CPF>",
         "11122233396"},
        {"<emit>\n        ", "<CNPJ>11222333000181</CNPJ>", "EmitCNPJ",
         "<CNPJ>11222333000181</CNPJ><CPF>11122233396</CPF>", "11222333000181"},
        {"<emit>\n        ", "<CNPJ>11222333000181</CNPJ>", "EmitCNPJ", "", ""},
        {"<entrega>\n        ", "<CNPJ>55666777000102</CNPJ>", "EntCNPJ", "<CPF>98765432100</CPF>",
         "98765432100"},
        {"<entrega>\n        ", "<CNPJ>55666777000102</CNPJ>", "EntCNPJ",
         "<CNPJ>55666777000102</CNPJ><CPF>98765432100</CPF>", "55666777000102"},
        {"<entrega>\n        ", "<CNPJ>55666777000102</CNPJ>", "EntCNPJ", "", ""},
    };
    for (const Case& test : cases) {
        Fill(AuthorisedNote({{std::string(test.group) + std::string(test.cnpj),
                              std::string(test.group) + std::string(test.document)}}));
        EXPECT_EQ(DadosField(test.field), test.expected) << test.field << " " << test.document;
    }
}

TEST_F(DanfeHeaderTest, PhrasesFollowEnvironmentAndEmissionType) {
    struct Case {
        std::string_view tpAmb;
        std::string_view tpEmis;  // "" leaves the element out
        std::string_view homologacao;
        bool contingencia;
    };
    // Only tpAmb 2 gives SEM VALOR FISCAL; the contingency phrase appears for any tpEmis other
    // than 1, including a missing element.
    const Case cases[] = {
        {"1", "1", "", false}, {"2", "1", "SEM VALOR FISCAL", false},
        {"1", "2", "", true},  {"2", "2", "SEM VALOR FISCAL", true},
        {"1", "", "", true},   {"2", "", "SEM VALOR FISCAL", true},
    };
    for (const Case& test : cases) {
        // An empty case removes the tpEmis element instead of leaving it empty.
        const std::string tpEmis =
            test.tpEmis.empty() ? "" : "<tpEmis>" + std::string(test.tpEmis) + "</tpEmis>";
        // Read from the bare note, so that the emission type does not choose the element.
        auto& reader = Prepare(
            AuthorisedNote({{"<tpAmb>1</tpAmb>\n        <finNFe>",
                             "<tpAmb>" + std::string(test.tpAmb) + "</tpAmb>\n        <finNFe>"},
                            {"<tpEmis>1</tpEmis>", tpEmis}}),
            Manual::V202);
        reader.PopulaDataSet();
        const std::string label = std::string(test.tpAmb) + "/" + std::string(test.tpEmis);
        EXPECT_EQ(DadosField("FraseHomologacao"), test.homologacao) << label;
        EXPECT_EQ(DadosField("FraseContingencia"),
                  test.contingencia
                      ? "DANFE em Contingência - impresso em decorrência de problemas técnicos"
                      : "")
            << label;
    }
}

// A short number is left-padded with zeros to nine digits, a missing nNF prints as nine zeros, and
// a ten-digit number is kept whole.
TEST_F(DanfeHeaderTest, NoteNumberIsPaddedToNineAndNeverCut) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<nNF>123</nNF>", "000000123"},
        {"", "000000000"},
        {"<nNF>1234567890</nNF>", "1234567890"},
    };
    for (const auto& [element, expected] : cases) {
        Fill(AuthorisedNote({{"<nNF>123</nNF>", element}}));
        EXPECT_EQ(DadosField("nNF"), expected) << element;
    }
}

TEST_F(DanfeHeaderTest, MissingExitDateIsEmptyAndMalformedIssueDateStopsTheFill) {
    // Removing dSaiEnt empties only the exit date; the issue date is still converted.
    Fill(AuthorisedNote({{"<dSaiEnt>2011-09-17</dSaiEnt>", ""}}));
    EXPECT_EQ(DadosField("DtSaida"), "");
    EXPECT_EQ(DadosField("DtEmissao"), "16/09/2011");

    // A date whose month and day are not two digits each is refused by the conversion.
    auto& reader = Prepare(AuthorisedNote({{"<dEmi>2011-09-16</dEmi>", "<dEmi>2011-1-5</dEmi>"}}));
    try {
        reader.PopulaDataSet();
        // Reached only if PopulaDataSet returns; an exception of another type also escapes the
        // test and fails it.
        FAIL() << "a malformed date was accepted";
    } catch (const EvlxNFEConvertDateException& error) {
        EXPECT_EQ(error.Message(), "Erro na conversão de datas: data inválida");
    }
}

TEST_F(DanfeHeaderTest, MissingIdLeavesOnlyTheBarcodeEmpty) {
    // The Id attribute goes with its trailing space so the start tag stays well formed; only
    // CodBarra empties, and the names and items still load.
    Fill(AuthorisedNote({{"Id=\"NFe35110911222333000181550010000001231000001236\" ", ""}}));
    EXPECT_EQ(DadosField("CodBarra"), "");
    EXPECT_EQ(DadosField("EmitNome"), "Calçados São João & Filhos Ltda");
    EXPECT_EQ(Itens().RecordCount(), 1);
}

TEST_F(DanfeHeaderTest, MissingDeliveryPlaceAndRecipientAddressLeaveBlanks) {
    std::string note = AuthorisedNote();
    // Erases from each start tag through its end tag; 10 and 12 are the lengths of "</entrega>"
    // and "</enderDest>".
    note.erase(note.find("<entrega>"), note.find("</entrega>") + 10 - note.find("<entrega>"));
    note.erase(note.find("<enderDest>"), note.find("</enderDest>") + 12 - note.find("<enderDest>"));
    Fill(note);
    for (const char* field :
         {"EntCNPJ", "EntEnd", "EntNumero", "EntComplemento", "EntBairro", "EntMun", "EntUF",
          "DestLogradouro", "DestNumero", "DestMun", "DestUF", "DestCep", "DestFoneFax"}) {
        EXPECT_EQ(DadosField(field), "") << field;
    }
    // The separator stands even when street and number are both missing.
    EXPECT_EQ(DadosField("DestEnd"), ", ");
    // The recipient's name lies outside enderDest, so the erase leaves it.
    EXPECT_EQ(DadosField("DestNome"), "Distribuidora Irmãs Gonçalves Ltda");
}

}  // namespace
}  // namespace trevolan::testing
