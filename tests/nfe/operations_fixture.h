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
#include "nfe/component/nfe.h"
#include "platform/ini_file.h"
#include "test_gov.h"
#include "web_service_helpers.h"

namespace trevolan::testing {

// A component set up as a user would: the shipped templates of both manuals for SP, a schema
// mapping (validation switched off), every service of both manuals on the loopback server, the
// client certificate in the current user's store, and a clock for the log names that starts at
// 2011-01-02 09:05:03.007 local time and moves one millisecond at each name.
class OperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* manual : {"vm30", "vm40"}) {
            CopyShippedTemplates(program_.Path(), manual);
            const std::string mapping = std::string("Esquemas/") + manual + "/Mapping.txt";
            program_.Write(mapping,
                           ReadFile(std::string(TREVOLAN_SOURCE_DIR) + "/data/" + mapping));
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

    // The SOAP answer of the service at the request's path around the text answers_ holds
    // for it ("<ret/>" when none).
    ScriptedAnswer Answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        const auto found = answers_.find(request.path.substr(1));
        return Soap12Answer(request, found == answers_.end() ? "<ret/>" : found->second);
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

    TemporaryCertificateStores stores_;
    TemporaryFolder program_;
    ProgramFolderOverride programFolder_{program_.Path()};
    LoopbackHttpsServer server_{LoopbackCredentials(SharedWebServicePki().server)};
    std::unique_ptr<TvlxNFe> nfe_ = TvlxCustomGov::Create<TvlxNFe>();
    std::chrono::system_clock::time_point start_ = LocalMoment(7);
    int ticks_ = 0;
    std::vector<LogEvent> logEvents_;
    std::mutex mutex_;
    std::map<std::string, std::string> answers_;
};

}  // namespace trevolan::testing
