/*
 * Validates a recipient cancellation and fills its template from the request and answer logs held
 * as text. The setters refuse a log that lacks its marker element name before storing it.
 * GerarXmlCancelamentoDestinatario runs its checks in order: the key against the request Id,
 * matching chNFe in both logs, then cStat 101. It then strips both logs, stores the stripped text
 * back through the setters and only then formats the template, so IdNFe, both logs and the
 * template must be set before it is called.
 */
#include "foundation/nfe/nfe_xml_cancelamento_destinatario.h"

#include <string_view>

#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/tag_value.h"
#include "foundation/xml/xpath.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trevolan {
namespace {

constexpr const char* kLogPedidoInvalido =
    "O conteúdo do Log de pedido de Cancelamento é inválido.";

[[noreturn]] void Recusar(const char* mensagem) {
    throw EvlxNFeNotaCanceladaDestinatario(mensagem);
}

// The logs are embedded in the template, so their own declarations and line breaks go.
std::string LimparDeclaracaoXml(std::string texto) {
    // Each declaration form is erased at its first occurrence only; a lone LF stays, since only CR
    // LF pairs are removed.
    for (const std::string_view declaracao :
         {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"}) {
        const std::size_t position = texto.find(declaracao);
        if (position != std::string::npos) texto.erase(position, declaracao.size());
    }
    return ReplaceAll(texto, "\r\n", "");
}

}  // namespace

void TvlxNFeXmlCancelamentoDestinatario::SetLogPedCanc(std::string value) {
    if (value.find("infCanc") == std::string::npos) Recusar(kLogPedidoInvalido);
    fLogPedCanc = std::move(value);
}

void TvlxNFeXmlCancelamentoDestinatario::SetLogRetCanc(std::string value) {
    if (value.find("retCancNFe") == std::string::npos) {
        Recusar("O conteúdo do Log de Retorno de Cancelamento é inválido.");
    }
    fLogRetCanc = std::move(value);
}

void TvlxNFeXmlCancelamentoDestinatario::ConferirIdPedido() const {
    // An empty key passes this test and is then compared as "ID" alone.
    if (!fIdNFe.empty() && fIdNFe.front() == 'N') {
        Recusar("A Chave deve ser composta apenas por Números");
    }
    // A request log that was never set, or is not XML, is as invalid as one without infCanc.
    TvlxXPath xpath;
    xpath.SetMarkup(Markup::ContentOnly);
    if (fLogPedCanc.empty() || !xpath.LoadXml(fLogPedCanc)) Recusar(kLogPedidoInvalido);
    xpath.AddNameSpace(kNFeNamespaceBinding);
    // A key "3519..." is expected as the Id "ID3519..."; a key that already holds "ID" anywhere is
    // used unchanged.
    const std::string esperado = fIdNFe.find("ID") != std::string::npos ? fIdNFe : "ID" + fIdNFe;
    if (!xpath.SelectSingleNode(".//kvt:infCanc") || !xpath.GetSelectedNode().HasAttribute("Id") ||
        xpath.GetSelectedNode().GetAttribute("Id") != esperado) {
        Recusar("ID informado não confere com a chave do log de pedido de cancelamento.");
    }
}

std::string TvlxNFeXmlCancelamentoDestinatario::GerarXmlCancelamentoDestinatario() {
    ConferirIdPedido();
    if (ExtraiValorTag("chNFe", fLogPedCanc) != ExtraiValorTag("chNFe", fLogRetCanc)) {
        Recusar(
            "A chave do log de pedido de cancelamento não confere com a chave do log de retorno "
            "de cancelamento.");
    }
    // The answer is accepted only when its cStat text is exactly "101".
    if (ExtraiValorTag("cStat", fLogRetCanc) != "101") {
        Recusar("Não se trata de cancelamento de NF-e homologado.");
    }
    // The setters recheck the markers on the stripped text, which stays in the fields after this
    // call.
    SetLogPedCanc(LimparDeclaracaoXml(fLogPedCanc));
    SetLogRetCanc(LimparDeclaracaoXml(fLogRetCanc));
    if (fTemplate.empty()) Recusar("O arquivo de template não foi configurado.");
    return Format(fTemplate, {fLogPedCanc, fLogRetCanc});
}

}  // namespace trevolan
