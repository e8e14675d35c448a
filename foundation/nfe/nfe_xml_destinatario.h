#pragma once

#include <functional>
#include <string>

namespace trevolan {

// Told the name of each file a recipient build writes.
using TOnXmlDestinatarioEvent = std::function<void(const std::string& aFileName)>;

// Builds the XML the issuer hands to the recipient of a note: the signed note from the sent-batch
// log joined with its authorisation protocol from the receipt-query or note-query log, in the
// distribution document the template gives ("%s" for the note, then "%s" for the protocol).
//
// The result is saved as "<key>-nfe.xml" in the recipient folder and reported through
// OnXmlDestinatario. When the protocol's digVal does not match the note's DigestValue, the
// mismatch message is saved as "Erro-<key>" (no extension) instead and reported the same way:
// a handler must look at the name to tell the two apart.
//
// Pending work is kept as files in the recipient folder named by the receipt number or the key,
// holding the line "env-lot=<sent-batch log file>"; a key's file goes once its XML is made.
//
// Folders may be relative (taken from the program folder) and use "\" or "/".
class TvlxNFeXmlDestinatario {
public:
    TvlxNFeXmlDestinatario() = default;

    // The template text, not a file name.
    const std::string& GetTemplate() const { return fTemplate; }
    void SetTemplate(std::string value) { fTemplate = std::move(value); }
    // Logs, each a file name or the log's text (TvlxNFeXMLLogs::LoadLog).
    const std::string& GetLogEnvio() const { return fLogEnvio; }
    void SetLogEnvio(std::string value) { fLogEnvio = std::move(value); }
    const std::string& GetLogConsRec() const { return fLogConsRec; }
    void SetLogConsRec(std::string value) { fLogConsRec = std::move(value); }
    const std::string& GetLogConsChave() const { return fLogConsChave; }
    void SetLogConsChave(std::string value) { fLogConsChave = std::move(value); }
    // The file to write; nothing is written while it is empty.
    const std::string& GetSalvarComo() const { return fSalvarComo; }
    void SetSalvarComo(std::string value) { fSalvarComo = std::move(value); }
    const std::string& GetChaveNFe() const { return fChaveNFe; }
    void SetChaveNFe(std::string value) { fChaveNFe = std::move(value); }
    const std::string& GetDiretorioXmlDestinatario() const { return fDiretorioXmlDestinatario; }
    void SetDiretorioXmlDestinatario(std::string value) {
        fDiretorioXmlDestinatario = std::move(value);
    }
    const std::string& GetDiretorioLog() const { return fDiretorioLog; }
    void SetDiretorioLog(std::string value) { fDiretorioLog = std::move(value); }
    const TOnXmlDestinatarioEvent& GetOnXmlDestinatario() const { return fOnXmlDestinatario; }
    void SetOnXmlDestinatario(TOnXmlDestinatarioEvent value) {
        fOnXmlDestinatario = std::move(value);
    }

    // Builds the XML of ChaveNFe from the logs set, saves it to SalvarComo (lines ended by CR LF,
    // UTF-8 without byte-order mark), fires the event and deletes the key's pending-work file.
    // Returns the text produced: "" when the note query's protocol is not an authorisation (then
    // nothing is written and the pending file stays). Raises EvlxNFeXmlDestinatario
    // "NFe Id: %s não encontrada no Log : %s " when the note or its protocol is not in its log.
    std::string GerarXmlDestinatario();

    // By a 15-digit receipt number (every key the receipt-query log LogConsRec lists with status
    // 100) or a 44-digit key, with LogEnvio read from the number's pending-work file; without
    // that file nothing is done. Anything else raises EvlxNFeXmlDestinatario "O Número
    // informado: %s não se refere nem a um Recibo e nem a uma Chave de NFe", as does a listed
    // key that is not 44 digits: numbers become file names. The receipt's pending file goes
    // once at least one key was listed and all were made.
    void GerarXmlDestinatario(const std::string& aNumDoc);

    // Rewrites the start of a note so that its infNFe tag holds Id, one blank and versao, as the
    // recipient's tools expect. Only a tag with Id before versao is touched; any other note comes
    // back unchanged.
    static std::string AjustarAtributosInfNFe(const std::string& aNFe);

private:
    std::string ObterNFeAssinada(const std::string& aChave) const;
    std::string ObterProtocolo(const std::string& aChave) const;
    std::string MontarXmlDestinatario(const std::string& aChave);
    void ObterLogEnvio(const std::string& aNumDoc);
    void ApagarPendencia(const std::string& aNumDoc) const;
    std::string PastaXmlDestinatario() const;

    std::string fLogConsRec;
    std::string fLogEnvio;
    std::string fSalvarComo;
    std::string fLogConsChave;
    std::string fDiretorioXmlDestinatario;
    std::string fDiretorioLog;
    std::string fChaveNFe;
    std::string fTemplate;
    TOnXmlDestinatarioEvent fOnXmlDestinatario;
};

}  // namespace trevolan
