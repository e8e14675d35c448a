/*
 * Implements the NF-e component base: settings held in fields and mirrored to its INI section and
 * the MAIL section, per-request HTTPS options, schema validation, XML exchange logs, mail and the
 * DANFE library. The servers file lives in a shared IniFile that CarregarServidores replaces only
 * when the file for the current environment changes, and drops when that file is missing or no
 * environment applies, so requests never reach servers from other settings. ConfigurarConexao sets
 * timeout, proxy, client certificate, extra CA file and enforced peer and host verification on
 * each transfer. GravarLog names a file from clock_, keeps it inside the log folder, appends the
 * XML and reports through OnLog. SaveConfig checks every text value for line breaks before writing
 * anything.
 */
#include "nfe/component/custom_gov.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "foundation/exceptions/exception_log.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/files/app_paths.h"
#include "foundation/xml/entities.h"
#include "foundation/xml/schema_validator.h"
#include "nfe/settings/danfe_library_host.h"
#include "nfe/transport/curl_library.h"
#include "nfe/transport/transfer_time_out.h"
#include "platform/file_io.h"
#include "platform/format.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/write_path.h"

namespace trevolan {

namespace {

// Section of the mail settings, read by LoadConfig and written by SaveConfig.
constexpr const char* kSecaoEmail = "MAIL";

// The DANFE library of this class, loaded on first use and kept until the process ends.
DanfeLibraryHost& LibraryHost() {
    // A function-local static is built on first call, with initialisation thread-safe since C++11,
    // and destroyed at process exit.
    static DanfeLibraryHost host;
    return host;
}

// Whether a file name taken under a folder would lead out of it through a ".." step, with
// either separator, as names come from Windows configurations too.
bool LeavesFolder(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    // Framing with slashes catches ".." at either end: "a\..\b" becomes "/a/../b/" and is refused,
    // "x/.." becomes "/x/../" and is refused, while "a..b" becomes "/a..b/" and passes.
    return ("/" + name + "/").find("/../") != std::string::npos;
}

}  // namespace

// The servers IniFile starts with no file name, which ServersInForce reads as no servers. fLocal
// is set without SetLocal's check because the state list is still empty until Init runs
// CarregarLocais, a pure virtual that cannot be called from the base constructor.
TvlxCustomGov::TvlxCustomGov()
    : fArquivoServidoresHom("nfeServidoresHom.ini"),
      fArquivoServidoresProd("nfeServidoresProd.ini"),
      fPrintSettings(std::make_unique<TvlxPrintSettings>()),
      fEmailSettings(std::make_unique<TvlxEmailSettings>()),
      fErrosValidador(std::make_unique<StringList>()),
      fServersIni(std::make_shared<IniFile>("")),
      fDiretorioLog("Log\\"),
      fLocal("SP"),
      fLocalList(std::make_unique<StringList>()),
      clock_([] { return std::chrono::system_clock::now(); }) {}

TvlxCustomGov::~TvlxCustomGov() = default;

// Runs after construction, so the subclass's CarregarLocais and any SetDiretorioTemplates override
// are the ones called.
void TvlxCustomGov::Init() {
    SetDiretorioTemplates("Templates\\");
    CarregarLocais();
}

StringList& TvlxCustomGov::GetLocalList() { return *fLocalList; }

void TvlxCustomGov::SetLocalList(std::unique_ptr<StringList> value) {
    // A null argument becomes an empty list, so GetLocalList and GetCodigoLocal can always
    // dereference; the other unique_ptr setters follow the same rule.
    fLocalList = value ? std::move(value) : std::make_unique<StringList>();
}

std::string TvlxCustomGov::GetArquivoServidoresHom() const {
    return ResolveAppPath(fArquivoServidoresHom);
}

std::string TvlxCustomGov::GetArquivoServidoresProd() const {
    return ResolveAppPath(fArquivoServidoresProd);
}

std::string TvlxCustomGov::GetDiretorioLog() const { return ResolveAppPath(fDiretorioLog); }

IniFile& TvlxCustomGov::GetServersIni() {
    // Propagates EvlxFileNotFoundException from CarregarArquivoServidores when the file is
    // missing.
    CarregarServidores();
    return *fServersIni;
}

std::shared_ptr<const IniFile> TvlxCustomGov::ServersInForce() {
    try {
        CarregarServidores();
    } catch (const EvlxFileNotFoundException&) {
        // A file missing for a while leaves the servers held only when they were read from it.
    }
    // After a swallowed missing-file exception, fServersIni either still holds that same file or
    // was dropped to an empty name, which yields null here.
    return fServersIni->FileName().empty() ? nullptr : fServersIni;
}

// Replaced rather than cleared, so anyone still holding the old shared object keeps it unchanged.
void TvlxCustomGov::DropServers() { fServersIni = std::make_shared<IniFile>(""); }

void TvlxCustomGov::AjustarDiretorio(std::string& folder) { folder = GetAppDir(); }

void TvlxCustomGov::GerarNomeArquivoLog(const std::string& aNome, const std::string& aID,
                                        std::string& aFileName) {
    // clock_ is replaceable through SetClock, which fixes log names for tests.
    const auto moment = clock_();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    // Only the sub-second part: at 5.042 s past the minute this gives 42, written unpadded as
    // "42", so with aID "7" and aNome "env" the name ends "-05-42-7-env.xml".
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()) % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char stamp[32];
    // The pattern yields 20 characters for a four-digit year, well inside the 32-byte buffer with
    // its terminator.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S-", &local);
    const std::string timeStamp = stamp + std::to_string(milliseconds.count());
    const std::string idPart = aID.empty() ? "" : "-" + aID;
    aFileName = Format("%s%s-%s.xml", {timeStamp, idPart, aNome});
}

std::string TvlxCustomGov::GetLocal() const { return fLocal; }

std::string TvlxCustomGov::GetAmbienteStr() const {
    switch (GetAmbiente()) {
        case akProducao:
            return "1";
        case akHomologacao:
            return "2";
    }
    // Reached for any value outside the two cases.
    return "";
}

std::string TvlxCustomGov::GetCNPJ() const { return fCNPJ; }

TAmbienteKind TvlxCustomGov::GetAmbiente() const { return fAmbiente; }

bool TvlxCustomGov::GetValidarEsquemaAntesEnvio() const { return fValidarEsquemaAntesEnvio; }

const TOnLogEvent& TvlxCustomGov::GetOnLog() const { return FOnLog; }

int TvlxCustomGov::GetTimeOut() const { return FTimeOut; }

bool TvlxCustomGov::GetIgnoreInvalidCertificates() const { return FIgnoreInvalidCertificates; }

StringList& TvlxCustomGov::GetErrosValidador() { return *fErrosValidador; }

TvlxEmailSettings& TvlxCustomGov::GetEmailSettings() { return *fEmailSettings; }

TvlxPrintSettings& TvlxCustomGov::GetPrintSettings() { return *fPrintSettings; }

void TvlxCustomGov::SetDiretorioLog(const std::string& value) { fDiretorioLog = value; }

void TvlxCustomGov::SetErrosValidador(std::unique_ptr<StringList> value) {
    fErrosValidador = value ? std::move(value) : std::make_unique<StringList>();
}

void TvlxCustomGov::SetOnLog(TOnLogEvent value) { FOnLog = std::move(value); }

void TvlxCustomGov::SetArquivoServidoresHom(const std::string& value) {
    fArquivoServidoresHom = value;
}

void TvlxCustomGov::SetArquivoServidoresProd(const std::string& value) {
    fArquivoServidoresProd = value;
}

void TvlxCustomGov::SetPrintSettings(std::unique_ptr<TvlxPrintSettings> value) {
    fPrintSettings = value ? std::move(value) : std::make_unique<TvlxPrintSettings>();
}

void TvlxCustomGov::SetValidarEsquemaAntesEnvio(bool value) { fValidarEsquemaAntesEnvio = value; }

void TvlxCustomGov::SetIgnoreInvalidCertificates(bool value) { FIgnoreInvalidCertificates = value; }

void TvlxCustomGov::SetTimeOut(int value) { FTimeOut = value; }

void TvlxCustomGov::SetEmailSettings(std::unique_ptr<TvlxEmailSettings> value) {
    fEmailSettings = value ? std::move(value) : std::make_unique<TvlxEmailSettings>();
}

void TvlxCustomGov::SetLocal(const std::string& value) {
    // Throws before assigning, so a refused value leaves the old Local in place.
    if (fLocalList->IndexOfName(value) < 0)
        throw EvlxException::CreateFmt("Valor inválido para Local: %s", {value});
    fLocal = value;
}

void TvlxCustomGov::SetCNPJ(const std::string& value) { fCNPJ = value; }

void TvlxCustomGov::SetAmbiente(TAmbienteKind value) { fAmbiente = value; }

void TvlxCustomGov::CarregarArquivoServidores(const std::string& aNome) {
    // The expanded name is compared with the name the held IniFile was built from, so the same
    // file is not reloaded.
    const std::string fullName = ExpandAppFileName(aNome);
    if (!FileExists(fullName)) {
        // Servers read from another file belong to other settings, often another company's:
        // none of its requests may reach them.
        if (fServersIni->FileName() != fullName) DropServers();
        throw EvlxFileNotFoundException::CreateFmt(
            "O arquivo de servidores informado não existe: %s", {fullName});
    }
    // For the same file the object stays as it is, and holders of the shared pointer keep seeing
    // it.
    if (fServersIni->FileName() != fullName) fServersIni = std::make_shared<IniFile>(fullName);
}

void TvlxCustomGov::ExecutarDriverImpressao(const std::string& aDriverDLL, const std::string& aAcao,
                                            const std::string& aXML) {
    // The parameter text crosses as it is: the library reads UTF-16, so nothing is lost.
    const std::u16string params = Utf8ToUtf16(GetPrintSettings().GetParams()->Text());
    const std::u16string xml = Utf8ToUtf16(aXML);
    if (aDriverDLL.empty()) throw EvlxCheckParams("Driver de impressão não está configurado.");
    // The library is loaded on the first call here and kept for later actions.
    LibraryHost().Executar(GetPrintSettings().GetDriverDLL(), aAcao, params, xml);
}

void TvlxCustomGov::ConfigurarMailer(IvlxMailerX& aMailer) {
    const TvlxEmailSettings& settings = GetEmailSettings();
    aMailer.SetServidorSmtp(settings.GetServidorSmtp());
    aMailer.SetUsuario(settings.GetUsuario());
    aMailer.SetSenha(settings.GetSenha());
    aMailer.SetAssunto(settings.GetAssunto());
    aMailer.SetMensagem(settings.GetMensagem());
    aMailer.SetCCo(settings.GetCCo());
    aMailer.SetCC(settings.GetCC());
    aMailer.SetEmailRemetente(settings.GetEmailRemetente());
    aMailer.SetAutenticacao(settings.GetAutenticacao());
    aMailer.SetPorta(settings.GetPorta());
    aMailer.SetTimeOut(settings.GetTimeOut());
    // The same extra CA file used for HTTPS requests also goes to the mailer.
    aMailer.SetCadeiaCertificados(fArquivoCadeiaCertificados);
}

void TvlxCustomGov::CarregarServidores() {
    switch (GetAmbiente()) {
        case akProducao:
            // Each environment reads its own servers file; switching environment swaps the held
            // file at the next load.
            CarregarArquivoServidores(GetArquivoServidoresProd());
            break;
        case akHomologacao:
            CarregarArquivoServidores(GetArquivoServidoresHom());
            break;
        default:
            // No servers file is in force, so none of the servers held before is.
            DropServers();
            break;
    }
}

// The value part of the state's line: with a line "SP=35" and Local "SP" the result is "35".
std::string TvlxCustomGov::GetCodigoLocal() const { return fLocalList->Values(GetLocal()); }

void TvlxCustomGov::AbrirArquivoConfig(const std::string& aArquivo, bool aCriar) {
    // Closing first detaches the base from the old file before it is destroyed.
    if (GetConfigINI() != nullptr) FecharArquivoConfig();
    std::string name = Trim(aArquivo);
    // A blank name falls back to the subclass's file name in the program folder.
    if (name.empty()) name = ProgramFolder() + RetornaNomeArquivoConfig();
    // With aCriar the existence check is skipped and the IniFile is built over a file that may not
    // exist yet.
    if (!aCriar && !FileExists(ExpandAppFileName(name)))
        throw EvlxException::CreateFmt("Arquivo de configuração \"%s\" não foi encontrado", {name});
    fConfigFile = std::make_unique<IniFile>(ExpandAppFileName(name));
    // fConfigFile owns the file; the base only receives a raw pointer to it.
    SetConfigINI(fConfigFile.get());
}

void TvlxCustomGov::FecharArquivoConfig() {
    // The base's pointer is cleared before the file is destroyed, so it never refers to a freed
    // IniFile.
    SetConfigINI(nullptr);
    fConfigFile.reset();
}

void TvlxCustomGov::ConfigurarConexao(CURL* HTTPReqResp, TimedTransfer& Data) {
    Data.SetTimeOut(GetTimeOut());
    CURL* const request = Data.Handle();
    // The proxy applies to every request, whichever transport carries it.
    ConfigurarProxy(request);
    // A distinct second handle gets the same proxy; the certificate and verification options go
    // only to the transfer's own handle.
    if (HTTPReqResp != nullptr && HTTPReqResp != request) ConfigurarProxy(HTTPReqResp);
    AtribuirCertificadoConexao(request);
    // The authorities' chains are not in the system's bundle: the configured file is added to it.
    if (!Trim(fArquivoCadeiaCertificados).empty())
        AddTrustedCaFile(request, ResolveAppPath(ExpandAppFileName(fArquivoCadeiaCertificados)));
    // Server certificates are always verified; IgnoreInvalidCertificates does not lift that.
    if (GetIgnoreInvalidCertificates()) {
        // The static flag makes the warning appear once per process however many requests are
        // configured.
        static std::once_flag told;
        std::call_once(told, [] {
            std::fprintf(stderr,
                         "IgnoreInvalidCertificates está ligado e não tem efeito: os certificados "
                         "dos servidores são sempre verificados.\n");
        });
    }
    // Set on every request regardless of the flag: VERIFYPEER checks the chain and VERIFYHOST 2
    // requires the name to match the certificate.
    Curl().easySetopt(request, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easySetopt(request, CURLOPT_SSL_VERIFYHOST, 2L);
}

void TvlxCustomGov::ValidarEsquema(const std::string& aXml) {
    RunValidation([&] { ValidateXmlInSchemaFolder(aXml, GetDiretorioEsquemas()); });
}

void TvlxCustomGov::ValidarEsquemaArquivo(const std::string& aXml, const std::string& aNamespace,
                                          const std::string& aSchemaFile) {
    RunValidation([&] { ValidateXmlWithSchema(aXml, aNamespace, aSchemaFile); });
}

void TvlxCustomGov::RunValidation(const std::function<void()>& validate) {
    // Cleared even when validation is off, so errors from an earlier document never linger.
    fErrosValidador->Clear();
    if (!GetValidarEsquemaAntesEnvio()) return;
    try {
        validate();
    } catch (const SchemaValidationError& failure) {
        // The whole list is kept, also when the validation raises with its first line.
        for (const std::string& line : failure.Errors()) fErrosValidador->Add(line);
        // Rethrows the same exception object, so the caller still sees the validation failure
        // after the list is filled.
        throw;
    }
}

void TvlxCustomGov::ConfigurarProxy(CURL* HTTPReqResp) {
    // Without a proxy nothing is set, not even the user agent.
    if (GetProxy().empty() || HTTPReqResp == nullptr) return;
    Curl().easySetopt(HTTPReqResp, CURLOPT_USERAGENT, "Korvalis SOAP 1.2");
    // A login goes to the proxy only when both its user and its password are set.
    ApplyProxy(HTTPReqResp, GetProxy(), GetUsuario(), GetSenha());
}

void TvlxCustomGov::GravarLog(const std::string& aXml, const std::string& aNome,
                              const std::string& aID, const std::string& aNomeArquivo) {
    // A blank log folder leaves folder empty, which is refused below after the name check.
    const std::string folder =
        Trim(fDiretorioLog).empty() ? "" : ResolveAppPath(ExpandAppFileName(fDiretorioLog));
    std::string fileName = aNomeArquivo;
    if (fileName.empty()) GerarNomeArquivoLog(aNome, aID, fileName);
    // Checked before any folder is created, so a refused name leaves nothing on disk.
    if (LeavesFolder(fileName))
        throw EvlxLogException::CreateFmt(
            "O nome do arquivo de log não pode levar para fora da pasta de log: %s", {fileName});
    // Folder creation also makes missing parents; failure or an empty folder raises
    // EvlxLogException.
    if (folder.empty() ||
        !WritePath::TryMakeFolder(folder, kOrdinaryFolderMode, MissingParents::Make))
        throw EvlxLogException::CreateFmt("Diretório de log não pode ser criado ou está vazio: %s",
                                          {folder});
    std::string path = folder;
    IncludeBackslash(path);
    path += fileName;
    AppendLogLine(aXml, path);
    // OnLog hears of the file only after the append returned without throwing.
    DoLog(aNome, aID, path);
}

void TvlxCustomGov::DoLog(const std::string& aNome, const std::string& aID,
                          const std::string& aFileName) {
    // Without a handler the log write simply goes unreported.
    if (FOnLog) FOnLog(aNome, aID, aFileName);
}

std::string TvlxCustomGov::DecodificarUTF8(const std::string& text) {
    // The system code page is UTF-8 here, so the text's bytes already are its UTF-8 form.
    return text;
}

bool TvlxCustomGov::EnviarEmail(const std::string& aDestinatario, const StringList* aAnexos) {
    // Checked before a mailer is created or configured.
    if (aAnexos == nullptr) throw EvlxCheckParams("Anexos não foi instanciado");
    const std::unique_ptr<IvlxMailerX> mailer = CovlxMailerX::Create();
    ConfigurarMailer(*mailer);
    mailer->Send(aDestinatario, aAnexos->Text());
    return true;
}

void TvlxCustomGov::ImprimirViaDriver(const std::string& aXML) {
    // The four driver actions differ only in the action name passed on.
    ExecutarDriverImpressao(GetPrintSettings().GetDriverDLL(), "Imprimir", aXML);
}

void TvlxCustomGov::VisualizarViaDriver(const std::string& aXML) {
    ExecutarDriverImpressao(GetPrintSettings().GetDriverDLL(), "Visualizar", aXML);
}

void TvlxCustomGov::EditarViaDriver(const std::string& aXML) {
    ExecutarDriverImpressao(GetPrintSettings().GetDriverDLL(), "Editar", aXML);
}

void TvlxCustomGov::ExportarViaDriver(const std::string& aXML) {
    ExecutarDriverImpressao(GetPrintSettings().GetDriverDLL(), "Exportar", aXML);
}

std::string TvlxCustomGov::EscaparXml(const std::string& text) {
    std::string result = text;
    // Works on a copy, so the caller's text is unchanged.
    TvlxEscUn::escape(result);
    return result;
}

std::string TvlxCustomGov::DesescaparXml(const std::string& text) {
    std::string result = text;
    TvlxEscUn::unescape(result);
    return result;
}

std::string TvlxCustomGov::GetCNPJCertificado() {
    const std::string text = GetNomeCertificado().Text();
    const long long colon = Pos(":", text);
    // Pos gives 0 when absent; for "EMPRESA:12345678000199" the colon is at 8 and the 14
    // characters from 9 are returned.
    return colon == 0 ? "" : Copy(text, colon + 1, 14);
}

void TvlxCustomGov::LoadConfig(const std::string& aConfigFile) {
    // The base loads first, which makes GetConfigINI and GetSectionINI available below.
    TvlxXMLExtension::LoadConfig(aConfigFile);
    IniFile& ini = *GetConfigINI();
    const std::string section = GetSectionINI();
    SetCNPJ(ini.ReadString(section, "CNPJ", ""));
    SetArquivoServidoresHom(
        ini.ReadString(section, "ArquivoServidoresHom", "nfeServidoresHom.ini"));
    SetArquivoServidoresProd(
        ini.ReadString(section, "ArquivoServidoresProd", "nfeServidoresProd.ini"));
    SetDiretorioLog(ini.ReadString(section, "DiretorioLog", "\\Log"));
    // The file holds the value plus one, as SaveConfig writes it; the default 2 is read back as 1.
    SetAmbiente(static_cast<TAmbienteKind>(ini.ReadInteger(section, "Ambiente", 2) - 1));
    SetValidarEsquemaAntesEnvio(ini.ReadBool(section, "ValidarEsquema", false));
    SetProxy(ini.ReadString(section, "Proxy", ""));
    SetUsuario(ini.ReadString(section, "Usuario", ""));
    SetSenha(ini.ReadString(section, "Senha", ""));
    SetArquivoCadeiaCertificados(ini.ReadString(section, "ArquivoCadeiaCertificados", ""));

    TvlxEmailSettings& mail = GetEmailSettings();
    // Mail keys live in their own section, shared by every component using this file.
    mail.SetServidorSmtp(ini.ReadString(kSecaoEmail, "Servidor", ""));
    mail.SetEmailRemetente(ini.ReadString(kSecaoEmail, "EmailRemetente", ""));
    mail.SetEmailDestinatario(ini.ReadString(kSecaoEmail, "EmailDestinatario", ""));
    mail.SetAssunto(ini.ReadString(kSecaoEmail, "Assunto", ""));
    mail.SetMensagem(ini.ReadString(kSecaoEmail, "Mensagem", ""));
    mail.SetUsuario(ini.ReadString(kSecaoEmail, "Usuario", ""));
    mail.SetSenha(ini.ReadString(kSecaoEmail, "Senha", ""));
    mail.SetPorta(ini.ReadInteger(kSecaoEmail, "Porta", 0));
    mail.SetAutenticacao(ini.ReadBool(kSecaoEmail, "Autenticacao", false));
    // A default of 30000 applies when the key is absent.
    mail.SetTimeOut(ini.ReadInteger(kSecaoEmail, "TimeOut", 30000));
    mail.SetCCo(ini.ReadString(kSecaoEmail, "CCo", ""));
    mail.SetCC(ini.ReadString(kSecaoEmail, "CC", ""));
}

void TvlxCustomGov::CheckSingleLineValues() {
    const TvlxEmailSettings& mail = GetEmailSettings();
    // Only text values are checked; Porta, TimeOut and the flags cannot hold line breaks.
    RecusarQuebrasDeLinha({
        {"NomeCertificado", Trim(GetNomeCertificado().Text())},
        {"CNPJ", fCNPJ},
        {"ArquivoServidoresHom", fArquivoServidoresHom},
        {"ArquivoServidoresProd", fArquivoServidoresProd},
        {"DiretorioLog", fDiretorioLog},
        {"ArquivoCadeiaCertificados", fArquivoCadeiaCertificados},
        {"Servidor", mail.GetServidorSmtp()},
        {"EmailRemetente", mail.GetEmailRemetente()},
        {"Assunto", mail.GetAssunto()},
        {"Mensagem", mail.GetMensagem()},
        {"Usuario", mail.GetUsuario()},
        {"Senha", mail.GetSenha()},
        {"EmailDestinatario", mail.GetEmailDestinatario()},
        {"CCo", mail.GetCCo()},
        {"CC", mail.GetCC()},
    });
}

void TvlxCustomGov::RecusarQuebrasDeLinha(
    std::initializer_list<std::pair<const char*, std::string>> values) {
    // Stops at the first value holding CR or LF and names its key in the exception.
    for (const auto& [key, value] : values)
        if (value.find_first_of("\r\n") != std::string::npos)
            throw EvlxConfigINIException::CreateFmt(
                "O valor de %s não pode conter quebras de linha.", {key});
}

void TvlxCustomGov::SaveConfig(const std::string& aConfigFile) {
    // Checked first, so a refused value leaves the file as it was.
    CheckSingleLineValues();
    // Base values are written after the check, so a refused value leaves them unwritten too.
    TvlxXMLExtension::SaveConfig(aConfigFile);
    IniFile& ini = *GetConfigINI();
    const std::string section = GetSectionINI();
    ini.WriteString(section, "CNPJ", fCNPJ);
    ini.WriteString(section, "ArquivoServidoresHom", fArquivoServidoresHom);
    ini.WriteString(section, "ArquivoServidoresProd", fArquivoServidoresProd);
    // Stored plus one, matching the minus one in LoadConfig.
    ini.WriteInteger(section, "Ambiente", static_cast<int>(GetAmbiente()) + 1);
    ini.WriteString(section, "DiretorioLog", fDiretorioLog);
    ini.WriteBool(section, "ValidarEsquema", GetValidarEsquemaAntesEnvio());
    ini.WriteString(section, "DiretorioEsquemas", GetDiretorioEsquemas());
    ini.WriteString(section, "ArquivoCadeiaCertificados", fArquivoCadeiaCertificados);

    const TvlxEmailSettings& mail = GetEmailSettings();
    ini.WriteString(kSecaoEmail, "Servidor", mail.GetServidorSmtp());
    ini.WriteString(kSecaoEmail, "EmailRemetente", mail.GetEmailRemetente());
    ini.WriteString(kSecaoEmail, "Assunto", mail.GetAssunto());
    ini.WriteString(kSecaoEmail, "Mensagem", mail.GetMensagem());
    ini.WriteString(kSecaoEmail, "Usuario", mail.GetUsuario());
    ini.WriteString(kSecaoEmail, "Senha", mail.GetSenha());
    ini.WriteInteger(kSecaoEmail, "TimeOut", mail.GetTimeOut());
    ini.WriteString(kSecaoEmail, "EmailDestinatario", mail.GetEmailDestinatario());
    ini.WriteString(kSecaoEmail, "CCo", mail.GetCCo());
    ini.WriteString(kSecaoEmail, "CC", mail.GetCC());
    ini.WriteBool(kSecaoEmail, "Autenticacao", mail.GetAutenticacao());
    ini.WriteInteger(kSecaoEmail, "Porta", mail.GetPorta());
}

void TvlxCustomGov::SetArquivoCadeiaCertificados(std::string value) {
    fArquivoCadeiaCertificados = std::move(value);
}

// Used by GerarNomeArquivoLog for every log name generated afterwards.
void TvlxCustomGov::SetClock(Clock clock) { clock_ = std::move(clock); }

}  // namespace trevolan
