#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/exceptions/exceptions.h"
#include "nfe/operations_fixture.h"

namespace trevolan::testing {
namespace {

// An office loads one company's settings after another's on one component. Company A works in
// production, its servers file naming the loopback stand-in.
class ServersPerConfigurationTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        std::filesystem::copy_file(program_.Path() + "nfeServidoresHom.ini",
                                   program_.Path() + "producao-a.ini");
    }

    // The settings of a company, each on the certificate the stand-in accepts.
    std::string Config(const std::string& name, const std::string& keys) const {
        return program_.Write(
            name, "[NFE]\r\nNomeCertificado=" + SubjectOf(SharedWebServicePki().client) +
                      "\r\nArquivoCadeiaCertificados=cadeia.pem\r\n"
                      "CNPJ=12345678000195\r\nUF=SP\r\n" +
                      keys);
    }

    // Loads company A and asks for the service's status, which reaches the stand-in.
    void LoadCompanyA() {
        nfe_->LoadConfig(
            Config("empresa-a.ini", "Ambiente=1\r\nArquivoServidoresProd=producao-a.ini\r\n"));
        const std::size_t before = server_.Requests().size();
        nfe_->StatusDoServico();
        ASSERT_EQ(server_.Requests().size(), before + 1);
    }
};

// Company B's settings select no servers file, or one that does not exist: its load answers, and
// its request reaches no server, as from a new component given B's settings, never A's servers.
TEST_F(ServersPerConfigurationTest, ACompanyWithoutServersNeverReachesThePreviousCompanys) {
    const struct {
        std::string kind;
        std::string keys;
    } cases[] = {
        {"no environment", "Ambiente=3\r\nArquivoServidoresProd=producao-a.ini\r\n"},
        {"a homologation servers file that does not exist",
         "Ambiente=2\r\nArquivoServidoresHom=homologacao-b.ini\r\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        ASSERT_NO_FATAL_FAILURE(LoadCompanyA());
        const std::size_t requests = server_.Requests().size();
        const std::string companyB = Config("empresa-b.ini", test.keys);
        nfe_->LoadConfig(companyB);
        const int connections = server_.Connections();
        const std::string refusal = MessageOf<EvlxException>([&] { nfe_->StatusDoServico(); });
        EXPECT_EQ(refusal, "Servidor para NfeStatusServico2 não definido no arquivo: ");
        EXPECT_EQ(server_.Connections(), connections);
        EXPECT_EQ(server_.Requests().size(), requests);

        auto fresh = TvlxCustomGov::Create<TvlxNFe>();
        fresh->LoadConfig(companyB);
        EXPECT_EQ(MessageOf<EvlxException>([&] { fresh->StatusDoServico(); }), refusal);
        EXPECT_EQ(server_.Connections(), connections);
    }
}

// The servers file of the settings in force missing for a while: the servers read from it stay
// held, and once it is back the requests reach them again.
TEST_F(ServersPerConfigurationTest, AServersFileMissingForAWhileKeepsItsServers) {
    ASSERT_NO_FATAL_FAILURE(LoadCompanyA());
    const std::string file = program_.Path() + "producao-a.ini";
    std::filesystem::rename(file, file + ".fora");
    EXPECT_EQ(MessageOf<EvlxException>([&] { nfe_->StatusDoServico(); }),
              "Servidor para NfeStatusServico2 não definido no arquivo: " + file);
    std::filesystem::rename(file + ".fora", file);
    const std::size_t before = server_.Requests().size();
    nfe_->StatusDoServico();
    EXPECT_EQ(server_.Requests().size(), before + 1);
}

}  // namespace
}  // namespace trevolan::testing
