#pragma once

#include "nfe/webservices/nfe_interface.h"

namespace trevolan {

// The web-service client of integration manual 3.0 (also used for 2.0.2a): each operation
// sends the state's header template ("cabec_status.xml", ..., sent unchanged) and the message
// as the two string parameters of the service's SOAP 1.1 operation.
//
// Failures of the header, the certificate callback and the server lookup keep their class;
// everything after them (message template, transfer, fault) becomes EvlxSoapException, except
// in ConsultarCadastro, which lets every failure through unchanged.
class TvlxNFE30Intf : public TvlxNFEInterface {
public:
    using TvlxNFEInterface::TvlxNFEInterface;

    std::string CalculaChaveNFe(const std::string& aDtEmissao, const std::string& aUF,
                                const std::string& aCNPJ, const std::string& aModelo,
                                const std::string& aSerie, const std::string& aNRNota,
                                const std::string& aCodSistema,
                                const std::string& aTpEmis) override;
    std::string StatusDoServico() override;
    std::string CancelarNF(const std::string& aCancelamentoAssinado) override;
    std::string ConsultarNF(const std::string& aNotaID) override;
    std::string InutilizarNF(const std::string& aInutilizacaoAssinada) override;
    std::string EnviarNF(const std::string& aNumLote, const std::string& aLoteNotas) override;
    std::string ConsultarRecibo(const std::string& aNumRecibo) override;
    std::string ConsultarCadastro(const std::string& aUF, const std::string& aXMLDocumento) override;

    // One row of the service table: header, server key, service and operation.
    struct Service;

private:
    template <typename BuildMessage>
    std::string Call(const Service& service, BuildMessage buildMessage);
};

}  // namespace trevolan
