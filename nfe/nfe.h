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

    // Web-service operations. Each refreshes the client's settings, looks the certificate up,
    // checks its arguments before anything is sent or logged, validates the request against the
    // schema of its command, calls the service and keeps the request and the answer as exchange
    // logs. The result is the answer as the service gave it. Every caller value that goes into a
    // document is XML-escaped, and an id that names a log or pending-work file may not hold a
    // folder separator.
    std::string StatusDoServico();
    // Logs the batch request before the call, writes a pending-work file per note and, when the
    // answer holds a receipt number, one for the receipt.
    virtual std::string EnviarNF(const std::string& aNumLote, std::string aLoteNotas);
    // Answer cStat 104: the recipient XML of the receipt's notes.
    std::string ConsultarRecibo(std::string aNumRecibo);
    // Answer cStat 101: the recipient cancellation XML in the absolute recipient folder.
    std::string CancelarNF(const std::string& aNotaID, const std::string& aNumProtocolo,
                           const std::string& aJustificativa);
    // An empty aNotaID is computed from the state code and the range (with the year under 4.0).
    // The request is logged before and again after the call.
    std::string InutilizarNF(std::string aNotaID, const std::string& aAno,
                             const std::string& aCNPJ, const std::string& aModelo,
                             const std::string& aSerie, const std::string& aNFIni,
                             const std::string& aNFFin, const std::string& aJustificativa);
    // Answer cStat 100: the recipient XML of the note, when it has a pending-work file.
    std::string ConsultarNF(const std::string& aNotaID);
    // aTpDocumento is "CNPJ", "CPF" or "IE"; an empty aUF is the component's state.
    std::string ConsultarCadastro(const std::string& aDocumento, std::string aTpDocumento,
                                  std::string aUF);
    // The notes of a batch (at most 50), each signed inside its own NFe, joined without separator.
    virtual std::string AssinarNota(std::string aXML);
    // Always raises EvlxNFeException "Este método está obsoleto.".
    std::string GerarNotasAleatorias(int Qtde, const std::string& CNPJ);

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
