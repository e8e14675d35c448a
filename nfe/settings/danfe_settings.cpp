/*
 * Holds the DANFE defaults and writes seven of them as name=value lines, each value passed through
 * ParameterValue.
 */
#include "nfe/settings/danfe_settings.h"

#include "foundation/files/app_paths.h"
#include "nfe/settings/danfe_parameters.h"

namespace trevolan {

TDanfeSettings::TDanfeSettings()
    : fModeloRetrato(ResolveAppPath("Templates\\Vm40\\Danfe\\retrato.rtm")),
      fFraseContingencia("Danfe em contingência - Impresso em decorrência de problemas técnicos"),
      FModeloPaisagem(ResolveAppPath("Templates\\Vm40\\Danfe\\paisagem.rtm")),
      fFraseHomologacao("SEM VALOR FISCAL"),
      fLineDelimiter("|") {}

std::string TDanfeSettings::GetParams() const {
    std::string text;
    // Every line ends with CR LF, the last one included; for example, two copies give
    // "QtdeCopias=2\r\n".
    const auto line = [&text](const char* name, const std::string& value) {
        text += name;
        text += '=';
        text += ParameterValue(value);
        text += "\r\n";
    };
    line("ModeloRetrato", fModeloRetrato);
    line("ModeloPaisagem", FModeloPaisagem);
    line("LogotipoEmitente", fLogotipoEmitente);
    line("FraseContingencia", fFraseContingencia);
    line("FraseHomologacao", fFraseHomologacao);
    line("QtdeCopias", std::to_string(fQtdeCopias));
    // Written as "-1" or "0" by BoolParameter.
    line("ImprimirVolume", BoolParameter(fImprimirVolume));
    return text;
}

}  // namespace trevolan
