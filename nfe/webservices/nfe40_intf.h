#pragma once

#include "nfe/webservices/nfe_interface.h"

namespace trevolan {

// The web-service client of integration manual 4.0: each operation fills the state's SOAP 1.2
// envelope template ("pedido_status.soap", ...) with the state's IBGE code and the message,
// posts it with one retry and returns the first element inside the service's result element.
// Every message but the status request is entity-escaped, so the body is plain ASCII.
class TvlxNFE40Intf : public TvlxNFEInterface {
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

    // One row of the service table: server key, namespace, action, result and envelope.
    struct Service;

private:
    // buildMessage runs after the server lookup, so a missing address is reported first.
    template <typename BuildMessage>
    std::string Call(const Service& service, BuildMessage buildMessage);
};

}  // namespace trevolan
