// The checks and the request of a batch before it is sent, the pending-work files that tie each
// sent note and receipt to the log of its batch, and the conversion of a text batch.
#include <algorithm>
#include <string>

#include "foundation/exceptions/exceptions.h"
#include "foundation/files/app_paths.h"
#include "foundation/files/text_files.h"
#include "foundation/nfe/nfe_xml_logs.h"
#include "foundation/nfe/nfe_xml_utils.h"
#include "foundation/text/accents.h"
#include "foundation/text/string_stream.h"
#include "foundation/xml/xml_text.h"
#include "nfe/component/nfe.h"
#include "platform/convert.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/write_path.h"

namespace trevolan {

namespace {

// Upper bound checked by ValidarQtdeNotas: a batch of 50 notes passes, while 51 raises
// EvlxNFeMaxSizeException.
constexpr int kMaximoNotasLote = 50;
constexpr const char* kTemplateLote = "pedido_enviarnota.xml";

// True only for a non-empty run of ASCII digits, so "" and "12 3" are both false;
// NumeroDeDocumento relies on this before it checks the length.
bool SoDigitos(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Refreshes the component data before the template is loaded, then runs PrepararLote only for its
// checks and discards the accent-free copy it returns; the schema check runs last, on the request
// that is returned.
std::string TvlxNFe::ValidarLoteParaEnvio(const std::string& aNumLote,
                                          const std::string& aLoteNotas) {
    AtualizarNFeData();
    // The request carries the notes as given; the checks look at them without accents.
    const std::string pedido = Format(LoadTemplate(kTemplateLote), {EscapeXmlText(aNumLote), aLoteNotas, ""});
    PrepararLote(aNumLote, aLoteNotas);
    ValidarEsquemaComando(pedido, "ENVIO");
    return pedido;
}

// Throws on the first failed check, in this order: certificate lookup, accents in the batch
// number, size, signature; the size and signature checks see the accent-free text, which is also
// what is returned.
std::string TvlxNFe::PrepararLote(const std::string& aNumLote, const std::string& aLoteNotas) {
    BuscarCertificado();
    if (RemoveAcentos(aNumLote) != aNumLote)
        throw EvlxNFeCheckParams::CreateFmt("Numero do Lote não pode conter acento: %s",
                                            {aNumLote});
    const std::string lote = RemoveAcentos(aLoteNotas);
    ValidarTamanhoArquivoEnvio(lote);
    ChecarAssinatura(lote);
    return lote;
}

void TvlxNFe::ValidarTamanhoArquivoEnvio(const std::string& aLoteNotas) {
    // Size is measured in thousands of code points, not bytes: 120500 code points give 120.5,
    // which is refused when the limit is 100.
    const double tamanho = static_cast<double>(CodePointCount(aLoteNotas)) / 1000.0;
    if (tamanho > GetMaxSizeLoteEnvio())
        throw EvlxNFeMaxSizeException::CreateFmt(
            "O Lote de NFes possui %s KB ultrapassando o limite de %s KB.",
            {FormatBrazilianGeneral(tamanho), IntToStr(GetMaxSizeLoteEnvio())});
}

// Bounds the note count on both sides: zero notes is an error of its own, as is any count above
// kMaximoNotasLote.
void TvlxNFe::ValidarQtdeNotas(const std::string& aLote) {
    const int notas = ContarNotas(aLote);
    if (notas > kMaximoNotasLote)
        throw EvlxNFeMaxSizeException("O Lote não pode possuir mais de 50 notas.");
    if (notas == 0) throw EvlxNFeException("Não foi possível encontrar notas fiscais no arquivo");
}

int TvlxNFe::ContarNotas(const std::string& aLote) { return TvlxNFeXmlUtils::GetNumNotas(aLote); }

std::string TvlxNFe::ExtrairNota(int aIndice, const std::string& aLote) {
    return TvlxNFeXmlUtils::GetNota(aIndice, aLote, false);
}

void TvlxNFe::ChecarAssinatura(const std::string& aLote) {
    // Only this exact opening tag counts, so a Signature element written with other quoting,
    // spacing or a namespace prefix is refused.
    if (aLote.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">") == std::string::npos)
        throw EvlxSignatureException("A nota não possui assinatura");
}

// Returns the recipient folder as an absolute path that ends in a separator, so callers append a
// file name directly.
std::string TvlxNFe::PrepararDiretorioXmlDestinatario() {
    std::string folder = ExpandAppFileName(GetDiretorioXmlDestinatario());
    IncludeBackslash(folder);
    // One level only; a folder that cannot be made shows when its files are written.
    WritePath::TryMakeFolder(folder, kOrdinaryFolderMode, MissingParents::Refuse);
    return folder;
}

bool TvlxNFe::NumeroDeDocumento(const std::string& aNumero) {
    // Accepts only all-digit strings of 15 or 44 characters, the two lengths that the error in
    // ConferirNumeroDocumento names as a receipt or a note key.
    return SoDigitos(aNumero) && (aNumero.size() == 15 || aNumero.size() == 44);
}

void TvlxNFe::ConferirNumeroDocumento(const std::string& aNumero) {
    if (!NumeroDeDocumento(aNumero))
        throw EvlxNFeXmlDestinatario::CreateFmt(
            "O Número informado: %s não se refere nem a um Recibo e nem a uma Chave de NFe",
            {aNumero});
}

std::string TvlxNFe::PastaLogAbsoluta() const {
    std::string folder = ExpandAppFileName(GetDiretorioLog());
    IncludeBackslash(folder);
    return folder;
}

// The number becomes the file name in the recipient folder, so it is checked first; the file holds
// "env-lot=" followed by the batch log name, which ties that receipt or key to its batch log.
void TvlxNFe::GravarIndiceEnvio(const std::string& aNumero, const std::string& aNomeLog) {
    ConferirNumeroDocumento(aNumero);
    SaveTextToFile("env-lot=" + aNomeLog, PrepararDiretorioXmlDestinatario() + aNumero);
}

void TvlxNFe::GravarIndicesLote(const std::string& aNomeLog) {
    const std::string logFolder = PastaLogAbsoluta();
    TvlxStringStream ids;
    TvlxNFeXMLLogs::ListaChavesLogEnv(logFolder + aNomeLog, ids, logFolder);
    // Ids are handled in list order, and a failing id throws while the files already written for
    // earlier ids stay in place.
    for (int indice = 0; indice < ids.Count(); ++indice) {
        // "NFe" and the 44 digits of the key.
        const std::string id = ids.GetLine(indice);
        // An id of three characters or fewer gives an empty number, which ConferirNumeroDocumento
        // refuses.
        GravarIndiceEnvio(id.size() > 3 ? id.substr(3, 44) : "", aNomeLog);
    }
}

std::string TvlxNFe::GetVersaoTemplateLote() {
    const std::string texto = LoadTemplate(kTemplateLote);
    const std::string marca = "versao=\"";
    // Takes the first versao attribute in the template text, so versao="x" gives x; an unclosed
    // quote gives an empty string instead of an error.
    const std::size_t inicio = texto.find(marca);
    if (inicio == std::string::npos)
        throw EvlxNFeException(
            "Não foi encontrado o atributo \"versao\" no template: pedido_enviarnota.xml");
    const std::size_t valor = inicio + marca.size();
    const std::size_t fim = texto.find('"', valor);
    return fim == std::string::npos ? "" : texto.substr(valor, fim - valor);
}

std::string TvlxNFe::ConverterLoteParaXml(const std::string& ArquivoLoteTxt,
                                          TLayoutConvKind aLayoutConv,
                                          TVersaoEsquema aVersaoEsquema) {
    AtualizarNFeData();
    // The template folder is set on every call, so the converter follows the configuration that
    // AtualizarNFeData has just loaded.
    GetConversor().SetDiretorioTemplates(GetDiretorioTemplates());
    return GetConversor().ConvertToXml(ArquivoLoteTxt, GetVersaoTemplateLote(), aLayoutConv,
                                       aVersaoEsquema);
}

}  // namespace trevolan
