/*
 * Tests the component's schema-related checks on signed notes: contingency fields, the
 * command-to-schema mapping, replacing a note's items, and validating a batch item by item. The
 * notes come from `MakeSignedNFe` without protocol or declaration and are edited with plain text
 * replacement. `kDelivery` inserts a delivery element after the recipient to show that the item
 * handling relies on the document tree, not on fixed neighbours. Batch errors collected by
 * `ValidarLoteItem` are read back through `GetErrosValidador`.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "nfe/component_folder.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/schema_validator.h"
#include "foundation/xml/xpath.h"
#include "platform/file_io.h"

namespace trevolan::testing {
namespace {

using SchemaValidationTest = ComponentFolderTest;

// A delivery place, which stands between the recipient and the items.
constexpr const char* kDelivery =
    "</dest><entrega><CNPJ>33444555000181</CNPJ><xLgr>Rua A</xLgr><nro>1</nro>"
    "<xBairro>Centro</xBairro><cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF>"
    "</entrega>";

// Because the assertion sits in a void helper, a missing `from` ends only this helper. The test
// goes on and reports the failure.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Notes without protocol and declaration are the bare signed `NFe` elements that a batch holds.
std::string SignedNote(int items = 1) {
    NFeFixtureOptions options;
    options.withProtocol = false;
    options.withDeclaration = false;
    options.itemCount = items;
    return MakeSignedNFe(options).xml;
}

TEST_F(SchemaValidationTest, ContingencyRulesOfManualFour) {
    // This reason is exactly 15 characters long, the smallest length accepted.
    const std::string just15 = "<xJust>Sem rede no dia</xJust>";
    const struct {
        const char* name;
        std::string xml;
        const char* message;  // "" passes
    } cases[] = {
        {"normal", "<ide><tpEmis>1</tpEmis></ide>", ""},
        {"normal with reason", "<tpEmis>1</tpEmis><xJust>Falha na conexao</xJust>",
         "556 - Rejeição: Justificativa de entrada em contingência não deve ser informada para "
         "tipo de emissão normal"},
        {"normal with entry time", "<tpEmis>1</tpEmis><dhCont>2011-09-16T10:00:00</dhCont>",
         "556 - Rejeição: Justificativa de entrada em contingência não deve ser informada para "
         "tipo de emissão normal"},
        {"contingency without reason", "<tpEmis>2</tpEmis>",
         "557 - Rejeição: A Justificativa de entrada em contingência deve ser informada"},
        {"entry time only", "<tpEmis>3</tpEmis><dhCont>2011-09-16T10:00:00</dhCont>",
         "A justificativa para entrada em contingência deve ter no mínimo 15 dígitos."},
        {"reason of 14", "<tpEmis>5</tpEmis><xJust>Sem rede no di</xJust>",
         "A justificativa para entrada em contingência deve ter no mínimo 15 dígitos."},
        {"reason of 15", "<tpEmis>3</tpEmis>" + just15, ""},
        {"accented reason of 15", "<tpEmis>4</tpEmis><xJust>Sem conexão já!</xJust>", ""},
        {"no tpEmis", "<ide/>", "Tipo de Emissão  não é válido. Utilize (1,2,3,4 ou 5)"},
        {"tpEmis 6", "<tpEmis>6</tpEmis>" + just15,
         "Tipo de Emissão 6 não é válido. Utilize (1,2,3,4 ou 5)"},
    };
    for (const auto& c : cases) {
        // An empty expected message marks a case that must pass without an exception.
        if (*c.message == '\0')
            EXPECT_NO_THROW(nfe_->ValidarContingencia(c.xml)) << c.name;
        else
            EXPECT_EQ(MessageOf<EvlxNFeException>([&] { nfe_->ValidarContingencia(c.xml); }),
                      c.message)
                << c.name;
    }
    // Under manual version `vm30`, a normal emission carrying a reason is no longer rejected.
    nfe_->SetVersaoManual(TVersaoManual::vm30);
    EXPECT_NO_THROW(nfe_->ValidarContingencia("<tpEmis>1</tpEmis>" + just15));
}

TEST_F(SchemaValidationTest, MappingNamesTheSchemaOfEachCommand) {
    EXPECT_EQ(nfe_->GetArquivoEsquema("ENVIO"), SchemaFolder() + "enviNFe_v2.00.xsd");
    EXPECT_EQ(nfe_->GetArquivoEsquema("XmlDestinatario"), SchemaFolder() + "procNFe_v2.00.xsd");
    // A `Mapping.txt` entry overrides the built-in schema, and its lowercase key still matches
    // `ENVIO`.
    WriteFileAtomically(SchemaFolder() + "Mapping.txt", "[ValidarXML]\r\nenvio=meu.xsd\r\n");
    EXPECT_EQ(nfe_->GetArquivoEsquema("ENVIO"), SchemaFolder() + "meu.xsd");
    // An unmapped command throws, and the message keeps a trailing space.
    EXPECT_EQ(MessageOf<EvlxCheckParams>([&] { nfe_->GetArquivoEsquema("STATUS"); }),
              "Não foi encontrado mapeamento de XSD para o comando STATUS ");

    // Validation switched off still needs the mapping, but not the schema file itself.
    nfe_->SetValidarEsquemaAntesEnvio(false);
    // With validation off, the mapping is still read, but the schema file it names (`meu.xsd`,
    // which was never written) is not needed.
    EXPECT_NO_THROW(nfe_->ValidarEsquemaComando("<enviNFe/>", "ENVIO"));
    std::filesystem::remove(SchemaFolder() + "Mapping.txt");
    EXPECT_EQ(MessageOf<EvlxFileNotFoundException>(
                  [&] { nfe_->ValidarEsquemaComando("<enviNFe/>", "ENVIO"); }),
              "Arquivo " + SchemaFolder() +
                  "Mapping.txt utilizado na validação de esquema, não foi encontrado");
    // A request naming its own schema location does not read the mapping.
    EXPECT_NO_THROW(
        nfe_->ValidarEsquemaComando("<enviNFe><x>schemaLocation</x></enviNFe>", "ENVIO"));
}

TEST_F(SchemaValidationTest, ItemsAreReplacedOnTheTreeWhateverSurroundsThem) {
    std::string note = SignedNote(3);
    Replace(note, "</dest>", kDelivery);
    // The percent signs must come through unchanged, which shows that the note text is never used
    // as a format string.
    Replace(note, "Documento emitido", "Desconto de 10% e %s: documento emitido");
    const std::string substitute = "<det nItem=\"1\"><prod><cProd>X</cProd></prod></det>";

    // All three items give way to the single substitute, placed right after the delivery element
    // and before the totals.
    const std::string result = nfe_->RemoverItensNota(note, substitute);
    TvlxXPath document;
    document.SetXml(result);
    ASSERT_TRUE(document.SelectNodes("//*[local-name()=\"det\"]"));
    EXPECT_EQ(document.GetSelectedNodes().Length(), 1u);
    EXPECT_NE(result.find("</entrega><det nItem=\"1\"><prod><cProd>X</cProd></prod></det><total>"),
              std::string::npos)
        << result;
    EXPECT_NE(result.find("Desconto de 10% e %s"), std::string::npos);
    // A note without any items returns an empty string.
    EXPECT_EQ(nfe_->RemoverItensNota("<NFe><infNFe/></NFe>", substitute), "");
}

TEST_F(SchemaValidationTest, BatchErrorsNameTheNoteAndTheItem) {
    nfe_->SetValidarEsquemaAntesEnvio(true);
    std::string second = SignedNote(4);
    const std::size_t item3 = second.find("<det nItem=\"3\">");
    // 17 is the length of `<CFOP>6102</CFOP>`, and the search starts at item 3, so only that
    // item's CFOP breaks.
    second.replace(second.find("<CFOP>6102</CFOP>", item3), 17, "<CFOP>XX</CFOP>");
    std::string third = SignedNote(2);
    Replace(third, "</dest>", kDelivery);
    Replace(third, "Documento emitido", "Desconto de 10% sobre o total: documento emitido");

    EXPECT_NO_THROW(nfe_->ValidarLoteItem("7", SignedNote(2) + third));
    EXPECT_EQ(nfe_->GetErrosValidador().Count(), 0u);

    // The broken note is second in the batch, so the error names note 2 and item 3.
    EXPECT_EQ(MessageOf<EvlxException>(
                  [&] { nfe_->ValidarLoteItem("7", SignedNote() + second + third); }),
              "O arquivo contém 1 ou mais erros no de validação de esquema.");
    // `errors` is a reference taken once. After the later call it shows only that call's single
    // error, so each run replaces the list.
    const StringList& errors = nfe_->GetErrosValidador();
    ASSERT_EQ(errors.Count(), 1u) << errors.Text();
    EXPECT_TRUE(errors[0].starts_with("Lote: 2 - Item: 3 - ")) << errors[0];
    EXPECT_NE(errors[0].find("CFOP"), std::string::npos) << errors[0];

    // A broken header is reported for its note, and the items still are checked.
    std::string badHeader = SignedNote(1);
    // A wrong model breaks the note's header, which is reported under note 1 without an item
    // number.
    Replace(badHeader, "<mod>55</mod>", "<mod>99</mod>");
    EXPECT_THROW(nfe_->ValidarLoteItem("7", badHeader), EvlxException);
    ASSERT_EQ(errors.Count(), 1u) << errors.Text();
    EXPECT_TRUE(errors[0].starts_with("Lote: 1 - ")) << errors[0];
}

TEST_F(SchemaValidationTest, BatchChecksRunBeforeItemsAndWithValidationOff) {
    nfe_->SetValidarEsquemaAntesEnvio(false);
    EXPECT_NO_THROW(nfe_->ValidarLoteItem("7", SignedNote()));
    // Even with schema validation off, the signature is still required.
    EXPECT_THROW(nfe_->ValidarLoteItem("7", "<NFe/>"), EvlxSignatureException);
    // The batch number is checked for accented characters before anything else about the batch.
    EXPECT_EQ(MessageOf<EvlxNFeCheckParams>([&] { nfe_->ValidarLoteItem("Lotê", SignedNote()); }),
              "Numero do Lote não pode conter acento: Lotê");
}

}  // namespace
}  // namespace trevolan::testing
