/*
 * Each query refreshes the component's data, loads the certificate, checks its parameters, builds
 * the request from GetNFe(), validates it against the schema mapped to its command, sends it and
 * logs both sides. When the answer's cStat says the receipt batch was processed (104) or the note
 * is authorized (100), the name of the answer's log goes to the recipient XML generation for that
 * receipt or key.
 */
#include "nfe/component/nfe.h"

#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/tag_value.h"
#include "foundation/xml/xml_text.h"
#include "nfe/component/operation_checks_p.h"
#include "platform/format.h"
#include "platform/text.h"

// The operations that only ask: service status, receipt, note and taxpayer register. Their
// request is logged after the call, so a call that fails leaves no log behind.
namespace trevolan {

namespace {

// Logs a query's request and then its answer; returns the name of the answer's log.
std::string GravarLogsConsulta(TvlxNFe& component, const std::string& request,
                               const std::string& result, const char* requestKind,
                               const char* answerKind, const std::string& id) {
    // The request log gets no chosen name, while the answer's name is generated first so that it
    // can be returned and handed on to the recipient XML step.
    component.GravarLog(request, requestKind, id, "");
    std::string name;
    component.GerarNomeArquivoLog(answerKind, id, name);
    component.GravarLog(result, answerKind, id, name);
    return name;
}

}  // namespace

std::string TvlxNFe::StatusDoServico() {
    AtualizarNFeData();
    BuscarCertificado();
    ValidarEsquemaComando(GetNFe().GetPedido_Status(), "STATUS");
    const std::string result = GetNFe().StatusDoServico();
    GravarLogsConsulta(*this, GetNFe().GetPedido_Status(), result, "ped-sta", "sta", "");
    return result;
}

std::string TvlxNFe::ConsultarRecibo(std::string aNumRecibo) {
    AtualizarNFeData();
    BuscarCertificado();
    // The length is counted in code points, so a 15-character receipt with an accented letter
    // passes here and is then refused by the accent check below.
    if (CodePointCount(aNumRecibo) != 15)
        throw EvlxNFeCheckParams::CreateFmt("Número do Recibo deve ter exatamente 15 dígitos: %s",
                                            {aNumRecibo});
    RecusarAcentos(aNumRecibo, "Número do Recibo não pode conter acentos: %s");
    // The receipt number becomes part of the log file names, so a separator in it would place the
    // logs elsewhere.
    RecusarSeparadorDePasta(aNumRecibo);

    const std::string request = GetNFe().GetPedido_ConsultaRecibo(aNumRecibo);
    ValidarEsquemaComando(request, "CONSULTARECIBO");
    const std::string result = GetNFe().ConsultarRecibo(aNumRecibo);
    const std::string name =
        GravarLogsConsulta(*this, request, result, "ped-rec", "pro-rec", aNumRecibo);
    // 104 means the receipt's batch was processed; the pro-rec log just written lists the keys the
    // recipient XML is built from.
    if (ExtraiValorTag("cStat", result) == "104") GerarXmlDestinatarioRecibo(aNumRecibo, name);
    return result;
}

std::string TvlxNFe::ConsultarNF(const std::string& aNotaID) {
    AtualizarNFeData();
    BuscarCertificado();
    RecusarAcentos(aNotaID, "ID da Nota não pode conter acentos: %s");
    RecusarSeparadorDePasta(aNotaID);

    const std::string request = GetNFe().GetPedido_ConsultarNF(aNotaID);
    ValidarEsquemaComando(request, "CONSULTANF");
    const std::string result = GetNFe().ConsultarNF(aNotaID);
    const std::string name = GravarLogsConsulta(*this, request, result, "ped-sit", "sit", aNotaID);
    // 100 means the note is authorized; the sit log just written carries the protocol for that
    // key.
    if (ExtraiValorTag("cStat", result) == "100") GerarXmlDestinatarioChave(aNotaID, name);
    return result;
}

std::string TvlxNFe::ConsultarCadastro(const std::string& aDocumento, std::string aTpDocumento,
                                       std::string aUF) {
    // An empty UF falls back to the component's configured UF.
    if (aUF.empty()) aUF = GetUF();
    AtualizarNFeData();
    BuscarCertificado();

    // The type must match one of the three names exactly; "cnpj" in lower case is refused.
    if (aTpDocumento != "CNPJ" && aTpDocumento != "CPF" && aTpDocumento != "IE")
        throw EvlxCheckParams::CreateFmt(
            "Tipo de Documento: %s inválido. Informe: [CNPJ, CPF ou IE]", {aTpDocumento});
    // Formatting characters count too: a CPF given as "123.456.789-01" has 14 code points and is
    // refused by the 11 check.
    const std::size_t length = CodePointCount(aDocumento);
    if (aTpDocumento == "CNPJ" && length != 14)
        throw EvlxCheckParams::CreateFmt("O CNPJ %s deve conter exatamente 14 dígitos.",
                                         {aDocumento});
    if (aTpDocumento == "CPF" && length != 11)
        throw EvlxCheckParams::CreateFmt("O CPF %s deve conter exatamente 11 dígitos.",
                                         {aDocumento});
    if (aTpDocumento == "IE" && length < 3)
        throw EvlxCheckParams::CreateFmt(
            "A Inscrição Estadual %s deve conter pelo menos 3 dígitos.", {aDocumento});
    // The document number names the cad logs, so a separator is refused here, after the length
    // checks.
    RecusarSeparadorDePasta(aDocumento);

    // For CNPJ this gives "<CNPJ>digits</CNPJ>", with the document escaped as XML text.
    const std::string element =
        Format("<%s>%s</%s>", {aTpDocumento, EscapeXmlText(aDocumento), aTpDocumento});
    const std::string request = GetNFe().GetPedido_ConsultaCadastro(aUF, element);
    ValidarEsquemaComando(request, "CONSULTACADASTRO");
    const std::string result = GetNFe().ConsultarCadastro(aUF, element);
    GravarLogsConsulta(*this, request, result, "ped-cad", "cad", aDocumento);
    return result;
}

}  // namespace trevolan
