/*
 * Checks the NFe component's defaults, how the manual version picks the web service client and
 * template folders, how it builds its NFe data and access keys, and how it loads, saves and checks
 * its configuration. Each test starts from an empty program folder, so every servers file,
 * template or configuration it needs is written there first. NFeComponentServiceTest adds a
 * loopback HTTPS server and the test PKI, so a real status request can show which endpoint each
 * version's client uses.
 */
#include "nfe/component/nfe.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fixtures/https_test_server.h"
#include "foundation/exceptions/exceptions.h"
#include "nfe/webservices/nfe30_intf.h"
#include "nfe/webservices/nfe40_intf.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "nfe/web_service_helpers.h"

namespace trevolan::testing {
namespace {

class NFeComponentTest : public ::testing::Test {
protected:
    TemporaryCertificateStores stores_;
    TemporaryFolder program_;
    ProgramFolderOverride programFolder_{program_.Path()};
    // Constructed in an empty program folder: no servers files, templates or certificates.
    std::unique_ptr<TvlxNFe> nfe_ = TvlxCustomGov::Create<TvlxNFe>();
};

TEST_F(NFeComponentTest, StartsWithoutAWebServiceClient) {
    // No client exists until a version is set or loaded, even though the reported default is vm40.
    EXPECT_EQ(MessageOf<EvlxNFeConfigException>([&] { nfe_->GetNFe(); }),
              "Versão do Manual não definida");
    EXPECT_EQ(nfe_->GetVersaoManual(), TVersaoManual::vm40);
    EXPECT_TRUE(nfe_->GetAnexarDanfePDF());
    EXPECT_FALSE(nfe_->GetIgnoreInvalidCertificates());
    EXPECT_EQ(nfe_->GetTipoCertificado(), ckFile);
    EXPECT_EQ(nfe_->GetMaxSizeLoteEnvio(), 500);
    EXPECT_EQ(nfe_->GetDiretorioXmlDestinatario(), "XmlDestinatario\\");
    EXPECT_EQ(nfe_->GetConversor().GetDiretorioTemplates(), program_.Path() + "Templates/vm40/");
}

TEST_F(NFeComponentTest, TheVersionChoosesTheClient) {
    nfe_->SetVersaoManual(TVersaoManual::vm30);
    EXPECT_NE(dynamic_cast<TvlxNFE30Intf*>(&nfe_->GetNFe()), nullptr);
    nfe_->SetVersaoManual(TVersaoManual::vm40);
    EXPECT_NE(dynamic_cast<TvlxNFE40Intf*>(&nfe_->GetNFe()), nullptr);
    // The client is given the component's callback for finding a valid certificate.
    EXPECT_TRUE(nfe_->GetNFe().GetOnGetValidCertificate());
    nfe_->SetVersaoManual(TVersaoManual::vm202a);
    // vm202a shares the 3.0 client and the vm30 template folder.
    EXPECT_NE(dynamic_cast<TvlxNFE30Intf*>(&nfe_->GetNFe()), nullptr);
    EXPECT_EQ(nfe_->GetNFeData().DiretorioTemplates, program_.Path() + "Templates/vm30/");
}

TEST_F(NFeComponentTest, NFeDataFollowsTheSettings) {
    const std::string hom = program_.Write("nfeServidoresHom.ini", "[RJ]\r\n");
    const std::string prod = program_.Write("nfeServidoresProd.ini", "[RJ]\r\n");
    // The state is stored in upper case, and its code, 33 for RJ, is found from it.
    nfe_->SetUF("rj");
    nfe_->SetCNPJ("12345678000195");
    nfe_->SetTimeOut(5000);
    nfe_->AtualizarNFeData();
    const TNFeData& data = nfe_->GetNFeData();
    EXPECT_EQ(data.UF, "RJ");
    EXPECT_EQ(data.LocalCode, "33");
    EXPECT_EQ(data.CNPJ, "12345678000195");
    EXPECT_EQ(data.TimeOut, 5000);
    // With no environment set, the data uses homologation, "2", and the Hom servers file.
    EXPECT_EQ(data.AmbienteStr, "2");
    EXPECT_EQ(data.ArquivoServidoresHom, hom);
    ASSERT_NE(data.ServersIni, nullptr);
    EXPECT_EQ(data.ServersIni->FileName(), hom);
    EXPECT_EQ(data.DiretorioEsquemas, program_.Path() + "Esquemas/vm40/");
    EXPECT_EQ(data.VersaoManual, TVersaoManual::vm40);

    nfe_->SetAmbiente(akProducao);
    nfe_->AtualizarNFeData();
    // The same data object is refreshed in place, so the reference taken above shows the
    // production values.
    EXPECT_EQ(data.Ambiente, akProducao);
    EXPECT_EQ(data.AmbienteStr, "1");
    EXPECT_EQ(data.ServersIni->FileName(), prod);
}

TEST_F(NFeComponentTest, TemplatesComeFromTheStatesFolder) {
    // With no state set, the state template folder is the SP folder under the version's templates.
    EXPECT_EQ(nfe_->GetDiretorioTemplatesUF(), program_.Path() + "Templates/vm40/SP/");
    std::filesystem::create_directories(program_.Path() + "Templates/vm40/SP");
    program_.Write("Templates/vm40/SP/signature_info.xml", "<Signature>%s</Signature>");
    EXPECT_EQ(nfe_->CarregarSignatureInfo(), "<Signature>%s</Signature>");
    EXPECT_EQ(
        MessageOf<EvlxTemplateNotFoundException>([&] { nfe_->LoadTemplate("pedido_status.xml"); }),
        "Arquivo de template não encontrado: " + program_.Path() +
            "Templates/vm40/SP/pedido_status.xml");
    nfe_->SetDiretorioTemplates("/dados/modelos/");
    // A custom templates folder still gains the version subfolder.
    EXPECT_EQ(nfe_->GetConversor().GetDiretorioTemplates(), "/dados/modelos/vm40/");
}

TEST_F(NFeComponentTest, TheAccessKeyFollowsTheVersion) {
    const std::string key40 = nfe_->CalculaChaveNFe("2011-09-16", "35", "12345678000195", "55", "1",
                                                    "1234", "12345678", "1");
    // Worked from the inputs: 35, date 1109, the CNPJ, model 55, series 001, number 000001234,
    // emission type 1, code 12345678. Only 43 digits are compared, so the final digit is left out.
    EXPECT_EQ(key40.substr(0, 43), "3511091234567800019555001000001234112345678");
    nfe_->SetVersaoManual(TVersaoManual::vm30);
    const std::string key30 = nfe_->CalculaChaveNFe("2011-09-16", "35", "12345678000195", "55", "1",
                                                    "1234", "123456789", "1");
    // Under 3.0 the nine-digit code 123456789 follows the number directly, with no emission type
    // digit.
    EXPECT_EQ(key30.substr(0, 43), "3511091234567800019555001000001234123456789");
}

TEST_F(NFeComponentTest, ConfigurationAddsItsThreeKeys) {
    program_.Write("nfeConfig.ini",
                   "[NFE]\r\nVersaoManual=3.0\r\nMaxSizeLoteEnvio=200\r\n"
                   "DiretorioXmlDestinatario=Destino\\\r\nAnexarDanfePDF=0\r\n");
    // An empty name loads nfeConfig.ini from the program folder.
    nfe_->LoadConfig("");
    EXPECT_EQ(nfe_->GetSectionINI(), "NFE");
    EXPECT_EQ(nfe_->GetMaxSizeLoteEnvio(), 200);
    EXPECT_EQ(nfe_->GetDiretorioXmlDestinatario(), "Destino\\");
    EXPECT_FALSE(nfe_->GetAnexarDanfePDF());
    // VersaoManual=3.0 both creates the 3.0 client and moves the templates to vm30.
    EXPECT_NE(dynamic_cast<TvlxNFE30Intf*>(&nfe_->GetNFe()), nullptr);
    EXPECT_EQ(nfe_->GetConversor().GetDiretorioTemplates(), program_.Path() + "Templates/vm30/");

    nfe_->SetMaxSizeLoteEnvio(300);
    // Saving writes the values back to the same file, keeping the loaded version text.
    nfe_->SaveConfig("");
    const IniFile ini(program_.Path() + "nfeConfig.ini");
    EXPECT_EQ(ini.ReadString("NFE", "MaxSizeLoteEnvio", ""), "300");
    EXPECT_EQ(ini.ReadString("NFE", "AnexarDanfePDF", ""), "0");
    EXPECT_EQ(ini.ReadString("NFE", "VersaoManual", ""), "3.0");
}

// Every key of a load comes from one reading of the file, so a long file is read once, not once
// per key; afterwards the configuration object reads the file as it is again.
TEST_F(NFeComponentTest, LoadConfigReadsTheFileOnce) {
    const std::string path = program_.Write(
        "nfeConfig.ini", "[NFE]\r\nUF=RS\r\nMaxSizeLoteEnvio=200\r\n[DANFE]\r\nQtdeCopias=2\r\n");
    // A non-blocking inotify watch counts every time the configuration file is opened during the
    // load.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(::inotify_add_watch(watcher, path.c_str(), IN_OPEN), 0);
    nfe_->LoadConfig("");
    int opens = 0;
    alignas(inotify_event) char events[4096];
    // The queue is drained until read returns nothing, which happens once no events are left,
    // since the watch is non-blocking.
    for (ssize_t count; (count = ::read(watcher, events, sizeof events)) > 0;) {
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            opens += (event->mask & IN_OPEN) != 0;
            // Each event has a variable length: the fixed header plus its name bytes.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watcher);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(nfe_->GetUF(), "RS");
    EXPECT_EQ(nfe_->GetMaxSizeLoteEnvio(), 200);
    // The DANFE section is read in the same single opening as the NFE section.
    EXPECT_EQ(nfe_->GetDanfeSettings().GetQtdeCopias(), 2);

    program_.Write("nfeConfig.ini", "[NFE]\r\nUF=SC\r\n");
    // After the load, the configuration object sees the rewritten file rather than a cached copy.
    EXPECT_EQ(nfe_->GetConfigINI()->ReadString("NFE", "UF", ""), "SC");
}

TEST_F(NFeComponentTest, CheckConfigAlsoChecksTheRecipientFolderAndBatchSize) {
    program_.Write("nfeServidoresHom.ini", "[SP]\r\n");
    nfe_->SetCNPJ("12345678000195");
    // Made under the program folder, whatever the current folder is.
    nfe_->CheckConfig();
    // The default recipient folder is created during the check.
    EXPECT_TRUE(DirectoryExists(program_.Path() + "XmlDestinatario"));

    nfe_->SetDiretorioXmlDestinatario("sem/pai/");
    EXPECT_EQ(MessageOf<EvlxNFeCheckParams>([&] { nfe_->CheckConfig(); }),
              "O caminho configurado para salvar o XMLDestinatario é inválido. sem/pai/");
    nfe_->SetDiretorioXmlDestinatario("XmlDestinatario\\");
    nfe_->SetMaxSizeLoteEnvio(0);
    EXPECT_EQ(MessageOf<EvlxNFeCheckParams>([&] { nfe_->CheckConfig(); }),
              "O tamanho máximo para o lote está com valor menor que um.");
}

// The client of each version sends through the component's connection routine, with the
// templates of its version's folder.
class NFeComponentServiceTest : public NFeComponentTest {
protected:
    void SetUp() override {
        // Templates for both versions are copied, so switching versions never fails on a missing
        // template.
        for (const char* manual : {"vm30", "vm40"}) CopyShippedTemplates(program_.Path(), manual);
        IniFile servers(program_.Path() + "nfeServidoresHom.ini");
        for (const char* key : {"NfeStatusServico", "NfeStatusServico2"})
            servers.WriteString("SP", key,
                                "https://127.0.0.1:" + std::to_string(server_.Port()) + "/" + key);
        caFile_ = program_.Write("cadeia.pem", SharedWebServicePki().ca.certificatePem);
        AddToStore(kCurrentUserStore, SharedWebServicePki().client);
        // The component picks its client certificate by the subject of the certificate just added
        // to the store.
        nfe_->GetNomeCertificado().SetText(SubjectOf(SharedWebServicePki().client));
        server_.SetResponder([](const RecordedRequest&) {
            // Every request gets a 500, so only what was sent is checked.
            return ScriptedAnswer{500, "Internal Server Error", "text/plain", "falha"};
        });
    }

    // The path the server saw for a status request of the given version.
    std::string StatusPath(TVersaoManual version) {
        // The version is set first; the chain file is then applied to the client that the switch
        // produces.
        nfe_->SetVersaoManual(version);
        // The test CA is no system authority: the chain setting adds it to the bundle.
        nfe_->SetArquivoCadeiaCertificados(caFile_);
        TvlxNFEInterface& client = nfe_->GetNFe();
        try {
            client.StatusDoServico();
        } catch (const Exception&) {
            // The server answers every request with a failure; only the request matters.
        }
        // An empty path means no request reached the server.
        if (server_.Requests().empty()) return "";
        const RecordedRequest request = server_.Requests().back();
        // The server must have seen the client certificate chosen by name in SetUp.
        EXPECT_NE(request.clientSubject.find("EMPRESA TESTE LTDA:12345678000195"),
                  std::string::npos);
        return request.path;
    }

    LoopbackHttpsServer server_{LoopbackCredentials(SharedWebServicePki().server)};
    std::string caFile_;
};

TEST_F(NFeComponentServiceTest, SwitchingTheVersionSwapsTheClient) {
    EXPECT_EQ(StatusPath(TVersaoManual::vm40), "/NfeStatusServico2");
    // With no state set, the request carries SP's code, 35.
    EXPECT_NE(server_.Requests().back().body.find("<cUF>35</cUF>"), std::string::npos);
    EXPECT_EQ(StatusPath(TVersaoManual::vm30), "/NfeStatusServico");
    // Switching back produces a 4.0 client again, which uses the second endpoint.
    EXPECT_EQ(StatusPath(TVersaoManual::vm40), "/NfeStatusServico2");
}

}  // namespace
}  // namespace trevolan::testing
