#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures/https_test_server.h"
#include "fixtures/test_support.h"
#include "nfe/nfe.h"
#include "platform/ini_file.h"
#include "web_service_helpers.h"

namespace trevolan::testing {

// A component set up as a user would: the shipped templates of both manuals for SP, a schema
// mapping (validation switched off), every service of both manuals on the loopback server, the
// client certificate in the current user's store, and a clock for the log names that starts at
// 2011-01-02 09:05:03.007 local time and moves one millisecond at each name.
class OperationsTest : public ::testing::Test {
protected:
    // The result element of each manual 4.0 service, by the servers-file key.
    static const std::map<std::string, std::pair<std::string, std::string>>& Services40() {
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

    void SetUp() override {
        for (const char* manual : {"vm30", "vm40"}) {
            const std::filesystem::path target =
                std::filesystem::path(program_.Path()) / "Templates" / manual / "SP";
            std::filesystem::create_directories(target);
            std::filesystem::copy(
                std::filesystem::path(TREVOLAN_SOURCE_DIR) / "data/Templates" / manual / "SP",
                target, std::filesystem::copy_options::recursive);
            // The batch and recipient templates, where the installation data has none yet.
            const std::string ns = "http://www.portalfiscal.inf.br/nfe";
            const std::pair<const char*, std::string> templates[] = {
                {"pedido_enviarnota.xml",
                 "<enviNFe xmlns=\"" + ns + "\" versao=\"2.00\"><idLote>%s</idLote>%s%s</enviNFe>"},
                {"envioxml_dest.xml",
                 "<nfeProc xmlns=\"" + ns + "\" versao=\"2.00\">%s%s</nfeProc>"},
                {"cancxml_dest.xml",
                 "<procCancNFe xmlns=\"" + ns + "\" versao=\"2.00\">%s%s</procCancNFe>"},
            };
            for (const auto& [name, text] : templates)
                if (!std::filesystem::exists(target / name))
                    program_.Write(std::string("Templates/") + manual + "/SP/" + name, text);
            std::string mapping = "[ValidarXML]\r\n";
            for (const char* command : {"STATUS", "ENVIO", "CONSULTARECIBO", "CANCELAMENTO",
                                        "INUTILIZACAO", "CONSULTANF", "CONSULTACADASTRO"})
                mapping += std::string(command) + "=nao_usado.xsd\r\n";
            program_.Write(std::string("Esquemas/") + manual + "/Mapping.txt", mapping);
        }
        IniFile servers(program_.Path() + "nfeServidoresHom.ini");
        for (const auto& [key, service] : Services40()) servers.WriteString("SP", key, Url(key));
        for (const char* key : {"NfeStatusServico", "NfeCancelamento", "NfeConsulta",
                                "NfeRetRecepcao", "NfeRecepcao", "NfeInutilizacao", "CadConsulta"})
            servers.WriteString("SP", key, Url(key));

        AddToStore(kCurrentUserStore, SharedWebServicePki().client);
        nfe_->GetNomeCertificado().SetText(SubjectOf(SharedWebServicePki().client));
        nfe_->SetArquivoCadeiaCertificados(
            program_.Write("cadeia.pem", SharedWebServicePki().ca.certificatePem));
        nfe_->SetVersaoManual(TVersaoManual::vm40);
        nfe_->SetClock([this] { return start_ + std::chrono::milliseconds(ticks_++); });
        nfe_->SetOnLog(
            [this](const std::string& kind, const std::string& id, const std::string& file) {
                logEvents_.push_back({kind, id, file});
            });
        server_.SetResponder([this](const RecordedRequest& request) { return Answer(request); });
    }

    std::string Url(const std::string& key) const {
        return "https://127.0.0.1:" + std::to_string(server_.Port()) + "/" + key;
    }

    // The SOAP answer of the service at the request's path: its result element around the
    // text answers_ holds for that key ("<ret/>" when none).
    ScriptedAnswer Answer(const RecordedRequest& request) {
        const std::string key = request.path.substr(1);
        std::string content;
        {
            std::lock_guard lock(mutex_);
            const auto found = answers_.find(key);
            content = found == answers_.end() ? "<ret/>" : found->second;
        }
        const auto service = Services40().find(key);
        if (service == Services40().end()) return ScriptedAnswer{404, "Not Found", "", ""};
        const auto& [namespaceName, resultTag] = service->second;
        return ScriptedAnswer{
            200, "OK", "application/soap+xml; charset=utf-8",
            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><" +
                resultTag + " xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + namespaceName +
                "\">" + content + "</" + resultTag + "></soap:Body></soap:Envelope>"};
    }

    void AnswerWith(const std::string& key, const std::string& content) {
        std::lock_guard lock(mutex_);
        answers_[key] = content;
    }

    // The name the log clock gives at tick n ("2011-01-02-09-05-03-7" for the first).
    static std::string Stamp(int tick) { return "2011-01-02-09-05-03-" + std::to_string(7 + tick); }

    std::string LogFolder() const { return program_.Path() + "Log/"; }

    // The file names in the log folder, in the order of their time stamps.
    std::vector<std::string> LogFiles() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(LogFolder())) return names;
        for (const auto& entry : std::filesystem::directory_iterator(LogFolder()))
            names.push_back(entry.path().filename().string());
        // The milliseconds follow the sixth "-" and have no leading zeros.
        const auto milliseconds = [](const std::string& name) {
            std::size_t at = 0;
            for (int dash = 0; dash < 6; ++dash) at = name.find('-', at) + 1;
            return std::stoi(name.substr(at));
        };
        std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            return milliseconds(a) < milliseconds(b);
        });
        return names;
    }

    // The text of a log file without the CR LF that ends its line.
    std::string LogText(const std::string& name) const {
        std::string text = ReadFile(LogFolder() + name);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    struct LogEvent {
        std::string kind;
        std::string id;
        std::string file;
    };

    static std::chrono::system_clock::time_point StartTime() {
        std::tm local{};
        local.tm_year = 2011 - 1900;
        local.tm_mon = 0;
        local.tm_mday = 2;
        local.tm_hour = 9;
        local.tm_min = 5;
        local.tm_sec = 3;
        local.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&local)) +
               std::chrono::milliseconds(7);
    }

    TemporaryCertificateStores stores_;
    TemporaryFolder program_;
    ProgramFolderOverride programFolder_{program_.Path()};
    LoopbackHttpsServer server_{LoopbackCredentials(SharedWebServicePki().server)};
    std::unique_ptr<TvlxNFe> nfe_ = TvlxCustomGov::Create<TvlxNFe>();
    std::chrono::system_clock::time_point start_ = StartTime();
    int ticks_ = 0;
    std::vector<LogEvent> logEvents_;
    std::mutex mutex_;
    std::map<std::string, std::string> answers_;
};

}  // namespace trevolan::testing
