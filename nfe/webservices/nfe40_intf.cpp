/*
 * Runs each manual-4.0 operation through one table-driven Call. Each operation has a constant
 * Service row naming its servers-file key, WSDL namespace suffix, SOAP operation, result element
 * and envelope template. Call sets up a SOAP client from that row, fills the envelope with the
 * state code and with the message a lambda builds (escaped when the row says so), and posts it.
 * The operations differ only in their row and in which base-class builder makes the message;
 * CalculaChaveNFe never reaches the network.
 */
#include "nfe/webservices/nfe40_intf.h"

#include "foundation/nfe/access_key.h"
#include "foundation/xml/entities.h"
#include "foundation/xml/xpath.h"
#include "nfe/transport/soap_client.h"
#include "platform/format.h"

namespace trevolan {

struct TvlxNFE40Intf::Service {
    // Key looked up by EnderecoServidor in the state's section of the servers file.
    const char* serverKey;
    // Appended to kNFeNamespace + "/wsdl/" to give both the target namespace and the start of the
    // SOAP action.
    const char* namespaceName;
    // Empty: the action is the namespace alone.
    const char* operation;
    // Handed to the client through SetResultTag.
    const char* resultTag;
    // Template file read through LerTemplate from the state's folder; it must hold two Format
    // slots, the state code first and the message second.
    const char* envelope;
    // When true, the message is escaped before it goes into the envelope, so it travels as text
    // and not as child elements.
    bool escaped;
};

namespace {

// The status row is the only one with escaped false, so GetPedido_Status output goes into the
// envelope as markup.
const TvlxNFE40Intf::Service kStatus{"NfeStatusServico2", "NfeStatusServico2",
                                     "nfeStatusServicoNF2", "nfeStatusServicoNF2Result",
                                     "pedido_status.soap", false};
const TvlxNFE40Intf::Service kCancelamento{"NfeCancelamento2", "NfeCancelamento2",
                                           "nfeCancelamentoNF2", "nfeCancelamentoNF2Result",
                                           "pedido_cancelarnf.soap", true};
const TvlxNFE40Intf::Service kConsulta{"NfeConsulta2", "NfeConsulta2", "nfeConsultaNF2",
                                       "nfeConsultaNF2Result", "pedido_consultanf.soap", true};
const TvlxNFE40Intf::Service kRetRecepcao{"NfeRetRecepcao2", "NfeRetRecepcao2", "nfeRetRecepcao2",
                                          "nfeRetRecepcao2Result", "pedido_consultarecibo.soap",
                                          true};
const TvlxNFE40Intf::Service kRecepcao{"NfeRecepcao2", "NfeRecepcao2", "nfeRecepcaoLote2",
                                       "nfeRecepcaoLote2Result", "pedido_enviarnfe.soap", true};
const TvlxNFE40Intf::Service kInutilizacao{"NfeInutilizacao2", "NfeInutilizacao2",
                                           "nfeInutilizacaoNF2", "nfeInutilizacaoNF2Result",
                                           "pedido_inutilizarnf.soap", true};
// Here the server key and namespace name differ, and the action is kNFeNamespace +
// "/wsdl/CadConsultaCadastro2" with no operation suffix; kStatus instead gives
// ".../wsdl/NfeStatusServico2/nfeStatusServicoNF2".
const TvlxNFE40Intf::Service kCadastro{"CadConsulta2", "CadConsultaCadastro2", "",
                                       "CadConsultaCadastroNF2Result",
                                       "pedido_consultacadastro.soap", true};

}  // namespace

template <typename BuildMessage>
std::string TvlxNFE40Intf::Call(const Service& service, BuildMessage buildMessage) {
    TvlxSOAPClient client;
    // A missing address throws EvlxNFeAddressException here, before any template is read or any
    // message is built.
    client.SetURL(EnderecoServidor(service.serverKey));
    const std::string serviceNamespace =
        std::string(kNFeNamespace) + "/wsdl/" + service.namespaceName;
    client.SetSoapAction(*service.operation == '\0' ? serviceNamespace
                                                    : serviceNamespace + "/" + service.operation);
    // An empty callback is not passed on to the client.
    if (FOnGetValidCertificate) client.SetOnGetCertificate(FOnGetValidCertificate);
    client.SetTargetNamespace(serviceNamespace);
    client.SetResultTag(service.resultTag);

    // The envelope is read before the message is built, so a missing envelope template is reported
    // ahead of a missing message template.
    const std::string envelope = LerTemplate(service.envelope);
    std::string message = buildMessage();
    // Escapes the local copy in place; the builder's result is not kept anywhere else.
    if (service.escaped) TvlxEscUn::escape(message);
    return client.Post(Format(envelope, {FNFEData->LocalCode, message}), true);
}

std::string TvlxNFE40Intf::CalculaChaveNFe(const std::string& aDtEmissao, const std::string& aUF,
                                           const std::string& aCNPJ, const std::string& aModelo,
                                           const std::string& aSerie, const std::string& aNRNota,
                                           const std::string& aCodSistema,
                                           const std::string& aTpEmis) {
    // This signature has aCodSistema before aTpEmis, but GeraChaveNFe40 takes tpEmis first, so the
    // last two arguments are passed in swapped order.
    return GeraChaveNFe40(aDtEmissao, aUF, aCNPJ, aModelo, aSerie, aNRNota, aTpEmis, aCodSistema);
}

std::string TvlxNFE40Intf::StatusDoServico() {
    return Call(kStatus, [this] { return GetPedido_Status(); });
}

std::string TvlxNFE40Intf::CancelarNF(const std::string& aCancelamentoAssinado) {
    return Call(kCancelamento, [&] { return GetPedido_CancelarNF(aCancelamentoAssinado); });
}

std::string TvlxNFE40Intf::ConsultarNF(const std::string& aNotaID) {
    return Call(kConsulta, [&] { return GetPedido_ConsultarNF(aNotaID); });
}

std::string TvlxNFE40Intf::InutilizarNF(const std::string& aInutilizacaoAssinada) {
    return Call(kInutilizacao, [&] { return GetPedido_InutilizarNF(aInutilizacaoAssinada); });
}

std::string TvlxNFE40Intf::EnviarNF(const std::string& /*aNumLote*/,
                                    const std::string& aLoteNotas) {
    // The batch number is not used, and the batch text itself is the message, with no template;
    // kRecepcao still has it escaped.
    return Call(kRecepcao, [&] { return aLoteNotas; });
}

std::string TvlxNFE40Intf::ConsultarRecibo(const std::string& aNumRecibo) {
    return Call(kRetRecepcao, [&] { return GetPedido_ConsultaRecibo(aNumRecibo); });
}

std::string TvlxNFE40Intf::ConsultarCadastro(const std::string& aUF,
                                             const std::string& aXMLDocumento) {
    // aUF only goes into the message; the server comes from FNFEData->UF, so the queried state can
    // differ from the state whose service is called.
    return Call(kCadastro, [&] { return GetPedido_ConsultaCadastro(aUF, aXMLDocumento); });
}

}  // namespace trevolan
