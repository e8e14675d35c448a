/*
 * Builds the recipient's XML for a note by joining the signed note from the sent-batch log with
 * its protocol, then saves it and clears pending-work files. The numbered overload reads the
 * pending file to set fLogEnvio. Then, for the key or for each key the receipt-query log lists
 * with status 100, it sets fChaveNFe and fSalvarComo and calls the key overload. That overload
 * calls MontarXmlDestinatario, which gets the note and the protocol and compares their digests; a
 * mismatch replaces fSalvarComo, so these fields are shared state rewritten on every pass.
 */
#include "foundation/nfe/nfe_xml_destinatario.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/nfe/nfe_xml_logs.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/xml/tag_value.h"
#include "foundation/files/text_files.h"
#include "platform/file_io.h"
#include "platform/format.h"
#include "platform/string_list.h"
#include "platform/text.h"

namespace trevolan {
namespace {

constexpr const char* kNaoEncontrada = "NFe Id: %s não encontrada no Log : %s ";
constexpr std::size_t kTamanhoRecibo = 15;
constexpr std::size_t kTamanhoChave = 44;
constexpr std::string_view kNamespaceNFe = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// Keys and receipt numbers name files in the recipient folder, and some come from the tax
// authority's answers: only digits, so that none can name a file elsewhere.
bool NumeroDeTamanho(std::string_view numero, std::size_t tamanho) {
    // Exact length and ASCII digits only; "" fails for either size.
    return numero.size() == tamanho &&
           std::all_of(numero.begin(), numero.end(), [](char c) { return c >= '0' && c <= '9'; });
}

[[noreturn]] void RecusarNumero(const std::string& numero) {
    throw EvlxNFeXmlDestinatario::CreateFmt(
        "O Número informado: %s não se refere nem a um Recibo e nem a uma Chave de NFe", {numero});
}

void ChecarChave(const std::string& chave) {
    if (!NumeroDeTamanho(chave, kTamanhoChave)) RecusarNumero(chave);
}

// The protocol goes inside the distribution document, which declares the namespace itself.
std::string RemoverNamespaceNFe(std::string protocolo) {
    const std::size_t position = protocolo.find(kNamespaceNFe);
    if (position != std::string::npos) protocolo.erase(position, kNamespaceNFe.size());
    return protocolo;
}

}  // namespace

std::string TvlxNFeXmlDestinatario::AjustarAtributosInfNFe(const std::string& aNFe) {
    // Id="NFe" + 44 digits + quote, and versao="x.xx".
    constexpr std::size_t kTamanhoId = 52;
    constexpr std::size_t kTamanhoVersao = 13;
    const std::size_t tag = aNFe.find("<infNFe");
    if (tag == std::string::npos) return aNFe;
    const std::size_t tagEnd = aNFe.find('>', tag);
    // The blank before Id keeps a name that merely ends in Id from matching; both searches may run
    // past the tag, which the checks below catch.
    const std::size_t blankId = aNFe.find(" Id=", tag);
    const std::size_t versao = aNFe.find("versao=", tag);
    if (tagEnd == std::string::npos || blankId == std::string::npos ||
        versao == std::string::npos) {
        return aNFe;
    }
    const std::size_t id = blankId + 1;
    // Only a tag that holds Id first, both attributes whole, is rewritten: cutting by these
    // counts in any other tag would repeat or break its attributes.
    if (id + kTamanhoId > versao || versao + kTamanhoVersao > tagEnd ||
        aNFe[id + kTamanhoId - 1] != '"' || aNFe[versao + kTamanhoVersao - 1] != '"') {
        return aNFe;
    }
    // Keeps everything before Id, then Id, one blank, versao and the rest: in <infNFe  Id="NFe…"
    // versao="4.00"> the blanks between the two attributes become one, and anything else between
    // them is dropped.
    return aNFe.substr(0, id) + aNFe.substr(id, kTamanhoId) + " " +
           aNFe.substr(versao, kTamanhoVersao) + aNFe.substr(versao + kTamanhoVersao);
}

std::string TvlxNFeXmlDestinatario::ObterNFeAssinada(const std::string& aChave) const {
    const std::string nfe =
        TvlxNFeXMLLogs::AchaNFeAssinadaLogEnvio(aChave, fLogEnvio, fDiretorioLog);
    if (nfe.empty()) throw EvlxNFeXmlDestinatario::CreateFmt(kNaoEncontrada, {aChave, fLogEnvio});
    return AjustarAtributosInfNFe(nfe);
}

std::string TvlxNFeXmlDestinatario::ObterProtocolo(const std::string& aChave) const {
    // A set receipt-query log takes precedence, and its protocol is returned whatever its cStat,
    // whereas the note-query path below keeps only status 100.
    if (!fLogConsRec.empty()) {
        std::string protocolo =
            TvlxNFeXMLLogs::AchaInfProtLogConsRec(aChave, fLogConsRec, fDiretorioLog);
        if (protocolo.empty()) {
            throw EvlxNFeXmlDestinatario::CreateFmt(kNaoEncontrada, {aChave, fLogConsRec});
        }
        return protocolo;
    }
    const std::string protocolo =
        TvlxNFeXMLLogs::AchaInfProtLogConsNF(aChave, fLogConsChave, fDiretorioLog);
    if (protocolo.empty()) {
        throw EvlxNFeXmlDestinatario::CreateFmt(kNaoEncontrada, {aChave, fLogConsChave});
    }
    // An empty protocol makes MontarXmlDestinatario return "", so nothing is saved and the pending
    // file stays.
    if (ExtraiValorTag("cStat", protocolo) != "100") return {};
    // The note query's infProt carries attributes of its own answer; the recipient gets the
    // protocol's values alone.
    const auto valor = [&protocolo](std::string_view tag) {
        return ExtraiValorTag(tag, protocolo);
    };
    return Format(
        "<infProt><tpAmb>%s</tpAmb><verAplic>%s</verAplic><chNFe>%s</chNFe><dhRecbto>%s</dhRecbto>"
        "<nProt>%s</nProt><digVal>%s</digVal><cStat>%s</cStat><xMotivo>%s</xMotivo></infProt>",
        {valor("tpAmb"), valor("verAplic"), valor("chNFe"), valor("dhRecbto"), valor("nProt"),
         valor("digVal"), valor("cStat"), valor("xMotivo")});
}

std::string TvlxNFeXmlDestinatario::MontarXmlDestinatario(const std::string& aChave) {
    const std::string nfe = ObterNFeAssinada(aChave);
    const std::string protocolo = RemoverNamespaceNFe(Trim(ObterProtocolo(aChave)));
    if (protocolo.empty()) return {};
    // When DigestConfere rejects the pair, the mismatch message becomes the result and fSalvarComo
    // is pointed at "Erro-<key>", so the caller saves the message there instead of the note.
    if (DigestConfere(nfe, protocolo)) return Format(fTemplate, {nfe, protocolo});
    fSalvarComo = PastaXmlDestinatario() + "Erro-" + aChave;
    return Format("O digVal encontrado no Xml de Envio %s difere do digVal de processamento %s ",
                  {ExtraiValorTag("DigestValue", nfe), ExtraiValorTag("digVal", protocolo)});
}

std::string TvlxNFeXmlDestinatario::GerarXmlDestinatario() {
    const std::string texto = Trim(MontarXmlDestinatario(fChaveNFe));
    if (texto.empty()) return texto;
    // The key is checked only once there is text to save, before it names any file; fSalvarComo
    // was set by the caller or by a mismatch above.
    ChecarChave(fChaveNFe);
    // With fSalvarComo empty nothing is written and no event fires, yet the pending file is still
    // deleted.
    if (!fSalvarComo.empty()) {
        SaveTextToFile(texto, ExpandAppFileName(fSalvarComo));
        if (fOnXmlDestinatario) fOnXmlDestinatario(fSalvarComo);
    }
    ApagarPendencia(fChaveNFe);
    return texto;
}

void TvlxNFeXmlDestinatario::GerarXmlDestinatario(const std::string& aNumDoc) {
    // Example: "123456789012345" is a receipt, 44 digits are a key, and 20 digits are refused.
    const bool recibo = NumeroDeTamanho(aNumDoc, kTamanhoRecibo);
    if (!recibo && !NumeroDeTamanho(aNumDoc, kTamanhoChave)) RecusarNumero(aNumDoc);
    ObterLogEnvio(aNumDoc);
    // ObterLogEnvio overwrites any LogEnvio set beforehand; without a pending file it is cleared
    // and nothing is built.
    if (fLogEnvio.empty()) return;
    if (!recibo) {
        fChaveNFe = aNumDoc;
        fSalvarComo = PastaXmlDestinatario() + aNumDoc + "-nfe.xml";
        GerarXmlDestinatario();
        return;
    }
    StringList chaves;
    // Keys come from fLogConsRec, so it must name the receipt-query log. Each pass overwrites
    // fChaveNFe and fSalvarComo, and an exception from any key stops the loop with the receipt's
    // pending file kept.
    TvlxNFeXMLLogs::ListaChavesLogRecibo(fLogConsRec, 100, chaves, fDiretorioLog);
    for (const std::string& chave : chaves.Lines()) {
        ChecarChave(chave);
        fChaveNFe = chave;
        fSalvarComo = PastaXmlDestinatario() + chave + "-nfe.xml";
        GerarXmlDestinatario();
    }
    if (chaves.Count() > 0) ApagarPendencia(aNumDoc);
}

void TvlxNFeXmlDestinatario::ObterLogEnvio(const std::string& aNumDoc) {
    const std::string pendencia = PastaXmlDestinatario() + aNumDoc;
    if (!FileExists(pendencia)) {
        fLogEnvio.clear();
        return;
    }
    StringList linhas;
    linhas.LoadFromFile(pendencia);
    std::string pastaLog = fDiretorioLog;
    IncludeBackslash(pastaLog);
    // The pending file's line env-lot=<name> gives the sent-batch log name, which is joined to the
    // log folder.
    fLogEnvio = pastaLog + linhas.Values("env-lot");
}

void TvlxNFeXmlDestinatario::ApagarPendencia(const std::string& aNumDoc) const {
    const std::string pendencia = PastaXmlDestinatario() + aNumDoc;
    // A pending file that cannot go only means the distribution is made again later.
    std::error_code error;
    // The error_code overload reports a failed delete without throwing.
    if (FileExists(pendencia)) std::filesystem::remove(pendencia, error);
}

std::string TvlxNFeXmlDestinatario::PastaXmlDestinatario() const {
    // Relative folders are the program folder's, whatever the current folder of the process.
    std::string pasta = fDiretorioXmlDestinatario.empty()
                            ? GetAppDir()
                            : ExpandAppFileName(fDiretorioXmlDestinatario);
    IncludeBackslash(pasta);
    return pasta;
}

}  // namespace trevolan
