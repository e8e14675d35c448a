/*
 * Turns schema validation on and runs each of seven operations once, from service status through
 * sending to disabling, so that every request built from the templates is checked against the
 * shipped schemas.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "foundation/xml/schema_validator.h"
#include "nfe/operations_fixture.h"

namespace trevolan::testing {
namespace {

// With validation switched on and the shipped 2.00 schemas beside their mapping, every request
// the operations build passes its schema: the templates follow the published layouts.
TEST_F(OperationsTest, EveryRequestPassesThePublishedSchemaOfItsCommand) {
    // Copies the shipped vm40 schema tree under the program folder, recursively, overwriting any
    // files already there.
    std::filesystem::copy(ShippedSchemasFolder() + "vm40", program_.Path() + "Esquemas/vm40",
                          std::filesystem::copy_options::overwrite_existing |
                              std::filesystem::copy_options::recursive);
    nfe_->SetValidarEsquemaAntesEnvio(true);

    NFeFixtureOptions options;
    options.withProtocol = false;
    options.withDeclaration = false;
    // The fixture note, without protocol or declaration, is signed once up front because EnviarNF
    // is given signed notes.
    const std::string notes = nfe_->AssinarNota(MakeSignedNFe(options).xml);
    const std::string key = "35110912345678000195550010000012341123456780";
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"status", [&] { nfe_->StatusDoServico(); }},
        {"envio", [&] { nfe_->EnviarNF("42", notes); }},
        {"recibo", [&] { nfe_->ConsultarRecibo("351000000012345"); }},
        {"nota", [&] { nfe_->ConsultarNF(key); }},
        {"cadastro", [&] { nfe_->ConsultarCadastro("12345678000195", "CNPJ", ""); }},
        {"cancelamento",
         [&] { nfe_->CancelarNF(key, "135110000000001", "Valor & <b>errado</b>"); }},
        {"inutilizacao",
         [&] {
             nfe_->InutilizarNF("", "11", "12345678000195", "55", "1", "10", "20",
                                "Falha & <i>salto</i> na numeracao");
         }},
    };
    for (const auto& [name, operation] : operations) {
        try {
            operation();
        } catch (const SchemaValidationError& failure) {
            ADD_FAILURE() << name << ": " << failure.Message();
        }
        // The validator's error list must also stay empty after each operation.
        EXPECT_EQ(nfe_->GetErrosValidador().Count(), 0u) << name;
    }
    // Seven operations give seven recorded requests, so every one of them was sent.
    EXPECT_EQ(server_.Requests().size(), 7u);
}

}  // namespace
}  // namespace trevolan::testing
