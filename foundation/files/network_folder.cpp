/*
 * Makes sure the configured network folder is reachable before file work. ReconnectNetworkDrive
 * loads section REDE of nfeconfig.ini into a TvlxRede through its setters. It returns when Unidade
 * or Path is empty or the folder already lists; otherwise it asks the mounter for the folder and
 * polls it. TvlxRede sends each request to the NetworkMounter reference it was built with, so that
 * mounter must outlive it. A fixed table turns connection codes into EvlxRedeException messages.
 */
#include "foundation/files/network_folder.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <optional>

#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"
#include "platform/convert.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// Tests change time only through the MonotonicClock passed in; these two values stay fixed.
constexpr std::chrono::milliseconds kConnectionWait{30000};
constexpr std::chrono::milliseconds kPollInterval{100};

// Built once, on the first call.
const std::map<int, std::string>& ConnectionMessages() {
    using namespace connection_error;
    static const std::map<int, std::string> messages = {
        {kAccessDenied, "Acesso Negado."},
        {kBadNetPath, "Caminho não encontrado ou inválido ou computador da rede desligado."},
        {kBadDeviceType, "Tipo de dispositivo local ou recurso inválido."},
        {kBusy, "Rede congestionada."},
        {kBadDevice, "Letra atribuída a unidade já é reservada ou inválida."},
        {kDeviceAlreadyRemembered, "Um mapeamento com esta letra já existe."},
        {kNoNetOrBadPath, "Rede ou caminho não encontrado ou inválido."},
        {kBadProvider, "Provedor não encontrado ou inválido."},
        {kCannotOpenProfile, "Não foi possível abrir o perfil."},
        {kBadProfile, "Perfil do usuário não encontrado ou inválido."},
        {kExtendedError, "Ocorreu um Erro específico na rede."},
        {kLogonFailure, "Usuario ou Senha incorretos."},
        {kNoNetwork, "Rede não encontrada ou fora do ar."},
    };
    return messages;
}

// A password in the configuration is a secret kept in clear; this system never uses it, so
// the administrator is told once to move it into the mount configuration.
void WarnAboutStoredPassword() {
    // Shared by every TvlxRede and thread, so the warning is printed at most once per process.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
        std::fputs(
            "A chave SENHA da seção REDE de nfeconfig.ini não é usada: as credenciais do "
            "compartilhamento ficam na configuração de montagem do sistema. Remova-a do "
            "arquivo.\n",
            stderr);
}

}  // namespace

TvlxRede::TvlxRede() : TvlxRede(SystemNetworkMounter()) {}

TvlxRede::TvlxRede(NetworkMounter& mounter) : mounter_(mounter) {}

void TvlxRede::SetPath(const std::string& value) {
    // For example "\\srv\nfe\" becomes "//srv/nfe"; only one trailing "/" is dropped, so "a//"
    // keeps "a/".
    fPath = NormalizeSeparators(value);
    if (!fPath.empty() && fPath.back() == '/') fPath.pop_back();
}

void TvlxRede::SetUnidade(const std::string& value) {
    // Counted in code points rather than bytes, so one letter stored as several UTF-8 bytes still
    // passes.
    if (CodePointCount(value) > 1)
        throw EvlxRedeException("Informe somente uma letra para mapear a unidade.");
    fUnidade = value;
}

void TvlxRede::VerificarParametros() const {
    if (fUnidade.empty()) throw EvlxRedeException("A unidade nao foi informada.");
    if (fPath.empty()) throw EvlxRedeException("O caminho da rede nao foi informado.");
}

void TvlxRede::Conectar() {
    VerificarParametros();
    // Usuario alone is not enough: without Senha the user name is dropped and the current
    // credentials are used. The password itself never reaches the mounter.
    const bool credentialsGiven = !fUsuario.empty() && !fSenha.empty();
    const int result = mounter_.Connect(MountFolder(), credentialsGiven ? fUsuario : std::string());
    if (result == 0) return;
    const auto message = ConnectionMessages().find(result);
    // A code missing from the table, such as kUnlisted, returns without raising. The wait in
    // ReconnectNetworkDrive then decides the outcome.
    if (message != ConnectionMessages().end())
        throw EvlxRedeException("Error " + IntToStr(result) + " " + message->second);
}

void TvlxRede::Desconectar() {
    // Both settings are required even though the system mounter ignores the disconnect.
    VerificarParametros();
    mounter_.Disconnect(MountFolder());
}

// An empty Path counts as unreachable without asking the mounter.
bool TvlxRede::CheckarUnidade() { return !fPath.empty() && mounter_.IsReachable(MountFolder()); }

void TvlxRede::LoadConfig() {
    // Looked up ignoring letter case. GetAppDir raises EvlxDirNotFoundException when the program
    // folder is gone.
    const std::string configuration = FindPathIgnoringCase(GetAppDir() + "nfeconfig.ini");
    if (configuration.empty() || !FileExists(configuration)) return;
    const IniFile ini(configuration);
    // The component saves this file readable by its owner alone, as it holds passwords: for
    // another user it configures no network folder, as a missing file does.
    std::optional<IniFile::Snapshot> snapshot;
    try {
        // Any Exception here returns before a setter runs, so the four fields keep their earlier
        // values.
        snapshot.emplace(ini);
    } catch (const Exception&) {
        return;
    }
    // The order matters: SetUnidade may raise after Path is already set and before Usuario and
    // Senha are read.
    SetPath(ini.ReadString("REDE", "DIRETORIO", ""));
    SetUnidade(ini.ReadString("REDE", "UNIDADE", ""));
    SetUsuario(ini.ReadString("REDE", "USUARIO", ""));
    SetSenha(ini.ReadString("REDE", "SENHA", ""));
    if (!fSenha.empty()) WarnAboutStoredPassword();
}

// A relative folder is taken from the program folder, like every path in the configuration.
std::string TvlxRede::MountFolder() const { return ResolvePath(fPath); }

void ReconnectNetworkDrive() {
    ReconnectNetworkDrive(SystemNetworkMounter(), SystemMonotonicClock());
}

void ReconnectNetworkDrive(NetworkMounter& mounter, MonotonicClock& clock) {
    // A fresh object on each call, so every check reads the configuration file again.
    TvlxRede rede(mounter);
    rede.LoadConfig();
    // An empty UNIDADE is enough to skip the whole check, whatever DIRETORIO holds.
    if (rede.GetUnidade().empty() || rede.GetPath().empty() || rede.CheckarUnidade()) return;
    rede.Conectar();
    // Conectar may raise for a listed code before the wait starts; an unlisted failure still leads
    // into the wait.
    const std::chrono::milliseconds start = clock.Now();
    // With a fake clock that only Sleep advances, the folder is checked at 0, 100, ... 30000 ms.
    // The exception comes at 30000, after 300 pauses.
    while (!rede.CheckarUnidade()) {
        if (clock.Now() - start >= kConnectionWait)
            throw EvlxRedeException(
                "Timeout(30s)! A conexão de rede ainda não foi reestabelecida.");
        clock.Sleep(kPollInterval);
    }
}

}  // namespace trevolan
