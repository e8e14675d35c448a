#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "certificate_helpers.h"
#include "fixtures/https_test_server.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "nfe/transport/https_request.h"
#include "nfe/webservices/nfe_data.h"
#include "nfe/transport/transfer_time_out.h"
#include "nfe/signing/xml_extension.h"
#include "platform/ini_file.h"

namespace trevolan::testing {

// A test CA with a loopback server certificate and a client certificate it issued, and a
// foreign CA with certificates of its own; made once per test program.
struct WebServicePki {
    TestCertificate ca;
    TestCertificate server;
    TestCertificate client;
    TestCertificate foreignCa;
    TestCertificate foreignServer;
    TestCertificate foreignClient;
};

inline const WebServicePki& SharedWebServicePki() {
    static const WebServicePki pki = [] {
        WebServicePki made;
        TestCertificateOptions options;
        options.subject = {{"C", "BR"}, {"O", "ICP-Brasil"}, {"CN", "AC TESTE"}};
        options.certificateAuthority = true;
        made.ca = MakeTestCertificate(options);
        options.subject = {{"C", "BR"}, {"O", "Outra"}, {"CN", "AC ESTRANHA"}};
        made.foreignCa = MakeTestCertificate(options);

        TestCertificateOptions server;
        server.subject = {{"CN", "localhost"}};
        server.subjectAltNames = {"DNS:localhost", "IP:127.0.0.1"};
        server.issuer = &made.ca;
        made.server = MakeTestCertificate(server);
        server.issuer = &made.foreignCa;
        made.foreignServer = MakeTestCertificate(server);

        TestCertificateOptions client;
        client.subject = {{"C", "BR"},
                          {"ST", "SP"},
                          {"O", "ICP-Brasil"},
                          {"CN", "EMPRESA TESTE LTDA:12345678000195"}};
        client.issuer = &made.ca;
        made.client = MakeTestCertificate(client);
        client.subject.back().value = "EMPRESA ESTRANHA LTDA:12345678000195";
        client.issuer = &made.foreignCa;
        made.foreignClient = MakeTestCertificate(client);
        return made;
    }();
    return pki;
}

inline ServerCredentials LoopbackCredentials(const TestCertificate& server,
                                             bool tls12Only = false) {
    return {server.certificatePem, server.privateKeyPem, SharedWebServicePki().ca.certificatePem,
            tls12Only};
}

// Copies the shipped templates of state SP of the manual ("vm30", "vm40") into the program
// folder (with a trailing "/"), as an installation has them.
inline void CopyShippedTemplates(const std::string& programFolder, const std::string& manual) {
    const std::filesystem::path target =
        std::filesystem::path(programFolder) / "Templates" / manual / "SP";
    std::filesystem::create_directories(target);
    std::filesystem::copy(
        std::filesystem::path(TREVOLAN_SOURCE_DIR) / "data/Templates" / manual / "SP", target,
        std::filesystem::copy_options::overwrite_existing |
            std::filesystem::copy_options::recursive);
}

// Each manual 4.0 service by its servers-file key: its namespace name and result element.
inline const std::map<std::string, std::pair<std::string, std::string>>& Services40() {
    static const std::map<std::string, std::pair<std::string, std::string>> services = {
        {"NfeStatusServico2", {"NfeStatusServico2", "nfeStatusServicoNF2Result"}},
        {"NfeCancelamento2", {"NfeCancelamento2", "nfeCancelamentoNF2Result"}},
        {"NfeConsulta2", {"NfeConsulta2", "nfeConsultaNF2Result"}},
        {"NfeRetRecepcao2", {"NfeRetRecepcao2", "nfeRetRecepcao2Result"}},
        {"NfeRecepcao2", {"NfeRecepcao2", "nfeRecepcaoLote2Result"}},
        {"NfeInutilizacao2", {"NfeInutilizacao2", "nfeInutilizacaoNF2Result"}},
        {"CadConsulta2", {"CadConsultaCadastro2", "CadConsultaCadastroNF2Result"}},
    };
    return services;
}

// The SOAP 1.2 answer of the manual 4.0 service at the request's path, its result element
// holding content; 404 for a path that is no such service.
inline ScriptedAnswer Soap12Answer(const RecordedRequest& request, const std::string& content) {
    const auto service = Services40().find(request.path.substr(1));
    if (service == Services40().end()) return ScriptedAnswer{404, "Not Found", "", ""};
    const auto& [namespaceName, resultTag] = service->second;
    return ScriptedAnswer{
        200, "OK", "application/soap+xml; charset=utf-8",
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><" +
            resultTag + " xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + namespaceName +
            "\">" + content + "</" + resultTag + "></soap:Body></soap:Envelope>"};
}

// A program folder with the state SP's templates of one manual, a servers file pointing every
// key at its own path on the loopback server, the test CA as the extra trust anchor and the
// client certificate in the current user's store.
class WebServiceTest : public ::testing::Test {
protected:
    static constexpr const char* kUF = "SP";

    void SetUp() override {
        caFile_ = program_.Write("cadeia.pem", SharedWebServicePki().ca.certificatePem);
        AddToStore(kCurrentUserStore, SharedWebServicePki().client);
        holder_.GetNomeCertificado().SetText(SubjectOf(SharedWebServicePki().client));
        data_.UF = kUF;
        data_.LocalCode = "35";
        data_.AmbienteStr = "2";
        // Not owned: the fixture's own servers file.
        data_.ServersIni = std::shared_ptr<const IniFile>(std::shared_ptr<void>(), &servers_);
    }

    // Copies the shipped templates of the manual ("vm30", "vm40") for SP.
    void UseTemplates(const std::string& manual) {
        CopyShippedTemplates(program_.Path(), manual);
        data_.DiretorioTemplates = "Templates/" + manual + "/";
    }

    std::string TemplatePath(const std::string& name) const {
        return program_.Path() + data_.DiretorioTemplates + kUF + "/" + name;
    }

    void PointServersAt(int port, const std::vector<std::string>& keys) {
        for (const std::string& key : keys)
            servers_.WriteString(kUF, key, "https://127.0.0.1:" + std::to_string(port) + "/" + key);
    }

    // The component's part of every request: the time-out, the trust anchor and the client
    // certificate.
    TOnGetValidCertificate Connection(int timeOutMs = 0) {
        return [this, timeOutMs](CURL*, TimedTransfer& transfer) {
            transfer.SetTimeOut(timeOutMs);
            AddTrustedCaFile(transfer.Handle(), caFile_);
            holder_.AtribuirCertificadoConexao(transfer.Handle());
        };
    }

    TemporaryCertificateStores stores_;
    TemporaryFolder program_;
    ProgramFolderOverride programFolder_{program_.Path()};
    std::string caFile_;
    TvlxXMLExtension holder_;
    IniFile servers_{program_.Path() + "nfeServidoresHom.ini"};
    TNFeData data_;
};

}  // namespace trevolan::testing
