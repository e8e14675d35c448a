#pragma once

#include <string>
#include <string_view>

#include "foundation/nfe/nfe_versions.h"
#include "nfe/settings/danfe_settings.h"
#include "nfe/settings/print_settings.h"
#include "platform/string_list.h"

namespace trevolan {

// A value as it goes into a parameter line: CR and LF become blanks, since a line break would
// split the line and let a value (a phrase, a file name) add keys of its own.
std::string ParameterValue(std::string_view value);
// "-1" for true, "0" for false, as the DANFE library reads truth values.
std::string BoolParameter(bool value);

// Clears the print settings' parameters (lines added by anyone before are lost) and writes the
// twelve DANFE lines: QtdeCopias, Versao, ModeloRetrato, ModeloPaisagem, LogotipoEmitente,
// FraseContingencia, FraseHomologacao, VersaoManual, LineDelimiter, InfCplMaxCol, InfCplMaxRow,
// ImprimirVolume.
void GerarParametrosDanfe(TvlxPrintSettings& printSettings, const TDanfeSettings& danfeSettings,
                          TVersaoManual versaoManual);

// Both model lines take the file, in place; an empty name changes nothing.
void DefinirModeloDanfe(StringList& params, const std::string& aArquivoModelo);
// The SalvarComo line takes the file; an empty name changes nothing.
void DefinirSalvarComo(StringList& params, const std::string& aArquivo);

// The DANFE actions of the component and what each adds to the generated lines.
enum class TDanfeOperation { Visualizar, Editar, Imprimir, Prever, Pelvorant };

// Adds the lines of the action to freshly generated parameters:
//   Visualizar, Editar  the model;
//   Imprimir            the model, then "Impressora" (no line for an empty printer name);
//   Prever              "ValidarRegrasNegocio=0", then the model;
//   Pelvorant           the model, then "SalvarComo".
// argument is the printer for Imprimir and the output file for Pelvorant, else unused.
void AplicarOperacaoDanfe(StringList& params, TDanfeOperation operation,
                          const std::string& aArquivoModelo, const std::string& argument = "");

}  // namespace trevolan
