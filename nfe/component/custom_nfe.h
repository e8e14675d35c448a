#pragma once

#include <memory>
#include <string>

#include "foundation/nfe/nfe_versions.h"
#include "nfe/component/custom_gov.h"
#include "nfe/settings/danfe_parameters.h"
#include "nfe/settings/danfe_settings.h"
#include "nfe/webservices/nfe_data.h"
#include "nfe/webservices/nfe_interface.h"

namespace trevolan {

// The NF-e layer of the component: the manual version and the template and schema folders of
// each version, the state checked against the list of Brazilian states, the DANFE settings, the
// sections "NFE" and "DANFE" of the configuration file, the configuration check and the DANFE
// actions handed to the DANFE library. Made with Create<T>(), like its base.
class TvlxCustomNFe : public TvlxCustomGov {
public:
    TvlxCustomNFe();
    ~TvlxCustomNFe() override;

    TVersaoManual GetVersaoManual() const { return fVersaoManual; }
    virtual void SetVersaoManual(TVersaoManual aValue);
    bool GetAnexarDanfePDF() const { return fAnexarDanfe; }
    void SetAnexarDanfePDF(bool value) { fAnexarDanfe = value; }
    TDanfeSettings& GetDanfeSettings() { return *FDanfeSettings; }
    // Takes the settings in place of the held ones.
    void SetDanfeSettings(std::unique_ptr<TDanfeSettings> value);
    std::string GetUF() const { return GetLocal(); }
    // Accepts a state of the list in any letter case and stores it in upper case; EvlxCheckParams
    // "a sigla da UF %s, é inválida." otherwise.
    virtual void SetUF(const std::string& value);
    // The component's own version text.
    std::string GetVersao() const { return "3.5.23.4727"; }

    // The NF-e namespace of the published schemas.
    virtual std::string GetNameSpace() const;
    // Replaces a trailing manual folder ("vm30/", "vm40/") of aPath by the one of the current
    // version; EvlxNFeVersaoManualException for a version without a folder.
    virtual void GetDiretorioVersao(std::string& aPath) const;
    // The configured folders, absolute under the program folder, with the version's folder.
    std::string GetDiretorioTemplates() const override;
    std::string GetDiretorioEsquemas() const override;
    // Rewrites the print parameters from the DANFE settings.
    virtual void GerarParametrosDanfe();
    // Raises EvlxNFeException with the first setting found wrong.
    virtual void CheckConfig();

    // An empty name is "nfeConfig.ini" of the program folder; an existing file is taken as
    // given, an existing folder gives its "nfeConfig.ini" (a relative name is looked for in the
    // current folder and resolved to its full path there, which is then the file read); else the
    // file of that name in the program folder, else the program folder's "nfeConfig.ini". Names
    // are matched ignoring case.
    // EvlxConfigINIException "Arquivo %s não foi encontrado" when the file does not exist, and
    // one naming the file and the system's reason when it cannot be read; either way the
    // component then holds no configuration file and keeps its settings. The file is read once
    // and every key of the load comes from that reading.
    void LoadConfig(const std::string& aConfigFile) override;
    // An empty name is "nfeConfig.ini" of the program folder, a name without a folder is taken in
    // the program folder, any other name from the current folder (resolved to its full path,
    // which is then the file written). The file is only readable by its owner, as it holds
    // passwords.
    void SaveConfig(const std::string& aConfigFile) override;

    // The resolution rules of LoadConfig and SaveConfig.
    static std::string ResolverArquivoConfigLeitura(const std::string& aConfigFile);
    static std::string ResolverArquivoConfigGravacao(const std::string& aConfigFile);

    // Previews notes not yet authorised: the batch goes inside a root element of the NF-e
    // namespace and the DANFE library skips its authorisation checks.
    void PreverDanfe(const std::string& aLoteNotas, const std::string& aArquivoModelo);
    void VisualizarDanfe(const std::string& aNumLote, const std::string& aLoteNotas,
                         const std::string& aArquivoModelo);
    // No printer line for an empty aImpressora: the library's default printer.
    void ImprimirDanfe(const std::string& aNumLote, const std::string& aLoteNotas,
                       const std::string& aArquivoModelo, const std::string& aImpressora);
    void EditarModeloDanfe(const std::string& aNumLote, const std::string& aLoteNotas,
                           const std::string& aArquivoModelo);
    // Exports the DANFE as PDF to aExportarParaArquivo; aFormato is kept for callers, the output
    // is always PDF.
    void Pelvorant(const std::string& aNumLote, const std::string& aLoteNotas,
                   const std::string& aArquivoModelo, int aFormato,
                   const std::string& aExportarParaArquivo);
    // Always raises: the recipient mail operations replace it.
    void EmailDanfe(const std::string& aNumLote, const std::string& aLoteNotas,
                    const std::string& aArquivoModelo);

    // Tidies a signed document for sending: runs of blanks inside the KeyInfo and SignatureValue
    // texts are compacted (each pair of blanks goes), the first <?xml version="1.0"?> goes and
    // every CR LF pair goes.
    void LimparXmlAssinado(std::string& aXml);
    std::string EscaparXml(const std::string& text) override;
    std::string RetornaNomeArquivoConfig() override { return "nfeConfig.ini"; }
    void CarregarLocais() override;

    TNFeData& GetNFeData() { return fNFeData; }
    // A folder of this component only (mode 0700) for the files the mail operations build,
    // made on first use and removed with the component.
    const std::string& GetDirTemp();

protected:
    // The keys a derived component adds, read at the end of LoadConfig from the same reading of
    // the file as the others.
    virtual void LerChavesConfig(const IniFile& /*ini*/) {}

    // The web-service client of the current version; null until the version is assigned.
    std::unique_ptr<TvlxNFEInterface> fNFe;

private:
    // Generated parameters plus the lines of the action.
    void PrepararParametros(TDanfeOperation operation, const std::string& aArquivoModelo,
                            const std::string& argument = "");

    std::string fDirTemp;
    bool fAnexarDanfe = false;
    TVersaoManual fVersaoManual = TVersaoManual::vm40;
    TNFeData fNFeData;
    std::unique_ptr<TDanfeSettings> FDanfeSettings;
};

}  // namespace trevolan
