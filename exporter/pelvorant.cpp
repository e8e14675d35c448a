/*
 * Runs one console export: the parsed arguments get the file's folder as the export folder when -P
 * is missing, the file and folder are checked, and the data module writes the PDF, which counts as
 * done only once it is found on disk. Each failure inside the try becomes one line on out plus an
 * exit code; a ConsoleFailure carries its own code, while EAbort and any other std::exception end
 * with kPelvorantExportFailed.
 */
#include "exporter/pelvorant.h"

#include <filesystem>
#include <ostream>

#include "exporter/pelvorant_arguments.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "viewer/dm_actions.h"

namespace trevolan {
namespace {

// A failure whose message the console prints, with the exit code it ends with.
struct ConsoleFailure {
    std::string message;
    int exitCode;
};

// The help text, byte for byte as printed.
std::string PelvorantHelp() {
    return "Ruvadidaru de Danfe versao 1.0\n"
           "\n"
           "Sintaxe: Pelvorant nome_arquivo [opcoes]\n"
           "\n"
           "   -P<path> = Caminho para exportacao do arquivo\n"
           "   -L<layout> = Layout RTM\n"
           "\n"
           "Layouts: \n"
           "   Padrao = Layout padrao\n"
           "   Retrato\n"
           "   Paisagem\n"
           "   RetratoMedicamento\n"
           "   PaisagemMedicamento\n"
           "\n"
           "Exemplo: \n"
           "   Pelvorant nfe.xml -P nfe\\ -L Paisagem\n"
           "\n";
}

}  // namespace

int RunPelvorant(const std::vector<std::string>& arguments, std::ostream& out) {
    PelvorantArguments parsed = ParsePelvorantArguments(arguments);
    // Filled in before the checks, so the folder test below also covers a folder taken from the
    // file's path.
    if (parsed.exportFolder.empty()) parsed.exportFolder = ExtractFilePath(parsed.file);
    TDmActions dmActions;
    try {
        // Help wins over everything else: "-help nfe.xml" prints the help and exports nothing.
        if (parsed.help) {
            out << PelvorantHelp() << std::flush;
            return kPelvorantDone;
        }
        // Empty when no argument ended in ".xml".
        if (parsed.file.empty()) throw ConsoleFailure{"Arquivo invalido.", kPelvorantUsageError};
        if (!std::filesystem::is_regular_file(parsed.file)) {
            throw ConsoleFailure{"Arquivo nao encontrado: " + parsed.file, kPelvorantUsageError};
        }
        // An empty folder skips this test and is passed on as it is.
        if (!parsed.exportFolder.empty() && !std::filesystem::is_directory(parsed.exportFolder)) {
            throw ConsoleFailure{"O diretorio para exportacao nao existe.", kPelvorantUsageError};
        }
        const std::string pdf =
            dmActions.ExportToPdfConsole(parsed.file, parsed.exportFolder, parsed.layout, "");
        // Success is what is on disk, not the absence of a failure.
        if (!std::filesystem::is_regular_file(pdf)) {
            throw ConsoleFailure{"Nao foi possivel exportar o arquivo: " + pdf,
                                 kPelvorantExportFailed};
        }
        out << "Arquivo exportado com sucesso.\n" << std::flush;
        return kPelvorantDone;
    } catch (const ConsoleFailure& failure) {
        out << failure.message << '\n' << std::flush;
        return failure.exitCode;
    } catch (const EAbort&) {
        // The message box before the abort already printed what happened.
        return kPelvorantExportFailed;
    } catch (const std::exception& failure) {
        out << failure.what() << '\n' << std::flush;
        return kPelvorantExportFailed;
    }
}

}  // namespace trevolan
