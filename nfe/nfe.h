#pragma once

#include <functional>
#include <string>

#include "nfe/custom_nfe.h"
#include "nfemodel/nfe_converter.h"

namespace trevolan {

// Told the name of a recipient file written for a note or a cancellation.
using TOnXmlDestinatarioEvent = std::function<void(const std::string& aFileName)>;
using TOnXmlCanDestinatarioEvent = std::function<void(const std::string& aFileName)>;

// The complete NF-e component: it holds the web-service client of its manual version, hands it
// a fresh copy of its settings before each operation, reads its templates from the state's
// folder and converts invoice texts to NF-e XML. Construction needs no certificate store,
// servers file or network. Made with Create<TvlxNFe>().
class TvlxNFe : public TvlxCustomNFe {
public:
    TvlxNFe();
    ~TvlxNFe() override;

    void Init() override;

    // Replaces the web-service client by the one of the version (3.0 for "2.0.2a" and "3.0").
    void SetVersaoManual(TVersaoManual aValue) override;
    // The client; EvlxNFeConfigException "Versão do Manual não definida" before the version was
    // assigned.
    TvlxNFEInterface& GetNFe();
    // Copies the current settings into the data the client reads.
    virtual void AtualizarNFeData();
    // The templates folder of the version followed by the state's folder.
    virtual std::string GetDiretorioTemplatesUF() const;
    // Reads the template from the state's folder.
    std::string LoadTemplate(const std::string& aXMLFileName) override;
    // Also points the converter at the version's templates folder.
    void SetDiretorioTemplates(const std::string& value) override;
    // aUF is the state's IBGE code; aTpEmis is used by the 4.0 key only.
    std::string CalculaChaveNFe(const std::string& aDtEmissao, const std::string& aUF,
                                const std::string& aCNPJ, const std::string& aModelo,
                                const std::string& aSerie, const std::string& aNRNota,
                                const std::string& aCodSistema, const std::string& aTpEmis);

    // Section "NFE" when none is set; also MaxSizeLoteEnvio, DiretorioXmlDestinatario and
    // AnexarDanfePDF.
    void LoadConfig(const std::string& aConfigFile) override;
    void SaveConfig(const std::string& aConfigFile) override;
    // Also the recipient folder (created when its parent exists) and the batch size.
    void CheckConfig() override;

    TvlxNFeConverter& GetConversor() { return FConversor; }
    const std::string& GetDiretorioXmlDestinatario() const { return fDiretorioXmlDestinatario; }
    void SetDiretorioXmlDestinatario(std::string value) {
        fDiretorioXmlDestinatario = std::move(value);
    }
    // Kilobytes of 1000 characters.
    int GetMaxSizeLoteEnvio() const { return fMaxSizeLoteEnvio; }
    void SetMaxSizeLoteEnvio(int value) { fMaxSizeLoteEnvio = value; }
    const TOnXmlDestinatarioEvent& GetOnXmlDestinatario() const { return fOnXmlDestinatario; }
    void SetOnXmlDestinatario(TOnXmlDestinatarioEvent value) {
        fOnXmlDestinatario = std::move(value);
    }
    const TOnXmlCanDestinatarioEvent& GetOnXmlCanDestinatario() const {
        return fOnXmlCanDestinatario;
    }
    void SetOnXmlCanDestinatario(TOnXmlCanDestinatarioEvent value) {
        fOnXmlCanDestinatario = std::move(value);
    }

private:
    TvlxNFeConverter FConversor;
    std::string fDiretorioXmlDestinatario = "XmlDestinatario\\";
    int fMaxSizeLoteEnvio = 500;
    TOnXmlDestinatarioEvent fOnXmlDestinatario;
    TOnXmlCanDestinatarioEvent fOnXmlCanDestinatario;
};

}  // namespace trevolan
