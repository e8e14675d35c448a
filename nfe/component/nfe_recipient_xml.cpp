// The recipient distribution XML of notes and cancellations, built from the exchange logs, and
// the check of a recipient XML.
#include <string>

#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/nfe/nfe_xml_cancelamento_destinatario.h"
#include "foundation/nfe/nfe_xml_logs.h"
#include "foundation/nfe/nfe_xml_utils.h"
#include "foundation/xml/schema_validator.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/xml/tag_value.h"
#include "foundation/files/text_files.h"
#include "nfe/component/nfe.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// Template file names handed to LoadTemplate for the send and cancellation recipient documents.
constexpr const char* kTemplateXmlDestinatario = "envioxml_dest.xml";
constexpr const char* kTemplateCancelamentoDestinatario = "cancxml_dest.xml";

}  // namespace

// The event fires only when a handler is assigned; otherwise the file name goes nowhere.
void TvlxNFe::DoXmlDestinatario(const std::string& aFileName) {
    if (fOnXmlDestinatario) fOnXmlDestinatario(aFileName);
}

void TvlxNFe::DoXmlCanDestinatario(const std::string& aFileName) {
    if (fOnXmlCanDestinatario) fOnXmlCanDestinatario(aFileName);
}

void TvlxNFe::GerarXmlDestinatarioChave(const std::string& aNotaID,
                                        const std::string& aNomeLogSit) {
    AtualizarNFeData();
    // Pending work is filed by key or receipt number only: any other text names no such file,
    // and the query's answer stays with the caller.
    if (!NumeroDeDocumento(aNotaID)) return;
    std::string pasta = ExpandAppFileName(GetDiretorioXmlDestinatario());
    // The path needs its trailing separator because file names are appended to it by plain
    // concatenation.
    IncludeBackslash(pasta);
    // Only a key with a pending-work file of the same name in the recipient folder gets a
    // document; without one the call does nothing.
    if (!FileExists(pasta + aNotaID)) return;
    const std::string pastaLog = PastaLogAbsoluta();
    TvlxNFeXmlDestinatario construtor;
    // The builder reports each file it saves through this component's event.
    construtor.SetOnXmlDestinatario([this](const std::string& nome) { DoXmlDestinatario(nome); });
    construtor.SetTemplate(LoadTemplate(kTemplateXmlDestinatario));
    construtor.SetChaveNFe(aNotaID);
    construtor.SetDiretorioXmlDestinatario(pasta);
    construtor.SetDiretorioLog(pastaLog);
    construtor.SetLogConsChave(pastaLog + aNomeLogSit);
    // The document is saved in the recipient folder as the key followed by "-nfe.xml".
    construtor.SetSalvarComo(pasta + aNotaID + "-nfe.xml");
    construtor.GerarXmlDestinatario(aNotaID);
}

void TvlxNFe::GerarXmlDestinatarioRecibo(const std::string& aNumRecibo,
                                         const std::string& aNomeLogProRec) {
    AtualizarNFeData();
    CheckConfig();
    // The receipt path needs its processing log, because that log lists the keys the builder
    // reads.
    if (aNomeLogProRec.empty()) throw EvlxCheckParams("Log de consulta de Recibo não informado");
    std::string pasta = ExpandAppFileName(GetDiretorioXmlDestinatario());
    IncludeBackslash(pasta);
    const std::string pastaLog = PastaLogAbsoluta();
    TvlxNFeXmlDestinatario construtor;
    construtor.SetOnXmlDestinatario([this](const std::string& nome) { DoXmlDestinatario(nome); });
    construtor.SetTemplate(LoadTemplate(kTemplateXmlDestinatario));
    construtor.SetDiretorioXmlDestinatario(pasta);
    construtor.SetDiretorioLog(pastaLog);
    construtor.SetLogConsRec(pastaLog + aNomeLogProRec);
    // The builder refuses a receipt that is not 15 digits and listed keys that are not 44.
    construtor.GerarXmlDestinatario(aNumRecibo);
}

// Here the caller supplies the logs and the target name; the result is returned, and no event
// handler is attached to this builder.
std::string TvlxNFe::GerarXMLEnvioDestinatario(const std::string& aIdNFe,
                                               const std::string& aLogEnvLote,
                                               const std::string& aLogConsReciboOuChave,
                                               const std::string& aSalvarComo) {
    AtualizarNFeData();
    if (aLogConsReciboOuChave.empty())
        throw EvlxCheckParams("Log de consulta de Recibo não informado");
    const std::string pastaLog = PastaLogAbsoluta();
    TvlxNFeXmlDestinatario construtor;
    construtor.SetTemplate(LoadTemplate(kTemplateXmlDestinatario));
    construtor.SetChaveNFe(aIdNFe);
    construtor.SetDiretorioXmlDestinatario(ExpandAppFileName(GetDiretorioXmlDestinatario()));
    construtor.SetDiretorioLog(pastaLog);
    construtor.SetLogEnvio(TvlxNFeXMLLogs::LoadLog(aLogEnvLote, pastaLog));
    // The answer's root name decides how the query log is used: RETCONSRECINFE for a receipt
    // query, RETCONSSITNFE for a key query, and with neither the builder gets no query log.
    const std::string consulta =
        UpperCase(TvlxNFeXMLLogs::LoadLog(aLogConsReciboOuChave, pastaLog));
    if (consulta.find("RETCONSRECINFE") != std::string::npos)
        construtor.SetLogConsRec(aLogConsReciboOuChave);
    else if (consulta.find("RETCONSSITNFE") != std::string::npos)
        construtor.SetLogConsChave(aLogConsReciboOuChave);
    construtor.SetSalvarComo(aSalvarComo);
    return construtor.GerarXmlDestinatario();
}

std::string TvlxNFe::GerarXMLCancelamentoDestinatario(const std::string& aIDNFe,
                                                      const std::string& aContentLogPedCanc,
                                                      const std::string& aContentLogRetCanc,
                                                      const std::string& aSalvarComo) {
    AtualizarNFeData();
    const std::string pastaLog = PastaLogAbsoluta();
    TvlxNFeXmlCancelamentoDestinatario construtor;
    // Both the request and the answer of the cancellation pass through LoadLog with the log
    // folder.
    construtor.SetLogPedCanc(TvlxNFeXMLLogs::LoadLog(aContentLogPedCanc, pastaLog));
    construtor.SetLogRetCanc(TvlxNFeXMLLogs::LoadLog(aContentLogRetCanc, pastaLog));
    construtor.SetTemplate(LoadTemplate(kTemplateCancelamentoDestinatario));
    construtor.SetIdNFe(aIDNFe);
    const std::string resultado = construtor.GerarXmlCancelamentoDestinatario();
    // An empty target returns the document without writing a file or firing the event.
    if (!aSalvarComo.empty()) {
        PrepararDiretorioXmlDestinatario();
        // A relative target lies under the program folder, as the recipient folder does.
        const std::string arquivo = ExpandAppFileName(aSalvarComo);
        SaveTextToFile(resultado, arquivo);
        // The event receives the expanded path, the same one the file was written to.
        DoXmlCanDestinatario(arquivo);
    }
    return resultado;
}

// The signature, the schema and the digest match are checked independently, each failure adding
// one line; the result is true only when no line was added.
bool TvlxNFe::ValidarArquivoXmlDestinatario(const std::string& aXml, StringList* aErrorList) {
    AtualizarNFeData();
    StringList problemas;
    // The caller gets the lines found so far also when something unexpected stops the check.
    struct Entrega {
        StringList& problemas;
        StringList* destino;
        ~Entrega() {
            // Runs on every exit, the normal return included; with a null list nothing is copied.
            if (destino != nullptr) destino->SetText(problemas.Text());
        }
    } entrega{problemas, aErrorList};

    try {
        // The prefix na is bound to the XML signature namespace for the verifier's queries.
        VerificaAssinaturaXml(aXml, "xmlns:na='http://www.w3.org/2000/09/xmldsig#'");
    } catch (const Exception& failure) {
        problemas.Add(failure.Message());
    }
    try {
        // Checked whatever ValidarEsquemaAntesEnvio says: this is the check the caller asked for.
        ValidateXmlWithSchema(aXml, GetNameSpace(), GetArquivoEsquema("XMLDESTINATARIO"));
    } catch (const Exception& failure) {
        problemas.Add(failure.Message());
    }
    try {
        // Only the first note of the file is compared with the protocol.
        const std::string nota = TvlxNFeXmlUtils::getNotaXPath(0, aXml, true);
        // The digest of the signed note must equal the digVal inside infProt.
        if (!DigestConfere(nota, ExtraiValorTag("infProt", aXml)))
            problemas.Add(
                "O DigestValue da nota assinada, difere do digVal do protocolo processado");
    } catch (const Exception& failure) {
        // Text that does not parse is a problem of the file like the others.
        problemas.Add(failure.Message());
    }
    return problemas.Count() == 0;
}

}  // namespace trevolan
