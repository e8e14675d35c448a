#pragma once

#include <string>

#include "foundation/files/monotonic_clock.h"
#include "foundation/files/network_mounter.h"

namespace trevolan {

// The network folder that holds an installation's files, from section "REDE" of
// "nfeconfig.ini" in the program folder. "DIRETORIO" names the folder where the system mounts
// the share; "UNIDADE" (one character) switches the check on. "SENHA" is kept only to tell
// whether credentials were given: the share's credentials belong in the system's mount
// configuration, and the password is never passed on, logged or shown.
class TvlxRede {
public:
    TvlxRede();
    explicit TvlxRede(NetworkMounter& mounter);

    const std::string& GetPath() const { return fPath; }
    const std::string& GetSenha() const { return fSenha; }
    const std::string& GetUnidade() const { return fUnidade; }
    const std::string& GetUsuario() const { return fUsuario; }
    // "\" becomes "/", and one trailing separator is removed.
    void SetPath(const std::string& value);
    // Raises EvlxRedeException "Informe somente uma letra para mapear a unidade." for more than
    // one character; "" is allowed.
    void SetUnidade(const std::string& value);
    void SetUsuario(const std::string& value) { fUsuario = value; }
    void SetSenha(const std::string& value) { fSenha = value; }

    // Raises EvlxRedeException when Unidade or Path is empty.
    void VerificarParametros() const;
    // Asks for the folder, as Usuario when both Usuario and Senha are set, else with the current
    // credentials. A listed failure raises EvlxRedeException "Error <code> <message>"; other
    // failures are ignored.
    void Conectar();
    void Desconectar();
    // True when the folder exists and can be listed.
    bool CheckarUnidade();
    // Reads the four keys through the setters when the configuration file exists and this user
    // may read it.
    void LoadConfig();

private:
    std::string MountFolder() const;

    NetworkMounter& mounter_;
    std::string fPath;
    std::string fUnidade;
    std::string fUsuario;
    std::string fSenha;
};

// Makes sure that the configured network folder is reachable before a file is loaded or
// saved: nothing happens when none is configured or it is reachable; otherwise it is asked for
// and waited for up to 30 seconds, after which EvlxRedeException
// "Timeout(30s)! A conexão de rede ainda não foi reestabelecida." is raised.
void ReconnectNetworkDrive();
void ReconnectNetworkDrive(NetworkMounter& mounter, MonotonicClock& clock);

}  // namespace trevolan
