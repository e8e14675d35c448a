#pragma once

#include <memory>
#include <string>

#include "foundation/nfe/nfe_kinds.h"
#include "foundation/nfe/nfe_versions.h"

namespace trevolan {

class IniFile;

// The settings the component hands to its web-service client, refreshed before each operation.
// The component owns it and shares the servers file with it; the client only reads them.
struct TNFeData {
    std::string ArquivoServidoresHom;
    std::string ArquivoServidoresProd;
    // The opened servers file of the current environment; null when the settings have none in
    // force.
    std::shared_ptr<const IniFile> ServersIni;
    TAmbienteKind Ambiente = akHomologacao;
    std::string DiretorioLog;
    bool ValidarEsquemaAntesEnvio = false;
    // Kept for configurations that set it; server certificates are verified regardless.
    bool IgnoreInvalidCertificates = false;
    int TimeOut = 0;
    std::string DiretorioEsquemas;
    // The templates folder with the manual folder ("vm30/" or "vm40/") at its end.
    std::string DiretorioTemplates;
    std::string NomeCeritificado;
    TVersaoManual VersaoManual = TVersaoManual::vm40;
    // "1" production, "2" homologation.
    std::string AmbienteStr;
    // The state's two-digit IBGE code.
    std::string LocalCode;
    // The state's abbreviation.
    std::string UF;
    std::string CNPJ;
};

}  // namespace trevolan
