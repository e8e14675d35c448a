/*
 * Parameterised tests feed invalid arguments to the query, cancel, disable and register operations
 * and compare the exception message exactly. Each case holds a name, a call on the NFe object and
 * the expected message. The shared body also requires that no request reached the server, no log
 * file was written and no log event fired. Several cases fill the earlier arguments with valid
 * values so that a later check is reached, which pins the order in which the checks run. A
 * separate test shows that the certificate is resolved before the manual version is checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <string>

#include "foundation/exceptions/exceptions.h"
#include "nfe/operations_fixture.h"
#include "platform/exception.h"

namespace trevolan::testing {
namespace {

const std::string kChave = "35110912345678000195550010000012341123456780";
const std::string kJustificativa = "Nota emitida com erro";

// Current local year as two digits, zero padded: 2009 gives 9 and then "09". The range messages
// therefore follow the clock.
std::string AnoAtual() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    const int year = (local.tm_year + 1900) % 100;
    return (year < 10 ? "0" : "") + std::to_string(year);
}

// The year after AnoAtual in the same format, so "09" gives 10 and then "10"; it lies just outside
// the accepted range.
std::string AnoSeguinte() {
    const int next = std::stoi(AnoAtual()) + 1;
    return (next < 10 ? "0" : "") + std::to_string(next);
}

struct CheckCase {
    const char* name;
    std::function<void(TvlxNFe&)> call;
    std::string message;
};

// gtest prints a parameter with this, so failures show the case name instead of the raw bytes of
// the struct.
void PrintTo(const CheckCase& check, std::ostream* out) { *out << check.name; }

class ArgumentCheckTest : public OperationsTest, public ::testing::WithParamInterface<CheckCase> {};

// Every refusal comes before anything is sent or logged.
TEST_P(ArgumentCheckTest, RefusesBeforeSendingOrLogging) {
    std::string message;
    try {
        GetParam().call(*nfe_);
        // Reached only when nothing was thrown, so a missing refusal shows as a message mismatch;
        // exceptions not derived from Exception escape and fail the test.
        message = "no exception";
    } catch (const Exception& failure) {
        message = failure.Message();
    }
    EXPECT_EQ(message, GetParam().message);
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_TRUE(LogFiles().empty());
    EXPECT_TRUE(logEvents_.empty());
}

// Recibo needs exactly 15 digits, no accents and no folder separators; "../../../x12345" has 15
// characters, so it passes the length check and is refused for its separators. In CancelarNF every
// accent check precedes the length checks, in the order justificativa, protocolo, chave, so the
// short "curta" still lets an accented protocolo or chave be reported. "Nota com erro!" has 14
// characters, one below the minimum, while "Nota com erro!!" has 15 and lets the 14-digit
// protocolo fail next.
const CheckCase kChecks[] = {
    {"Recibo14", [](TvlxNFe& n) { n.ConsultarRecibo("35100000001234"); },
     "Número do Recibo deve ter exatamente 15 dígitos: 35100000001234"},
    {"Recibo16", [](TvlxNFe& n) { n.ConsultarRecibo("3510000000123456"); },
     "Número do Recibo deve ter exatamente 15 dígitos: 3510000000123456"},
    {"ReciboAcentuado", [](TvlxNFe& n) { n.ConsultarRecibo("35100000001234é"); },
     "Número do Recibo não pode conter acentos: 35100000001234é"},
    {"ReciboComPasta", [](TvlxNFe& n) { n.ConsultarRecibo("../../../x12345"); },
     "O identificador ../../../x12345 não pode conter separadores de pasta."},
    {"NotaAcentuada", [](TvlxNFe& n) { n.ConsultarNF("Chavé"); },
     "ID da Nota não pode conter acentos: Chavé"},

    {"CancelJustificativaAcentuada",
     [](TvlxNFe& n) { n.CancelarNF("ç", "ç", "Emissão com erro no valor"); },
     "Justificativa não pode conter acentos: Emissão com erro no valor"},
    {"CancelProtocoloAcentuado", [](TvlxNFe& n) { n.CancelarNF("ç", "ç", "curta"); },
     "Numero do Protocolo não pode conter acentos: ç"},
    {"CancelChaveAcentuada", [](TvlxNFe& n) { n.CancelarNF("ç", "1", "curta"); },
     "O ID da Nota não pode conter acento: ç"},
    {"CancelJustificativa14", [](TvlxNFe& n) { n.CancelarNF(kChave, "1", "Nota com erro!"); },
     "Justificativa deve conter no mínimo 15 caracteres: Nota com erro!"},
    {"CancelProtocolo14",
     [](TvlxNFe& n) { n.CancelarNF(kChave, "13511000000000", "Nota com erro!!"); },
     "Protocolo deve ter exatamente 15 dígitos: 13511000000000"},

    {"InutAno1Digito",
     [](TvlxNFe& n) {
         // With an empty id the year must have exactly two digits. The later InutilizarNF cases
         // pass "X" as the id and fill each earlier argument validly, which shows the accent
         // checks running in the order id, ano, CNPJ, modelo, série, justificativa; the empty
         // later arguments are never reached.
         n.InutilizarNF("", "9", "12345678000195", "55", "1", "10", "20", kJustificativa);
     },
     "O Ano informado na Inutilização deve possuir exatamente 2 dígitos."},
    {"InutIdAcentuado", [](TvlxNFe& n) { n.InutilizarNF("Idé", "09", "", "", "", "", "", ""); },
     "O Id da Nota não pode conter acento: Idé"},
    {"InutAnoAcentuado", [](TvlxNFe& n) { n.InutilizarNF("X", "ã", "", "", "", "", "", ""); },
     "O Ano não pode conter acento: ã"},
    {"InutCnpjAcentuado", [](TvlxNFe& n) { n.InutilizarNF("X", "09", "ã", "", "", "", "", ""); },
     "O CNPJ não pode conter acento: ã"},
    {"InutModeloAcentuado", [](TvlxNFe& n) { n.InutilizarNF("X", "09", "1", "ã", "", "", "", ""); },
     "O Modelo não pode conter acento: ã"},
    {"InutSerieAcentuada",
     [](TvlxNFe& n) { n.InutilizarNF("X", "09", "1", "55", "ã", "", "", ""); },
     "O Série não pode conter acento: ã"},
    {"InutJustificativaAcentuada",
     [](TvlxNFe& n) { n.InutilizarNF("X", "09", "1", "55", "1", "", "", "ã"); },
     "O Justiticativa não pode conter acento: ã"},
    {"InutAnoAntesDe06",
     [](TvlxNFe& n) { n.InutilizarNF("X", "05", "1", "55", "1", "1", "2", kJustificativa); },
     "O Ano deve ser entre 06 e " + AnoAtual()},
    {"InutAnoDepoisDoAtual",
     [](TvlxNFe& n) {
         // The year must lie between 06 and the current two-digit year, so "05" and next year both
         // get the same message. Text that is not plain digits, including a leading blank or an
         // empty string, fails integer conversion first and is reported quoted.
         n.InutilizarNF("X", AnoSeguinte(), "1", "55", "1", "1", "2", kJustificativa);
     },
     "O Ano deve ser entre 06 e " + AnoAtual()},
    {"InutAnoHexadecimal",
     [](TvlxNFe& n) { n.InutilizarNF("X", "$A", "1", "55", "1", "1", "2", kJustificativa); },
     "'$A' não é um valor inteiro válido"},
    {"InutAnoComBranco",
     [](TvlxNFe& n) { n.InutilizarNF("X", " 9", "1", "55", "1", "1", "2", kJustificativa); },
     "' 9' não é um valor inteiro válido"},
    {"InutAnoVazio",
     [](TvlxNFe& n) { n.InutilizarNF("X", "", "1", "55", "1", "1", "2", kJustificativa); },
     "'' não é um valor inteiro válido"},

    {"CadastroTipoMinusculo", [](TvlxNFe& n) { n.ConsultarCadastro("12345678000195", "cnpj", ""); },
     "Tipo de Documento: cnpj inválido. Informe: [CNPJ, CPF ou IE]"},
    {"CadastroCnpj13", [](TvlxNFe& n) { n.ConsultarCadastro("1234567800019", "CNPJ", ""); },
     "O CNPJ 1234567800019 deve conter exatamente 14 dígitos."},
    {"CadastroCpf10", [](TvlxNFe& n) { n.ConsultarCadastro("1234567890", "CPF", ""); },
     "O CPF 1234567890 deve conter exatamente 11 dígitos."},
    {"CadastroIe2", [](TvlxNFe& n) { n.ConsultarCadastro("12", "IE", ""); },
     "A Inscrição Estadual 12 deve conter pelo menos 3 dígitos."},
    {"CadastroComPasta", [](TvlxNFe& n) { n.ConsultarCadastro("a/b", "IE", ""); },
     "O identificador a/b não pode conter separadores de pasta."},

    {"AssinarObsoleto", [](TvlxNFe& n) { n.GerarNotasAleatorias(2, "12345678000195"); },
     "Este método está obsoleto."},
};

// The case name becomes the gtest parameter name, so each name must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Operations, ArgumentCheckTest, ::testing::ValuesIn(kChecks),
                         [](const auto& info) { return std::string(info.param.name); });

// A fresh object with only the certificate subject set: each of the six operations stops with the
// configuration exception about the undefined manual version, and none reaches the server.
TEST_F(OperationsTest, TheCertificateIsLookedUpBeforeTheClient) {
    auto fresh = TvlxCustomGov::Create<TvlxNFe>();
    fresh->GetNomeCertificado().SetText(SubjectOf(SharedWebServicePki().client));
    const std::function<void()> operations[] = {
        [&] { fresh->StatusDoServico(); },
        [&] { fresh->ConsultarRecibo("351000000012345"); },
        [&] { fresh->ConsultarNF(kChave); },
        [&] { fresh->ConsultarCadastro("123", "IE", ""); },
        [&] { fresh->CancelarNF(kChave, "135110000000001", kJustificativa); },
        [&] {
            fresh->InutilizarNF("", "11", "12345678000195", "55", "1", "1", "2", kJustificativa);
        },
    };
    for (const auto& operation : operations)
        EXPECT_EQ(MessageOf<EvlxNFeConfigException>(operation), "Versão do Manual não definida");
    EXPECT_TRUE(server_.Requests().empty());

    // Without a usable certificate the lookup fails first.
    const std::string message = MessageOf<Exception>([&] {
        // A subject with no matching certificate replaces that message, so the certificate lookup
        // runs before the version check.
        fresh->GetNomeCertificado().SetText("CN=NINGUEM");
        fresh->StatusDoServico();
    });
    // Together these require that some other failure was actually thrown.
    EXPECT_NE(message, "Versão do Manual não definida");
    EXPECT_NE(message, "no exception");
}

}  // namespace
}  // namespace trevolan::testing
