#pragma once

#include <string>

namespace trevolan {

// Builds the text of a cancellation for the recipient of a note from the log of the cancellation
// request and the log of its answer, both given as text. Nothing is saved. Every failure is
// EvlxNFeNotaCanceladaDestinatario.
class TvlxNFeXmlCancelamentoDestinatario {
public:
    TvlxNFeXmlCancelamentoDestinatario() = default;

    // The access key, digits only; "ID" and the key is also accepted.
    const std::string& GetIdNFe() const { return fIdNFe; }
    void SetIdNFe(std::string value) { fIdNFe = std::move(value); }
    // Must hold "infCanc", else "O conteúdo do Log de pedido de Cancelamento é inválido." and
    // the value stays as it was.
    const std::string& GetLogPedCanc() const { return fLogPedCanc; }
    void SetLogPedCanc(std::string value);
    // Must hold "retCancNFe", else "O conteúdo do Log de Retorno de Cancelamento é inválido.".
    const std::string& GetLogRetCanc() const { return fLogRetCanc; }
    void SetLogRetCanc(std::string value);
    // The template text: "%s" for the request log, then "%s" for the answer log.
    const std::string& GetTemplate() const { return fTemplate; }
    void SetTemplate(std::string value) { fTemplate = std::move(value); }

    // Checks that the request is for IdNFe, that both logs name the same key and that the answer
    // is a granted cancellation (cStat 101), then fills the template with both logs stripped of
    // their XML declarations and CR LF pairs. The logs keep the stripped text afterwards.
    std::string GerarXmlCancelamentoDestinatario();

private:
    void ConferirIdPedido() const;

    std::string fIdNFe;
    std::string fLogPedCanc;
    std::string fLogRetCanc;
    std::string fTemplate;
};

}  // namespace trevolan
