/*
 * TvlxNFE30Intf sends every manual-3.0 request through a single template, Call, driven by one
 * constant Service row per operation. Each row names the header template, the server key used for
 * the address, the WSDL service name that ends the namespace, and the SOAP operation. Each public
 * method only supplies a lambda that builds its message. Call fills a Soap11Call from the row and
 * the lambda and hands it to CallSoap11. Failures are rewrapped as EvlxSoapException for every row
 * except kCadastro, whose exceptions pass through with their own type.
 */
#include "nfe/webservices/nfe30_intf.h"

#include "foundation/nfe/access_key.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/xpath.h"
#include "nfe/transport/soap11_call.h"

namespace trevolan {

// serverKey selects the address through EnderecoServidor, serviceName ends the namespace, and
// wrapFailures chooses whether an Exception is rewrapped.
struct TvlxNFE30Intf::Service {
    const char* header;
    const char* serverKey;
    const char* serviceName;
    const char* operation;
    bool wrapFailures;
};

namespace {

const TvlxNFE30Intf::Service kStatus{"cabec_status.xml", "NfeStatusServico", "NfeStatusServico",
                                     "nfeStatusServicoNF", true};
const TvlxNFE30Intf::Service kCancelamento{"cabec_cancelarnf.xml", "NfeCancelamento",
                                           "NfeCancelamento", "nfeCancelamentoNF", true};
const TvlxNFE30Intf::Service kConsulta{"cabec_consultanf.xml", "NfeConsulta", "NfeConsulta",
                                       "nfeConsultaNF", true};
const TvlxNFE30Intf::Service kRetRecepcao{"cabec_consultarecibo.xml", "NfeRetRecepcao",
                                          "NfeRetRecepcao", "nfeRetRecepcao", true};
const TvlxNFE30Intf::Service kRecepcao{"cabec_enviarnota.xml", "NfeRecepcao", "NfeRecepcao",
                                       "nfeRecepcaoLote", true};
const TvlxNFE30Intf::Service kInutilizacao{"cabec_inutilizarnf.xml", "NfeInutilizacao",
                                           "NfeInutilizacao", "nfeInutilizacaoNF", true};
// This is the only row whose server key differs from its service name and that leaves failures
// unwrapped.
const TvlxNFE30Intf::Service kCadastro{"cabec_consultacadastro.xml", "CadConsulta",
                                       "CadConsultaCadastro", "consultaCadastro", false};

}  // namespace

template <typename BuildMessage>
std::string TvlxNFE30Intf::Call(const Service& service, BuildMessage buildMessage) {
    Soap11Call call;
    call.Header = LerTemplate(service.header);
    // This check sits outside the try, so a missing routine raises EvlxException for every row,
    // unwrapped, before the address is looked up or the message is built.
    if (!FOnGetValidCertificate) throw EvlxException("OnGetValidCertificate not assigned");
    call.OnPrepare = FOnGetValidCertificate;
    call.Url = EnderecoServidor(service.serverKey);
    // Example: kStatus gives kNFeNamespace + "/wsdl/NfeStatusServico", and CallSoap11 appends
    // "/nfeStatusServicoNF" to that for the SOAPAction.
    call.Namespace = std::string(kNFeNamespace) + "/wsdl/" + service.serviceName;
    call.Operation = service.operation;
    try {
        // The message is built inside the try, so an error in building it is wrapped like a
        // transport failure.
        call.Message = buildMessage();
        return CallSoap11(call);
    } catch (const Exception& error) {
        // The bare throw keeps the original exception type. Wrapping keeps only the message, under
        // EvlxSoapException.
        if (!service.wrapFailures) throw;
        throw EvlxSoapException(error.Message());
    }
}

std::string TvlxNFE30Intf::CalculaChaveNFe(const std::string& aDtEmissao, const std::string& aUF,
                                           const std::string& aCNPJ, const std::string& aModelo,
                                           const std::string& aSerie, const std::string& aNRNota,
                                           const std::string& aCodSistema,
                                           const std::string& /*aTpEmis*/) {
    // aTpEmis is ignored; the key comes from the seven other values alone.
    return GeraChaveNFe30(aDtEmissao, aUF, aCNPJ, aModelo, aSerie, aNRNota, aCodSistema);
}

std::string TvlxNFE30Intf::StatusDoServico() {
    // Each lambda runs inside Call's try, after the header, the address and the namespace are set.
    return Call(kStatus, [this] { return GetPedido_Status(); });
}

std::string TvlxNFE30Intf::CancelarNF(const std::string& aCancelamentoAssinado) {
    return Call(kCancelamento, [&] { return GetPedido_CancelarNF(aCancelamentoAssinado); });
}

std::string TvlxNFE30Intf::ConsultarNF(const std::string& aNotaID) {
    return Call(kConsulta, [&] { return GetPedido_ConsultarNF(aNotaID); });
}

// The component has already built the voiding request, so it goes out as it is.
std::string TvlxNFE30Intf::InutilizarNF(const std::string& aInutilizacaoAssinada) {
    return Call(kInutilizacao, [&] { return aInutilizacaoAssinada; });
}

std::string TvlxNFE30Intf::EnviarNF(const std::string& /*aNumLote*/,
                                    const std::string& aLoteNotas) {
    // aNumLote is unused; the batch goes out exactly as the caller gave it.
    return Call(kRecepcao, [&] { return aLoteNotas; });
}

std::string TvlxNFE30Intf::ConsultarRecibo(const std::string& aNumRecibo) {
    return Call(kRetRecepcao, [&] { return GetPedido_ConsultaRecibo(aNumRecibo); });
}

std::string TvlxNFE30Intf::ConsultarCadastro(const std::string& aUF,
                                             const std::string& aXMLDocumento) {
    // Failures here reach the caller unwrapped, because kCadastro has wrapFailures set to false.
    return Call(kCadastro, [&] { return GetPedido_ConsultaCadastro(aUF, aXMLDocumento); });
}

}  // namespace trevolan
