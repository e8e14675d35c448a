/*
 * Gives the NF-e component its version-dependent folders, its state list and state check, its
 * DANFE settings and actions, and the reading and writing of the NF-e and DANFE keys of the
 * configuration file. LoadConfig and SaveConfig first resolve a file name with the rules of the
 * two Resolver functions. They then open the file through the base, let the base handle its own
 * keys, and read or write the keys here, ending with the derived component's LerChavesConfig hook.
 * Every DANFE action first regenerates the print parameters from the held TDanfeSettings, then
 * adds its operation's lines and hands the notes to the driver. The settings object is created in
 * the constructor and is only ever replaced, so it is always there to dereference.
 */
#include "nfe/component/custom_nfe.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "foundation/exceptions/exceptions.h"
#include "foundation/files/app_paths.h"
#include "foundation/xml/tag_value.h"
#include "foundation/xml/xpath.h"
#include "nfe/signing/signed_xml_text.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/write_path.h"

namespace trevolan {

namespace {

// File name used when the configuration resolvers get no name, or get a folder.
constexpr const char* kArquivoConfig = "nfeConfig.ini";
// Section for the DANFE keys, fixed whatever section the base uses for the component's own keys.
constexpr const char* kSecaoDanfe = "DANFE";

// Backslashes become forward slashes, so "cfg\nfeConfig.ini" is looked up as "cfg/nfeConfig.ini".
std::string Slashed(const std::string& path) { return ReplaceAll(path, "\\", "/"); }

// The existing file or folder whatever the letter case of its name, "" when there is none.
std::string Existing(const std::string& path) { return FindPathIgnoringCase(Slashed(path)); }

// The existing file of that name (any letter case), else the name as it is.
std::string ExistingOrAsGiven(const std::string& path) {
    const std::string found = Existing(path);
    return found.empty() ? path : found;
}

// Runs a step of finding the settings file, its refusals raised as the settings' own.
template <class Step>
auto AsConfigRefusal(Step step) {
    // The return type is whatever step returns. Exceptions of the EvlxException kind pass
    // unchanged, any other Exception is raised again as EvlxConfigINIException with the same
    // message, and anything that is not an Exception passes through untouched.
    try {
        return step();
    } catch (const EvlxException&) {
        throw;
    } catch (const Exception& refused) {
        throw EvlxConfigINIException(refused.Message());
    }
}

// Every pair of adjacent blanks removed, again and again: an even run vanishes, an odd run
// leaves one blank.
std::string SemPares(std::string text) {
    // Example: "ab" plus four blanks plus "cd" plus three blanks plus "e". One ReplaceAll removes
    // both pairs of the first run and one pair of the second, giving "abcd e", and the loop ends
    // because no pair is left.
    for (std::size_t at = text.find("  "); at != std::string::npos; at = text.find("  "))
        text = ReplaceAll(text, "  ", "");
    return text;
}

// Replaces every occurrence of from, letters compared without regard to case (ASCII).
std::string ReplaceAllIgnoringCase(const std::string& text, const std::string& from,
                                   const std::string& to) {
    // The cast keeps negative char values away from tolower, whose argument must fit in unsigned
    // char or be EOF.
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    std::string result;
    auto position = text.begin();
    for (;;) {
        // Each search starts after the previous match and the text in between is copied unchanged,
        // so matches never overlap and inserted text is never searched again. For example,
        // "aBcabc" with from "ABC" and to "x" gives "xx".
        const auto found = std::search(position, text.end(), from.begin(), from.end(), same);
        result.append(position, found);
        if (found == text.end()) return result;
        result += to;
        position = found + static_cast<std::ptrdiff_t>(from.size());
    }
}

}  // namespace

// Default DANFE settings are created here so FDanfeSettings is never null; the print settings also
// get their driver library name.
TvlxCustomNFe::TvlxCustomNFe() : FDanfeSettings(std::make_unique<TDanfeSettings>()) {
    GetPrintSettings().SetDriverDLL("DudivevaDivivuv.dll");
}

TvlxCustomNFe::~TvlxCustomNFe() {
    if (!fDirTemp.empty()) {
        // Only a folder that GetDirTemp made is removed; the error_code overload keeps a failed
        // removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(fDirTemp, ignored);
    }
}

void TvlxCustomNFe::SetVersaoManual(TVersaoManual aValue) { fVersaoManual = aValue; }

void TvlxCustomNFe::SetDanfeSettings(std::unique_ptr<TDanfeSettings> value) {
    // A null argument is replaced by fresh default settings, keeping the never-null rule that
    // GetDanfeSettings and the DANFE actions rely on.
    FDanfeSettings = value ? std::move(value) : std::make_unique<TDanfeSettings>();
}

void TvlxCustomNFe::SetUF(const std::string& value) {
    // The state is checked before anything is stored, so a rejected value leaves the previous
    // state in place; an accepted "sp" is stored as "SP".
    if (GetLocalList().IndexOfName(value) < 0)
        throw EvlxCheckParams::CreateFmt("a sigla da UF %s, é inválida.", {value});
    SetLocal(UpperCase(value));
}

std::string TvlxCustomNFe::GetNameSpace() const { return std::string(kNFeNamespace); }

void TvlxCustomNFe::GetDiretorioVersao(std::string& aPath) const {
    aPath = Slashed(aPath);
    // Any trailing manual folder is removed first, so repeated calls still give a single version
    // folder: "Templates/vm30/" under vm40 becomes "Templates/vm40/".
    RemoveDiretorioVersaoManual(aPath);
    switch (fVersaoManual) {
        // vm202a shares the vm30 folder with vm30.
        case TVersaoManual::vm202a:
        case TVersaoManual::vm30:
            aPath += "vm30/";
            return;
        case TVersaoManual::vm40:
            aPath += "vm40/";
            return;
    }
    throw EvlxNFeVersaoManualException(
        "Não foi possível completar o processo. A versão do manual não é válida.");
}

std::string TvlxCustomNFe::GetDiretorioTemplates() const {
    // The base value is made absolute under the program folder and slashed, and only its folder
    // part is kept before the version folder is swapped in.
    std::string folder =
        ExtractFilePath(Slashed(ExpandAppFileName(TvlxCustomGov::GetDiretorioTemplates())));
    GetDiretorioVersao(folder);
    return folder;
}

std::string TvlxCustomNFe::GetDiretorioEsquemas() const {
    std::string folder =
        ExtractFilePath(Slashed(ExpandAppFileName(TvlxCustomGov::GetDiretorioEsquemas())));
    GetDiretorioVersao(folder);
    return folder;
}

void TvlxCustomNFe::GerarParametrosDanfe() {
    trevolan::GerarParametrosDanfe(GetPrintSettings(), *FDanfeSettings, fVersaoManual);
}

void TvlxCustomNFe::CheckConfig() {
    if (GetUF().empty()) throw EvlxNFeException("O campo UF está vazio.");
    const std::string cnpj = GetCNPJ();
    if (cnpj.empty()) throw EvlxNFeException("O campo CNPJ está vazio.");
    // CodePointCount counts characters rather than bytes, so only a value of exactly 14 characters
    // passes.
    if (CodePointCount(cnpj) != 14)
        throw EvlxNFeException::CreateFmt("O CNPJ não possui 14 digitos. %s", {cnpj});
    const std::string logFolder = ExpandAppFileName(GetDiretorioLog());
    // A missing log folder is created, but only when its parent exists; a failure is reported with
    // the expanded path.
    if (!WritePath::TryMakeFolder(logFolder, kOrdinaryFolderMode, MissingParents::Refuse))
        throw EvlxNFeException::CreateFmt("O diretório para salvar os Logs, é inválido. %s",
                                          {logFolder});
    // The homologation servers file is required in every environment, the production one only when
    // the environment is production.
    const std::string hom = ExpandAppFileName(GetArquivoServidoresHom());
    if (!FileExists(hom))
        throw EvlxNFeException::CreateFmt("Caminho dos servidores de Homologação inválido. %s",
                                          {hom});
    const std::string prod = ExpandAppFileName(GetArquivoServidoresProd());
    if (GetAmbiente() == akProducao && !FileExists(prod))
        throw EvlxNFeException::CreateFmt("Caminho dos servidores de Produção inválido. %s",
                                          {prod});
}

std::string TvlxCustomNFe::ResolverArquivoConfigLeitura(const std::string& aConfigFile) {
    // A name that cannot be examined (a folder this user may not enter, a FIFO) is refused:
    // taking it for a missing one would load another file's settings in its place.
    const auto examined = [](const std::string& path) {
        // UnexaminedName::Raises makes a name that exists but cannot be examined raise instead of
        // giving ""; AsConfigRefusal below turns that into a configuration error.
        return FindPathIgnoringCase(Slashed(path), UnexaminedName::Raises);
    };
    // When nothing matches, the name is returned as built, so LoadConfig's later check can name it
    // in its not-found error.
    const auto examinedOrAsGiven = [&](const std::string& path) {
        const std::string found = examined(path);
        return found.empty() ? path : found;
    };
    return AsConfigRefusal([&] {
        const std::string programFolder = GetAppDir();
        if (aConfigFile.empty()) return examinedOrAsGiven(programFolder + kArquivoConfig);
        // A relative name is checked against the current folder; taken from there once, it is
        // the very name opened and handed on, never read again from the program folder.
        const std::string name = AbsoluteFromCurrentFolder(Slashed(aConfigFile));
        const std::string found = examined(name);
        // The lookup's "" means Missing without examining the file system again; only a name that
        // was found is examined for its kind.
        const PathKind kind = found.empty() ? PathKind::Missing : ExaminePathForReading(found);
        if (kind == PathKind::RegularFile) return found;
        // A folder, with or without its trailing separator, means the file inside it.
        if (kind == PathKind::Folder) {
            std::string folder = found;
            IncludeBackslash(folder);
            return examinedOrAsGiven(folder + kArquivoConfig);
        }
        // Neither file nor folder: only the last part of the name is tried beside the program, so
        // "x/cfg/my.ini" is looked for as the program folder's my.ini. The program folder's
        // nfeConfig.ini is the last choice.
        const std::string besideProgram = examined(programFolder + ExtractFileName(name));
        if (!besideProgram.empty() &&
            ExaminePathForReading(besideProgram) == PathKind::RegularFile) {
            return besideProgram;
        }
        return examinedOrAsGiven(programFolder + kArquivoConfig);
    });
}

std::string TvlxCustomNFe::ResolverArquivoConfigGravacao(const std::string& aConfigFile) {
    return AsConfigRefusal([&] {
        // An existing file in any letter case gives its own spelling, so a save overwrites it
        // rather than adding a second file whose name differs only in case.
        if (aConfigFile.empty()) return ExistingOrAsGiven(GetAppDir() + kArquivoConfig);
        const std::string name = Slashed(aConfigFile);
        // Example: "meu.ini" is written in the program folder, while "cfg/meu.ini" is made
        // absolute from the current folder.
        if (name.find('/') == std::string::npos) return ExistingOrAsGiven(GetAppDir() + name);
        // A name with a folder is taken from the current folder, as LoadConfig takes it, and made
        // absolute here: the file written is the one a load of the same name reads.
        return ExistingOrAsGiven(AbsoluteFromCurrentFolder(name));
    });
}

void TvlxCustomNFe::LoadConfig(const std::string& aConfigFile) {
    // Any open file is closed first, so a failure later in the load leaves the component holding
    // no configuration file.
    FecharArquivoConfig();
    const std::string fileName = ResolverArquivoConfigLeitura(aConfigFile);
    // The resolved name may be a fallback that does not exist or is not a regular file; that
    // raises the not-found error before anything is opened.
    if (AsConfigRefusal([&] { return ExaminePathForReading(fileName); }) != PathKind::RegularFile)
        throw EvlxConfigINIException::CreateFmt("Arquivo %s não foi encontrado", {fileName});
    AbrirArquivoConfig(fileName, false);
    const IniFile& ini = *GetConfigINI();
    std::optional<IniFile::Snapshot> snapshot;
    try {
        // A failure here closes the file again and is raised as a configuration error with the
        // same message, before any key has been applied.
        snapshot.emplace(ini);
    } catch (const Exception& failure) {
        FecharArquivoConfig();
        throw EvlxConfigINIException(failure.Message());
    }
    // The base reads its own keys before the ones below.
    TvlxCustomGov::LoadConfig(fileName);

    const std::string section = GetSectionINI();
    SetConexaoSegura(ini.ReadBool(section, "ConexaoSegura", true));
    SetProxy(ini.ReadString(section, "Proxy", ""));
    SetSenha(ini.ReadString(section, "Senha", ""));
    SetUsuario(ini.ReadString(section, "Usuario", ""));
    SetTimeOut(ini.ReadInteger(section, "TimeOut", 0));
    // The default is the current version's text, so a file without the key keeps the version;
    // SetVersaoManual is virtual, so a derived component reacts to the change here.
    SetVersaoManual(StrToVersaoManual(
        ini.ReadString(section, "VersaoManual", VersaoManualToStr(fVersaoManual))));
    // A file without UF gives "SP"; a value not in the state list raises from SetUF at this point.
    SetUF(ini.ReadString(section, "UF", "SP"));

    TDanfeSettings& danfe = *FDanfeSettings;
    danfe.SetLogotipoEmitente(ini.ReadString(kSecaoDanfe, "LogotipoEmitente", ""));
    danfe.SetFraseContingencia(
        ini.ReadString(kSecaoDanfe, "FraseContingencia", danfe.GetFraseContingencia()));
    danfe.SetFraseHomologacao(
        ini.ReadString(kSecaoDanfe, "FraseHomologacao", danfe.GetFraseHomologacao()));
    danfe.SetModeloRetrato(ini.ReadString(kSecaoDanfe, "ModeloRetrato", danfe.GetModeloRetrato()));
    danfe.SetModeloPaisagem(
        ini.ReadString(kSecaoDanfe, "ModeloPaisagem", danfe.GetModeloPaisagem()));
    danfe.SetLineDelimiter(ini.ReadString(kSecaoDanfe, "LineDelimiter", danfe.GetLineDelimiter()));
    // Defaults when a key is missing: one copy, 68 columns and 7 rows for the complementary
    // information, and volumes not printed.
    danfe.SetQtdeCopias(ini.ReadInteger(kSecaoDanfe, "QtdeCopias", 1));
    danfe.SetInfCplMaxCol(ini.ReadInteger(kSecaoDanfe, "InfCplMaxCol", 68));
    danfe.SetInfCplMaxRow(ini.ReadInteger(kSecaoDanfe, "InfCplMaxRow", 7));
    danfe.SetImprimirVolume(ini.ReadBool(kSecaoDanfe, "ImprimirVolume", false));
    // Called last, so a derived component's keys are read from the same open file after all of
    // these.
    LerChavesConfig(ini);
}

void TvlxCustomNFe::SaveConfig(const std::string& aConfigFile) {
    // Closing first keeps the writes from going to whatever file a previous load or save left
    // open.
    FecharArquivoConfig();
    // Every value is checked before the first write, so a refused one leaves the file as it was.
    CheckSingleLineValues();
    const TDanfeSettings& danfe = *FDanfeSettings;
    // Each text value written below is checked for line breaks, since a line break inside a value
    // would start a new line of the file.
    RecusarQuebrasDeLinha({
        {"Proxy", GetProxy()},
        {"Senha", GetSenha()},
        {"Usuario", GetUsuario()},
        {"LogotipoEmitente", danfe.GetLogotipoEmitente()},
        {"FraseContingencia", danfe.GetFraseContingencia()},
        {"FraseHomologacao", danfe.GetFraseHomologacao()},
        {"ModeloRetrato", danfe.GetModeloRetrato()},
        {"ModeloPaisagem", danfe.GetModeloPaisagem()},
        {"LineDelimiter", danfe.GetLineDelimiter()},
    });

    // The file is resolved and opened only after every check has passed.
    const std::string fileName = ResolverArquivoConfigGravacao(aConfigFile);
    AbrirArquivoConfig(fileName, true);
    IniFile& ini = *GetConfigINI();
    // The file holds the proxy and mail passwords.
    ini.SetOwnerOnly(true);
    const std::string section = GetSectionINI();
    ini.WriteBool(section, "ConexaoSegura", GetConexaoSegura());
    ini.WriteString(section, "Proxy", GetProxy());
    ini.WriteString(section, "Senha", GetSenha());
    ini.WriteString(section, "Usuario", GetUsuario());
    ini.WriteInteger(section, "TimeOut", GetTimeOut());
    // The base writes its keys into the same open file between these.
    TvlxCustomGov::SaveConfig(fileName);
    ini.WriteString(section, "VersaoManual", VersaoManualToStr(fVersaoManual));
    ini.WriteString(section, "UF", GetUF());

    ini.WriteString(kSecaoDanfe, "LogotipoEmitente", danfe.GetLogotipoEmitente());
    ini.WriteString(kSecaoDanfe, "FraseContingencia", danfe.GetFraseContingencia());
    ini.WriteString(kSecaoDanfe, "FraseHomologacao", danfe.GetFraseHomologacao());
    ini.WriteString(kSecaoDanfe, "ModeloRetrato", danfe.GetModeloRetrato());
    ini.WriteString(kSecaoDanfe, "ModeloPaisagem", danfe.GetModeloPaisagem());
    ini.WriteString(kSecaoDanfe, "LineDelimiter", danfe.GetLineDelimiter());
    ini.WriteInteger(kSecaoDanfe, "QtdeCopias", danfe.GetQtdeCopias());
    ini.WriteInteger(kSecaoDanfe, "InfCplMaxCol", danfe.GetInfCplMaxCol());
    ini.WriteInteger(kSecaoDanfe, "InfCplMaxRow", danfe.GetInfCplMaxRow());
    ini.WriteBool(kSecaoDanfe, "ImprimirVolume", danfe.GetImprimirVolume());
}

void TvlxCustomNFe::PrepararParametros(TDanfeOperation operation, const std::string& aArquivoModelo,
                                       const std::string& argument) {
    // Parameters are regenerated from the current DANFE settings on every action before its own
    // lines are added. argument is the printer when printing, the target file for Pelvorant, and
    // empty otherwise.
    GerarParametrosDanfe();
    AplicarOperacaoDanfe(*GetPrintSettings().GetParams(), operation, aArquivoModelo, argument);
}

void TvlxCustomNFe::PreverDanfe(const std::string& aLoteNotas, const std::string& aArquivoModelo) {
    PrepararParametros(TDanfeOperation::Prever, aArquivoModelo);
    // Only the preview wraps the batch; the other actions pass it as given.
    VisualizarViaDriver("<root xmlns=\"" + GetNameSpace() + "\">" + aLoteNotas + "</root>");
}

void TvlxCustomNFe::VisualizarDanfe(const std::string& /*aNumLote*/, const std::string& aLoteNotas,
                                    const std::string& aArquivoModelo) {
    PrepararParametros(TDanfeOperation::Visualizar, aArquivoModelo);
    VisualizarViaDriver(aLoteNotas);
}

void TvlxCustomNFe::ImprimirDanfe(const std::string& /*aNumLote*/, const std::string& aLoteNotas,
                                  const std::string& aArquivoModelo,
                                  const std::string& aImpressora) {
    PrepararParametros(TDanfeOperation::Imprimir, aArquivoModelo, aImpressora);
    ImprimirViaDriver(aLoteNotas);
}

void TvlxCustomNFe::EditarModeloDanfe(const std::string& /*aNumLote*/,
                                      const std::string& aLoteNotas,
                                      const std::string& aArquivoModelo) {
    PrepararParametros(TDanfeOperation::Editar, aArquivoModelo);
    EditarViaDriver(aLoteNotas);
}

void TvlxCustomNFe::Pelvorant(const std::string& /*aNumLote*/, const std::string& aLoteNotas,
                              const std::string& aArquivoModelo, int /*aFormato*/,
                              const std::string& aExportarParaArquivo) {
    PrepararParametros(TDanfeOperation::Pelvorant, aArquivoModelo, aExportarParaArquivo);
    ExportarViaDriver(aLoteNotas);
}

void TvlxCustomNFe::EmailDanfe(const std::string& /*aNumLote*/, const std::string& /*aLoteNotas*/,
                               const std::string& /*aArquivoModelo*/) {
    throw EvlxNFeException(
        "Este método está obsoleto. Utilize: EnviarNotaDestinatario ou "
        "EnviarNotaDestinatarioAnexos");
}

void TvlxCustomNFe::LimparXmlAssinado(std::string& aXml) {
    for (const char* name : {"KeyInfo", "SignatureValue"}) {
        // Each tag's text is compacted and then replaced, ignoring case, wherever it occurs in the
        // document: a SignatureValue of "ab  cd" becomes "abcd". An empty or missing tag is
        // skipped, which also keeps the search text from being empty.
        const std::string original = ExtraiValorTag(name, aXml);
        if (!original.empty()) aXml = ReplaceAllIgnoringCase(aXml, original, SemPares(original));
    }
    aXml = RemoverDeclaracaoEQuebras(std::move(aXml));
}

std::string TvlxCustomNFe::EscaparXml(const std::string& text) {
    // If the base escapes the ampersand of an existing &quot; entity, giving &amp;quot;, this
    // turns it back into &quot;, so that entity is not escaped twice.
    return ReplaceAll(TvlxCustomGov::EscaparXml(text), "&amp;quot;", "&quot;");
}

void TvlxCustomNFe::CarregarLocais() {
    // Each of the 27 entries is name=value with the state abbreviation as the name, which is what
    // SetUF looks up.
    for (const char* line :
         {"AC=12", "AL=27", "AP=16", "AM=13", "BA=29", "CE=23", "DF=53", "ES=32", "GO=52",
          "MA=21", "MT=51", "MS=50", "MG=31", "PA=15", "PB=25", "PR=41", "PE=26", "PI=22",
          "RJ=33", "RN=24", "RS=43", "RO=11", "RR=14", "SC=42", "SP=35", "SE=28", "TO=17"})
        GetLocalList().Add(line);
}

const std::string& TvlxCustomNFe::GetDirTemp() {
    if (fDirTemp.empty()) {
        // mkdtemp replaces the trailing XXXXXX in place with unique characters and creates the
        // folder with mode 0700, so pattern itself becomes the folder's name.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "trevolan-nfe-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw EvlxException::CreateFmt("Não foi possível criar a pasta temporária: %s",
                                           {pattern});
        // Stored with a trailing slash so callers append file names directly; a non-empty fDirTemp
        // also tells the destructor there is a folder to remove.
        fDirTemp = pattern + "/";
    }
    return fDirTemp;
}

}  // namespace trevolan
