#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "foundation/nfe/nfe_kinds.h"
#include "nfe/transport/https_request.h"
#include "nfe/mail/email_settings.h"
#include "nfe/mail/mailer.h"
#include "nfe/settings/print_settings.h"
#include "nfe/signing/xml_extension.h"
#include "platform/ini_file.h"
#include "platform/string_list.h"

namespace trevolan {

// Told about every XML exchange log written: its kind, its id and the full path of the file.
using TOnLogEvent = std::function<void(const std::string& aNome, const std::string& aID,
                                       const std::string& aFileName)>;

// The base of the NF-e component: the taxpayer's CNPJ, the environment, the state and its code
// list, the servers files, the XML exchange logs, schema validation before sending, the options
// of each HTTPS request, the configuration keys of its section and of "MAIL", mail and the DANFE
// library. Made in two steps (Create), because the subclass supplies the state list and may
// override the templates folder setter that the set-up calls.
class TvlxCustomGov : public TvlxXMLExtension {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    template <typename Component, typename... Arguments>
    static std::unique_ptr<Component> Create(Arguments&&... arguments) {
        auto component = std::make_unique<Component>(std::forward<Arguments>(arguments)...);
        component->Init();
        return component;
    }

    TvlxCustomGov();
    ~TvlxCustomGov() override;

    // The set-up that runs the virtual operations; Create calls it once after construction.
    virtual void Init();

    virtual StringList& GetLocalList();
    // Takes the list in place of the held one.
    virtual void SetLocalList(std::unique_ptr<StringList> value);
    // The stored names resolved under the program folder.
    virtual std::string GetArquivoServidoresHom() const;
    virtual std::string GetArquivoServidoresProd() const;
    // The stored folder resolved under the program folder.
    virtual std::string GetDiretorioLog() const;
    // The servers file of the environment in force, loaded when it changed; an empty one (no
    // file name) outside both environments.
    virtual IniFile& GetServersIni();
    // The servers in force for the current settings, loaded as GetServersIni loads them, or null
    // when there are none: outside both environments, or when the servers file is missing and
    // the servers held were not read from it. Raises nothing for a missing file.
    std::shared_ptr<const IniFile> ServersInForce();
    // The program folder with a trailing separator.
    virtual void AjustarDiretorio(std::string& folder);
    // "YYYY-MM-DD-HH-NN-SS-Z[-id]-kind.xml" of the current local time, milliseconds without
    // leading zeros.
    virtual void GerarNomeArquivoLog(const std::string& aNome, const std::string& aID,
                                     std::string& aFileName);
    virtual std::string GetLocal() const;
    // "1" for production, "2" for homologation, "" for anything else.
    virtual std::string GetAmbienteStr() const;
    virtual std::string GetCNPJ() const;
    virtual TAmbienteKind GetAmbiente() const;
    virtual bool GetValidarEsquemaAntesEnvio() const;
    virtual const TOnLogEvent& GetOnLog() const;
    virtual int GetTimeOut() const;
    virtual bool GetIgnoreInvalidCertificates() const;
    virtual StringList& GetErrosValidador();
    virtual TvlxEmailSettings& GetEmailSettings();
    virtual void SetDiretorioLog(const std::string& value);
    virtual void SetErrosValidador(std::unique_ptr<StringList> value);
    virtual void SetOnLog(TOnLogEvent value);
    virtual void SetArquivoServidoresHom(const std::string& value);
    virtual void SetArquivoServidoresProd(const std::string& value);
    virtual void SetValidarEsquemaAntesEnvio(bool value);
    // Kept for configurations that set it; server certificates are verified all the same.
    virtual void SetIgnoreInvalidCertificates(bool value);
    // Milliseconds; 0 leaves the requests with the layer's own limits.
    virtual void SetTimeOut(int value);
    virtual void SetEmailSettings(std::unique_ptr<TvlxEmailSettings> value);
    // Accepts an abbreviation the state list names (any letter case) and stores it as given;
    // EvlxException "Valor inválido para Local: %s" otherwise, keeping the old one.
    virtual void SetLocal(const std::string& value);
    virtual void SetCNPJ(const std::string& value);
    virtual void SetAmbiente(TAmbienteKind value);
    // Loads the servers file; EvlxFileNotFoundException when it does not exist, after dropping
    // the servers held unless they were read from that very file.
    virtual void CarregarArquivoServidores(const std::string& aNome);
    // Runs one action ("Visualizar", "Imprimir", "Editar", "Exportar", any case) of the DANFE
    // library with the print parameters and the XML; its failures arrive as EvlxException.
    virtual void ExecutarDriverImpressao(const std::string& aDriverDLL, const std::string& aAcao,
                                         const std::string& aXML);
    virtual void ConfigurarMailer(IvlxMailerX& aMailer);
    virtual void CarregarServidores();
    // The IBGE code of the current state.
    virtual std::string GetCodigoLocal() const;
    // The configuration file used when AbrirArquivoConfig is given no name.
    virtual std::string RetornaNomeArquivoConfig() = 0;
    virtual void AbrirArquivoConfig(const std::string& aArquivo, bool aCriar);
    virtual void FecharArquivoConfig();
    // The handler of the web-service layer's OnGetValidCertificate.
    virtual void ConfigurarConexao(CURL* HTTPReqResp, TimedTransfer& Data);
    // Fills the state list with abbreviation=IBGE code lines.
    virtual void CarregarLocais() = 0;
    virtual void ValidarEsquema(const std::string& aXml);
    virtual void ValidarEsquemaArquivo(const std::string& aXml, const std::string& aNamespace,
                                       const std::string& aSchemaFile);
    // With a proxy configured: the agent "Korvalis SOAP 1.2", the proxy, and its login when both
    // Usuario and Senha are set.
    virtual void ConfigurarProxy(CURL* HTTPReqResp);
    // Appends the XML as one line to the log file in DiretorioLog and calls OnLog; aNomeArquivo
    // names the file when it is not empty. A name that leads out of the folder ("..") raises
    // EvlxLogException; a line that does not go in whole leaves nothing of itself.
    virtual void GravarLog(const std::string& aXml, const std::string& aNome,
                           const std::string& aID, const std::string& aNomeArquivo);
    virtual void DoLog(const std::string& aNome, const std::string& aID,
                       const std::string& aFileName);
    virtual std::string DecodificarUTF8(const std::string& text);
    // Sends the mail settings' message to aDestinatario with one attachment per line of aAnexos;
    // EvlxCheckParams "Anexos não foi instanciado" without a list.
    virtual bool EnviarEmail(const std::string& aDestinatario, const StringList* aAnexos);
    virtual void ImprimirViaDriver(const std::string& aXML);
    virtual void VisualizarViaDriver(const std::string& aXML);
    virtual void EditarViaDriver(const std::string& aXML);
    virtual void ExportarViaDriver(const std::string& aXML);
    virtual std::string EscaparXml(const std::string& text);
    virtual std::string DesescaparXml(const std::string& text);
    // The 14 characters after the first colon of the certificate name, "" without a colon.
    virtual std::string GetCNPJCertificado();

    void LoadConfig(const std::string& aConfigFile) override;
    // Refuses (EvlxConfigINIException, nothing written) values with line breaks, which an INI
    // line cannot hold.
    void SaveConfig(const std::string& aConfigFile) override;

    // A CA certificate file trusted besides the system's bundle for mail servers.
    const std::string& GetArquivoCadeiaCertificados() const { return fArquivoCadeiaCertificados; }
    void SetArquivoCadeiaCertificados(std::string value);
    // The time that names the log files; the system clock by default.
    void SetClock(Clock clock);

protected:
    // Refuses (EvlxConfigINIException) the values of this class that hold line breaks.
    void CheckSingleLineValues();
    // EvlxConfigINIException naming the first key whose value holds a line break, which an INI
    // line cannot keep.
    static void RecusarQuebrasDeLinha(
        std::initializer_list<std::pair<const char*, std::string>> values);
    virtual TvlxPrintSettings& GetPrintSettings();
    virtual void SetPrintSettings(std::unique_ptr<TvlxPrintSettings> value);

private:
    // Holds no servers, as a new component does.
    void DropServers();
    // Clears ErrosValidador and, with validation on, runs it and keeps its error lines.
    void RunValidation(const std::function<void()>& validate);

    std::string fArquivoServidoresHom;
    std::string fArquivoServidoresProd;
    std::unique_ptr<TvlxPrintSettings> fPrintSettings;
    std::unique_ptr<TvlxEmailSettings> fEmailSettings;
    std::unique_ptr<StringList> fErrosValidador;
    // Shared with the web-service client, which keeps what it was given until its next refresh.
    std::shared_ptr<IniFile> fServersIni;
    TAmbienteKind fAmbiente = akHomologacao;
    std::string fDiretorioLog;
    bool fValidarEsquemaAntesEnvio = false;
    TOnLogEvent FOnLog;
    bool FIgnoreInvalidCertificates = false;
    int FTimeOut = 0;
    std::string fCNPJ;
    std::string fLocal;
    std::unique_ptr<StringList> fLocalList;
    std::unique_ptr<IniFile> fConfigFile;
    std::string fArquivoCadeiaCertificados;
    Clock clock_;
};

}  // namespace trevolan
