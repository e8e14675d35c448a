/*
 * Builds the name=value lines handed to the DANFE library. GerarParametrosDanfe rewrites the whole
 * list from the settings, then AplicarOperacaoDanfe adds or replaces the lines of one action.
 * Every value passes through ParameterValue, so no value can break a line.
 */
#include "nfe/settings/danfe_parameters.h"

namespace trevolan {
namespace {

// For names that may already have a line: the value changes in place instead of a second line
// being appended. Callers skip empty values.
void SetParameter(StringList& params, std::string_view name, std::string_view value) {
    params.SetValues(name, ParameterValue(value));
}

// Appends even when the name is already present. It is used only right after Clear, where each
// name is new.
void AddParameter(StringList& params, std::string_view name, std::string_view value) {
    params.Add(std::string(name) + "=" + ParameterValue(value));
}

}  // namespace

std::string ParameterValue(std::string_view value) {
    std::string text(value);
    // Each break character is replaced one for one, so "a\r\nb" becomes "a  b" with two blanks and
    // the length is kept.
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

std::string BoolParameter(bool value) { return value ? "-1" : "0"; }

void GerarParametrosDanfe(TvlxPrintSettings& printSettings, const TDanfeSettings& danfeSettings,
                          TVersaoManual versaoManual) {
    StringList& params = *printSettings.GetParams();
    const std::string versao = VersaoManualToStr(versaoManual);
    // Clearing first means the action lines of a previous call (Impressora, SalvarComo,
    // ValidarRegrasNegocio) never carry into the next call.
    params.Clear();
    AddParameter(params, "QtdeCopias", std::to_string(danfeSettings.GetQtdeCopias()));
    AddParameter(params, "Versao", versao);
    AddParameter(params, "ModeloRetrato", danfeSettings.GetModeloRetrato());
    AddParameter(params, "ModeloPaisagem", danfeSettings.GetModeloPaisagem());
    AddParameter(params, "LogotipoEmitente", danfeSettings.GetLogotipoEmitente());
    AddParameter(params, "FraseContingencia", danfeSettings.GetFraseContingencia());
    AddParameter(params, "FraseHomologacao", danfeSettings.GetFraseHomologacao());
    AddParameter(params, "VersaoManual", versao);
    AddParameter(params, "LineDelimiter", danfeSettings.GetLineDelimiter());
    AddParameter(params, "InfCplMaxCol", std::to_string(danfeSettings.GetInfCplMaxCol()));
    AddParameter(params, "InfCplMaxRow", std::to_string(danfeSettings.GetInfCplMaxRow()));
    AddParameter(params, "ImprimirVolume", BoolParameter(danfeSettings.GetImprimirVolume()));
}

void DefinirModeloDanfe(StringList& params, const std::string& aArquivoModelo) {
    if (aArquivoModelo.empty()) return;
    SetParameter(params, "ModeloRetrato", aArquivoModelo);
    SetParameter(params, "ModeloPaisagem", aArquivoModelo);
}

void DefinirSalvarComo(StringList& params, const std::string& aArquivo) {
    if (aArquivo.empty()) return;
    SetParameter(params, "SalvarComo", aArquivo);
}

void AplicarOperacaoDanfe(StringList& params, TDanfeOperation operation,
                          const std::string& aArquivoModelo, const std::string& argument) {
    switch (operation) {
        case TDanfeOperation::Visualizar:
        case TDanfeOperation::Editar:
            DefinirModeloDanfe(params, aArquivoModelo);
            break;
        case TDanfeOperation::Imprimir:
            DefinirModeloDanfe(params, aArquivoModelo);
            // An empty value would delete the line rather than write "Impressora=".
            if (!argument.empty()) SetParameter(params, "Impressora", argument);
            break;
        case TDanfeOperation::Prever:
            // Added with Add rather than SetParameter, so this assumes freshly generated lines;
            // applying Prever twice to the same list writes the line twice.
            params.Add("ValidarRegrasNegocio=0");
            DefinirModeloDanfe(params, aArquivoModelo);
            break;
        case TDanfeOperation::Pelvorant:
            DefinirModeloDanfe(params, aArquivoModelo);
            DefinirSalvarComo(params, argument);
            break;
    }
}

}  // namespace trevolan
