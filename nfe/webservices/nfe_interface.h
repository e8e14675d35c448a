#pragma once

#include <string>

#include "nfe/transport/https_request.h"
#include "nfe/webservices/nfe_data.h"

namespace trevolan {

// The web-service client of the NF-e component, one subclass per integration manual.
//
// The request builders fill the templates of the state's folder under DiretorioTemplates
// ("Templates/vm40/SP/pedido_status.xml") with Format. Plain values (environment, state, key,
// receipt) are XML-escaped before they go in, so they can never change the document's
// structure; the XML fragments the component hands over (signed documents, the taxpayer's
// identifying element) go in as they are.
class TvlxNFEInterface {
public:
    // The settings object stays the caller's.
    explicit TvlxNFEInterface(TNFeData* aNFEData);
    virtual ~TvlxNFEInterface();
    TvlxNFEInterface(const TvlxNFEInterface&) = delete;
    TvlxNFEInterface& operator=(const TvlxNFEInterface&) = delete;

    virtual std::string GetPedido_Status();
    // The signed cancellation without its plain XML declaration and CR LF pairs.
    virtual std::string GetPedido_CancelarNF(const std::string& aCancelamentoAssinado);
    virtual std::string GetPedido_ConsultarNF(const std::string& aNotaID);
    virtual std::string GetPedido_ConsultaRecibo(const std::string& aNumRecibo);
    // The signed number voiding without its plain XML declaration and CR LF pairs.
    virtual std::string GetPedido_InutilizarNF(const std::string& aInutilizacaoAssinado);
    virtual std::string GetPedido_ConsultaCadastro(const std::string& aUF,
                                                   const std::string& aXmlDocumento);

    // The 44-digit access key of the manual; aDtEmissao is "YYYY-MM-DD", aUF the IBGE code.
    virtual std::string CalculaChaveNFe(const std::string& aDtEmissao, const std::string& aUF,
                                        const std::string& aCNPJ, const std::string& aModelo,
                                        const std::string& aSerie, const std::string& aNRNota,
                                        const std::string& aCodSistema,
                                        const std::string& aTpEmis) = 0;
    virtual std::string StatusDoServico() = 0;
    virtual std::string CancelarNF(const std::string& aCancelamentoAssinado) = 0;
    virtual std::string ConsultarNF(const std::string& aNotaID) = 0;
    virtual std::string InutilizarNF(const std::string& aInutilizacaoAssinada) = 0;
    virtual std::string EnviarNF(const std::string& aNumLote, const std::string& aLoteNotas) = 0;
    virtual std::string ConsultarRecibo(const std::string& aNumRecibo) = 0;
    virtual std::string ConsultarCadastro(const std::string& aUF,
                                          const std::string& aXMLDocumento) = 0;

    const TOnGetValidCertificate& GetOnGetValidCertificate() const { return FOnGetValidCertificate; }
    void SetOnGetValidCertificate(TOnGetValidCertificate value) {
        FOnGetValidCertificate = std::move(value);
    }

protected:
    // The text of the state's template without accents; EvlxTemplateNotFoundException
    // "Arquivo de template não encontrado: <path>" when it is missing.
    std::string LerTemplate(const std::string& aArquivo) const;
    // The address of the service in the state's section of the servers file;
    // EvlxNFeAddressException when it is empty or missing.
    std::string EnderecoServidor(const std::string& aServico) const;

    TNFeData* FNFEData;
    TOnGetValidCertificate FOnGetValidCertificate;
};

}  // namespace trevolan
