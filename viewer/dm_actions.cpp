/*
 * Carries out the viewer's and the console's DANFE actions. loadNfe reads an NF-e file once and
 * keeps its text in fXMLNfe, its versao in loadedVersion_ and its tpImp layout in fTpImp and
 * fTpImpName. Those fields then pick the version folder and the layout behind "Padrao" whenever
 * TemplatePath builds a path. Each viewer action runs CheckAndLoad, rebuilds the component's
 * parameters around the resolved template, and hands the text and the parameter text to the DANFE
 * object. The DANFE object is replaced on each open and console export, while the parameter
 * component is made only once.
 */
#include "viewer/dm_actions.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/xml/tag_value.h"
#include "foundation/files/text_files.h"
#include "foundation/xml/xpath.h"
#include "nfe/settings/danfe_parameters.h"
#include "platform/format.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/user_interface.h"

namespace trevolan {
namespace {

constexpr const char* kTemplatesFolder = "Templates/";
constexpr const char* kNFeStartTag = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">";
constexpr const char* kSignatureStartTag =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">";

// A layout word or variant names a file inside the version's template folder, never a path.
bool IsBareName(const std::string& name) {
    // Both kinds of separator and any "..", even inside a name such as "a..b", are refused.
    return name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
}

// Removes every occurrence of word (ASCII) ignoring letter case, scanning once from the left.
void RemoveIgnoringCase(std::string& text, std::string_view word) {
    // folded keeps text's length because the folding is ASCII, so a match found in folded is
    // erased at the same place in both. word must already be lower case, since only text is
    // folded.
    std::string folded = LowerCase(text);
    for (std::size_t at = folded.find(word); at != std::string::npos; at = folded.find(word, at)) {
        text.erase(at, word.size());
        folded.erase(at, word.size());
    }
}

constexpr const char* kOldestVersion = "1.10";

// The versao attribute of the text's nfeProc; the oldest layout when there is none or the text is
// not XML.
std::string VersionOfText(const std::string& xml) {
    // A parse or query failure falls through to the oldest layout, as does a document with no
    // nfeProc, such as a bare NFe.
    try {
        TvlxXPath xpath;
        xpath.SetXml(xml);
        xpath.AddNameSpace(std::string(kNFeNamespaceBinding));
        if (xpath.SelectSingleNode(".//kvt:nfeProc/@versao")) {
            return xpath.GetSelectedNode().Text();
        }
    } catch (const std::exception&) {
        // Not XML: the oldest layout.
    }
    return kOldestVersion;
}

bool HasRtmExtension(const std::filesystem::path& file) {
    return SameText(file.extension().string(), ".rtm");
}

// Line breaks in a file name would split the parameter line that carries it.
void RefuseLineBreaks(const std::string& fileName) {
    // The message turns each CR and LF into a space, so the box shows the name on one line.
    if (fileName.find_first_of("\r\n") != std::string::npos) {
        throw Exception("Nome de arquivo inválido: " +
                        ReplaceAll(ReplaceAll(fileName, "\r", " "), "\n", " "));
    }
}

}  // namespace

TDmActions::TDmActions() : TDmActions([] { return std::make_unique<TvlxNFeDanfeViewer>(); }) {}

TDmActions::TDmActions(DanfeViewerFactory makeViewer) : makeViewer_(std::move(makeViewer)) {}

TDmActions::~TDmActions() = default;

TvlxViewerNFe& TDmActions::GetVlxNFe() {
    // It is made on first use and kept, and every later action rebuilds its parameters.
    if (!vlxNFe) vlxNFe = TvlxCustomGov::Create<TvlxViewerNFe>();
    return *vlxNFe;
}

std::string TDmActions::GetVersao(const std::string& aFile) {
    std::string text;
    try {
        text = LoadTextFromFile(aFile);
    } catch (const std::exception&) {
        return kOldestVersion;
    }
    return VersionOfText(text);
}

std::string TDmActions::GetFullPath(const std::string& aPath, const std::string& aFolder) {
    // No separator is added between the parts, so aPath must end in one: "/base/" + "Templates/"
    // gives "/base/Templates/".
    return (aPath.empty() ? ProgramFolder() : NormalizeSeparators(aPath)) + aFolder;
}

std::string TDmActions::VersionFolder() const {
    // Only exactly "2.00" picks vm40. "1.10", a missing version and any other text fall to vm30.
    return loadedVersion_ == "2.00" ? "vm40" : "vm30";
}

std::string TDmActions::TemplatePath(const std::string& aModelName, const std::string& aType,
                                     const std::string& aPath) {
    // "Padrao" resolves through the last loaded file's tpImp, so after a file with tpImp 2 it
    // becomes "Paisagem".
    const std::string layout = aModelName == "Padrao" ? fTpImpName : aModelName;
    // For example, empty aPath, "Retrato", "Medicamento" and version "2.00" give <program
    // folder>Templates/vm40/Danfe/RetratoMedicamento.rtm.
    const std::string path = GetFullPath(aPath, kTemplatesFolder) + VersionFolder() + "/Danfe/" +
                             layout + aType + ".rtm";
    // A name with a separator or ".." is not searched. Its path comes back as built, and both
    // callers refuse it through IsBareName.
    if (!IsBareName(layout + aType)) return path;
    // An existing file whose name differs only in letter case is returned. An empty result keeps
    // the path as built, which callers then find missing.
    const std::string found = FindPathIgnoringCase(path);
    return found.empty() ? path : found;
}

std::string TDmActions::GetLayoutRTM(const std::string& aModelName, const std::string& aPath) {
    const std::string path = TemplatePath(aModelName, "", aPath);
    // is_regular_file also rejects a folder standing at the template's path.
    if (!IsBareName(aModelName) || !std::filesystem::is_regular_file(path)) {
        throw EModelRTMNotFound(Format("Modelo RTM nao encontrado: %s", {path}));
    }
    return path;
}

std::string TDmActions::GetModelRTM(const std::string& aModelName, const std::string& aType,
                                    const std::string& aPath) {
    if (fTpImpName.empty()) fTpImpName = "Retrato";
    const std::string path = TemplatePath(aModelName, aType, aPath);
    if (!IsBareName(aModelName + aType) || !std::filesystem::is_regular_file(path)) {
        CurrentUserInterface().ShowInformation(Format("Modelo RTM não encontrado: %s", {path}));
        return "";
    }
    return path;
}

bool TDmActions::ValidaLayoutRtm(const std::string& aModelName, const std::string& aPath) {
    // GetLayoutRTM throws instead of returning empty, so this returns true or throws.
    return !GetLayoutRTM(aModelName, aPath).empty();
}

bool TDmActions::ValidaModeloRtm(const std::string& aModelName, const std::string& aType,
                                 const std::string& aPath) {
    return !GetModelRTM(aModelName, aType, aPath).empty();
}

std::string TDmActions::ExtractOnlyName(const std::string& aFilePath) {
    // Only the last extension goes: "dir/nota.xml" gives "nota", and "nota.v1.xml" gives
    // "nota.v1".
    return std::filesystem::path(NormalizeSeparators(aFilePath)).stem().string();
}

bool TDmActions::ValidaNfe(const std::string& aFile) {
    // These are plain substring tests, not a parse, so a prefixed tag or different quoting fails
    // the check.
    return aFile.find(kNFeStartTag) != std::string::npos &&
           aFile.find("<infNFe") != std::string::npos &&
           aFile.find(kSignatureStartTag) != std::string::npos;
}

void TDmActions::SetTypeImp(const std::string& aFile) {
    fTpImp = ExtraiValorTag("tpImp", aFile);
    // Any tpImp other than "1", such as "2" or "0", picks Paisagem.
    if (fTpImp.empty()) fTpImp = "1";
    fTpImpName = fTpImp == "1" ? "Retrato" : "Paisagem";
}

std::string TDmActions::loadNfe(const std::string& aFileName, const std::string&) {
    fXMLFileName = aFileName;
    // Reset before reading, so a read that throws leaves the oldest layout for fXMLFileName and
    // not the previous file's version.
    loadedVersion_ = kOldestVersion;
    std::string text = LoadTextFromFile(aFileName);
    // Version and tpImp are taken before the validity check, so even a rejected file steers the
    // next template lookup.
    loadedVersion_ = VersionOfText(text);
    const bool valid = ValidaNfe(text);
    SetTypeImp(text);
    if (!valid) {
        CurrentUserInterface().ShowInformation("Arquivo: " + aFileName +
                                               " não é um arquivo válido");
        throw EAbort();
    }
    return text;
}

std::string TDmActions::ListFilesRTM(const std::string& aPath) {
    std::string result = "Normal";
    try {
        std::string folder = GetFullPath(aPath, kTemplatesFolder) + VersionFolder() + "/Danfe/";
        if (const std::string found = FindPathIgnoringCase(folder); !found.empty()) {
            folder = IncludeTrailingSeparator(found);
        }
        if (!std::filesystem::is_directory(folder)) {
            throw EPathRTMNotFound(Format("Diretório RTM não econtrado: %s", {folder}));
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file() && HasRtmExtension(entry.path())) {
                names.push_back(entry.path().filename().string());
            }
        }
        // The system lists a folder in no particular order; the variants keep a stable one.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            const int order = CompareText(a, b);
            // Names equal when case is ignored are ordered bytewise, so the order never depends on
            // the listing.
            return order != 0 ? order < 0 : a < b;
        });
        for (std::string name : names) {
            const std::string lower = LowerCase(name);
            // The bare layouts are the normal model, which "Normal" already lists.
            if (lower == "retrato.rtm" || lower == "paisagem.rtm") continue;
            // Stripping both layout words and the extension merges a variant's two layouts.
            // RetratoMedicamento.rtm and PaisagemMedicamento.rtm both give Medicamento, which is
            // added once.
            RemoveIgnoringCase(name, "retrato");
            RemoveIgnoringCase(name, "paisagem");
            RemoveIgnoringCase(name, ".rtm");
            if (result.find(name) == std::string::npos) result += "\r\n" + name;
        }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& failure) {
        // One box: the failure is reported here and not again by the caller's handler.
        CurrentUserInterface().ShowError(failure.what());
        throw EAbort();
    }
    return result;
}

bool TDmActions::CheckAndLoad(const std::string& aFileName, const std::string& aModel,
                              const std::string& aType, const std::string& aPath) {
    // This check runs before the load, so it uses the version and tpImp of the previously loaded
    // file. The callers resolve the template again after the load.
    if (!ValidaModeloRtm(aModel, aType, aPath)) {
        CurrentUserInterface().ShowInformation("Modelo RTM não encontrado.");
        return false;
    }
    fXMLNfe = loadNfe(aFileName, aPath);
    return !fXMLNfe.empty();
}

void TDmActions::NewViewer() {
    // The old object is destroyed before the factory runs, so two never exist at once.
    fVlxViewer.reset();
    fVlxViewer = makeViewer_();
}

void TDmActions::NewViewerWithPreview() {
    NewViewer();
    fVlxViewer->SetOnCreateReport([this](std::shared_ptr<report::Report> aReport) {
        ViewerCreateReport(std::move(aReport));
    });
}

TvlxNFeDanfeViewer& TDmActions::Viewer() {
    // PrintNfe and ExportToPdfNfe reuse the last open's object, and a new one is made only when
    // none exists.
    if (!fVlxViewer) NewViewerWithPreview();
    return *fVlxViewer;
}

void TDmActions::PrepareParams(const std::string& aModel) {
    GetVlxNFe().GerarParametrosDanfe();
    StringList& params = *GetVlxNFe().GetPrintSettings().GetParams();
    // Both layouts get the same resolved template, so whichever one the component picks prints
    // aModel.
    params.SetValues("ModeloRetrato", ParameterValue(aModel));
    params.SetValues("ModeloPaisagem", ParameterValue(aModel));
    params.SetValues("ImprimirVolume", "1");
}

std::string TDmActions::ParamsText() { return GetVlxNFe().GetPrintSettings().GetParams()->Text(); }

void TDmActions::OpenNfe(const std::string& aFileName, const std::string& aModel,
                         const std::string& aType, const std::string& aPath) {
    if (!CheckAndLoad(aFileName, aModel, aType, aPath)) return;
    NewViewerWithPreview();
    // The template is resolved again after the load, so it follows this file's version and tpImp.
    PrepareParams(GetModelRTM(aModel, aType, aPath));
    fVlxViewer->DanfeView(fXMLNfe, ParamsText());
}

bool TDmActions::ChangeModelRtm(const std::string& aModelName, const std::string& aType,
                                const std::string& aPath) {
    // Reopens the last loaded file with the new model. Failures surface as boxes or exceptions, so
    // the result is always true.
    OpenNfe(fXMLFileName, aModelName, aType, aPath);
    return true;
}

void TDmActions::PrintNfe(const std::string& aFileName, const std::string& aModel,
                          const std::string& aType, const std::string& aPath) {
    if (!CheckAndLoad(aFileName, aModel, aType, aPath)) return;
    PrepareParams(GetModelRTM(aModel, aType, aPath));
    Viewer().DanfeImprimir(fXMLNfe, ParamsText());
}

void TDmActions::ExportToPdfNfe(const std::string& aFileName, const std::string& aModel,
                                const std::string& aType, const std::string& aPath) {
    try {
        if (!CheckAndLoad(aFileName, aModel, aType, aPath)) return;
        // The dialog opens in the note's folder, offering the note's name.
        const std::optional<std::string> chosen = CurrentUserInterface().AskSaveFileName(
            "Exportar para PDF",
            ExtractFilePath(NormalizeSeparators(aFileName)) + ExtractOnlyName(aFileName) + ".pdf",
            "Arquivos PDF|*.pdf");
        if (!chosen) return;
        fPathExportFile = *chosen;
        // Its Exception is caught below, shown and passed on before any parameter is built.
        RefuseLineBreaks(fPathExportFile);
        PrepareParams(GetModelRTM(aModel, aType, aPath));
        // Set after PrepareParams, which rebuilds the parameters.
        GetVlxNFe().GetPrintSettings().GetParams()->SetValues("SalvarComo", fPathExportFile);
        Viewer().DanfeExportar(fXMLNfe, ParamsText());
    } catch (const EAbort&) {
        CurrentUserInterface().ShowError("Não foi possível exportar o arquivo: " + aFileName, "");
        throw;
    } catch (const std::exception& failure) {
        CurrentUserInterface().ShowError("Não foi possível exportar o arquivo: " + aFileName,
                                         failure.what());
        throw;
    }
}

std::string TDmActions::ExportToPdfConsole(const std::string& aFileName,
                                           const std::string& aPathExport,
                                           const std::string& aModel, const std::string& aPath) {
    // The DANFE object starts loading the fonts on a thread of its own, so that the font
    // configuration is read while the note is read and its template resolved.
    NewViewer();
    // Loading before GetLayoutRTM makes the template follow this file's version and tpImp.
    fXMLNfe = loadNfe(aFileName, aPath);
    // The template follows the version and tpImp of the file just read.
    const std::string model = GetLayoutRTM(aModel, aPath);
    // Relative folders are the caller's current folder, not the program folder the DANFE object
    // takes relative names from.
    std::string folder = aPathExport.empty() ? ProgramFolder() : NormalizeSeparators(aPathExport);
    // absolute resolves a relative folder against the current working directory, so "out" under
    // /work gives "/work/out/".
    folder = IncludeTrailingSeparator(std::filesystem::absolute(folder).string());
    const std::string pdf = folder + ExtractOnlyName(aFileName) + ".pdf";
    RefuseLineBreaks(pdf);
    PrepareParams(model);
    GetVlxNFe().GetPrintSettings().GetParams()->SetValues("SalvarComo", pdf);
    fVlxViewer->DanfeExportar(fXMLNfe, ParamsText());
    return pdf;
}

void TDmActions::ViewerCreateReport(std::shared_ptr<report::Report> aReport) {
    // With no preview, as in the console, or with a null report, the previous report stays.
    if (preview_ == nullptr || !aReport) return;
    ppReport = std::move(aReport);
    ppReport->AttachScreenTarget(preview_);
}

}  // namespace trevolan
