// The checks a note or request passes before it leaves: contingency rules, schema validation by
// command, and the validation of a batch note by note and item by item.
#include <optional>
#include <string>
#include <vector>

#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/libxml_handles.h"
#include "foundation/xml/schema_validator.h"
#include "foundation/xml/tag_value.h"
#include "foundation/xml/xpath.h"
#include "nfe/component/nfe.h"
#include "platform/file_io.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// Section of Mapping.txt that maps each command to its schema file.
constexpr const char* kSecaoMapeamento = "ValidarXML";
// Selects every det element whatever its namespace prefix.
constexpr const char* kItensDaNota = "//*[local-name()=\"det\"]";

bool Contem(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Joins with CRLF between items and none at the end: {"a","b"} gives "a\r\nb", and an empty list
// gives "".
std::string JuntarErros(const std::vector<std::string>& errors) {
    std::string text;
    for (const std::string& error : errors) {
        if (!text.empty()) text += "\r\n";
        text += error;
    }
    return text;
}

}  // namespace

void TvlxNFe::ValidarContingencia(const std::string& aXml) {
    // The contingency rules are applied only under manual version 4.0; other versions pass
    // unchecked.
    if (GetVersaoManual() != TVersaoManual::vm40) return;
    const std::string tpEmis = ExtraiValorTag("tpEmis", aXml);
    // A plain substring test over the whole document, so either name appearing anywhere counts as
    // informed.
    const bool informada = Contem(aXml, "xJust") || Contem(aXml, "dhCon");
    if (SameText(tpEmis, "1")) {
        if (informada)
            throw EvlxNFeException(
                "556 - Rejeição: Justificativa de entrada em contingência não deve ser informada "
                "para tipo de emissão normal");
        return;
    }
    // Types 2 to 5 are contingency: tpEmis "3" with a 10-character xJust fails the 15-character
    // minimum.
    for (const char* contingencia : {"2", "3", "4", "5"}) {
        if (!SameText(tpEmis, contingencia)) continue;
        if (!informada)
            throw EvlxNFeException(
                "557 - Rejeição: A Justificativa de entrada em contingência deve ser informada");
        // Counted in code points, so an accented letter counts as one.
        if (CodePointCount(ExtraiValorTag("xJust", aXml)) < 15)
            throw EvlxNFeException(
                "A justificativa para entrada em contingência deve ter no mínimo 15 dígitos.");
        return;
    }
    // Any type outside 1 to 5 ends here.
    throw EvlxNFeException::CreateFmt("Tipo de Emissão %s não é válido. Utilize (1,2,3,4 ou 5)",
                                      {tpEmis});
}

void TvlxNFe::ValidarEsquemaComando(const std::string& aXml, const std::string& aComando) {
    // A document that carries schemaLocation is validated by the schema it names, without the
    // command mapping.
    if (Contem(aXml, "schemaLocation")) {
        ValidarEsquema(aXml);
        return;
    }
    // The mapping is read even when validation is off: every command must have its schema.
    const std::string schema = GetArquivoEsquema(aComando);
    ValidarEsquemaArquivo(aXml, GetNameSpace(), schema);
}

std::string TvlxNFe::GetArquivoEsquema(const std::string& aComando) {
    const std::string folder = GetDiretorioEsquemas();
    const std::string mapping = folder + "Mapping.txt";
    if (!FileExists(mapping))
        throw EvlxFileNotFoundException::CreateFmt(
            "Arquivo %s utilizado na validação de esquema, não foi encontrado", {mapping});
    // A line "STATUS=x.xsd" in the ValidarXML section yields folder + "x.xsd"; a missing key reads
    // as empty and is refused below.
    const std::string schema = IniFile(mapping).ReadString(kSecaoMapeamento, aComando, "");
    if (schema.empty())
        throw EvlxCheckParams::CreateFmt("Não foi encontrado mapeamento de XSD para o comando %s ",
                                         {aComando});
    return folder + schema;
}

std::string TvlxNFe::RemoverItensNota(const std::string& aNota,
                                      const std::string& aItemSubstituto) {
    TvlxXPath document;
    document.SetXml(aNota);
    // A note without items gives an empty string.
    if (!document.SelectNodes(kItensDaNota)) return "";
    const XmlNodeList items = document.GetSelectedNodes();
    // The substitute takes the place of the first item and the others go, whatever stands
    // around them (pickup and delivery groups included); nothing is formatted over note text.
    xmlNode* first = items.Item(0).Raw();
    xmlNode* substitute = nullptr;
    const XmlErrorScope quiet;
    // Parsing in the context of the first item's parent lets the substitute use the note's
    // namespaces; XML_PARSE_NONET stops any network fetch.
    if (xmlParseInNodeContext(first->parent, aItemSubstituto.data(),
                              static_cast<int>(aItemSubstituto.size()), XML_PARSE_NONET,
                              &substitute) != XML_ERR_OK) {
        // Whatever was parsed before the failure is freed before throwing.
        xmlFreeNodeList(substitute);
        throw EvlxException("O item substituto da validação de esquema não é um XML válido.");
    }
    // Inserted before the first item so that the substitute stands where the items stood.
    xmlAddPrevSibling(first, substitute);
    for (const XmlNode& item : items) {
        xmlUnlinkNode(item.Raw());
        // Each unlinked item is freed when XmlNodePtr goes out of scope at the end of the loop
        // body.
        XmlNodePtr removed(item.Raw());
    }
    return document.DocumentElement().Xml();
}

// nullopt means no line to report (validation off or the document passed); a string is the error
// text, empty when the failure came before validation.
std::optional<std::string> TvlxNFe::ValidarDocumentoLote(const std::string& aDocumento,
                                                         bool aPelaPastaDeEsquemas) {
    if (!GetValidarEsquemaAntesEnvio()) return std::nullopt;
    try {
        if (aPelaPastaDeEsquemas)
            ValidateXmlInSchemaFolder(aDocumento, GetDiretorioEsquemas());
        else
            ValidateXmlWithSchema(aDocumento, GetNameSpace(), GetArquivoEsquema("ENVIO"));
    } catch (const SchemaValidationError& failure) {
        return JuntarErros(failure.Errors());
    } catch (const Exception&) {
        // Failed before validating: the line is kept, without an error text.
        return std::string();
    }
    return std::nullopt;
}

void TvlxNFe::ValidarLoteItem(const std::string& aNumLote, const std::string& aLoteNotas) {
    AtualizarNFeData();
    StringList& erros = GetErrosValidador();
    erros.Clear();
    try {
        const std::string lote = PrepararLote(aNumLote, aLoteNotas);
        const bool pelaPastaDeEsquemas = Contem(lote, "schemaLocation");
        const int notas = ContarNotas(lote);
        for (int indice = 0; indice < notas; ++indice) {
            // Notes are numbered from 1 in the messages.
            const std::string numero = std::to_string(indice + 1);
            const std::string nota = ExtrairNota(indice, lote);
            const std::string item = Trim(LoadTemplate("valida_item.xml"));
            const std::string cabecalho =
                Format(LoadTemplate("valida_itemcabec.xml"), {RemoverItensNota(nota, item)});
            if (const auto erro = ValidarDocumentoLote(cabecalho, pelaPastaDeEsquemas))
                erros.Add(Format("Lote: %s - %s", {numero, *erro}));

            TvlxXPath documento;
            documento.SetXml(nota);
            if (!documento.SelectNodes(kItensDaNota)) continue;
            const std::string moldeItem = LoadTemplate("valida_cabecalho.xml");
            for (const XmlNode& det : documento.GetSelectedNodes()) {
                const XmlNodeList atributos = det.Attributes();
                const auto erro =
                    ValidarDocumentoLote(Format(moldeItem, {det.Xml()}), pelaPastaDeEsquemas);
                // An item without attributes adds no line even when it fails; otherwise its first
                // attribute names it, e.g. "Lote: 2 - Item: 3 - text".
                if (erro && !atributos.Empty())
                    erros.Add(Format("Lote: %s - Item: %s - %s",
                                     {numero, atributos.Item(0).Text(), *erro}));
            }
        }
    } catch (const Exception&) {
        // An unexpected failure is rethrown only when nothing was collected; otherwise the
        // collected lines lead to the summary below.
        if (erros.Count() == 0) throw;
    }
    // The lines stay in GetErrosValidador for the caller after this exception.
    if (erros.Count() > 0)
        throw EvlxException("O arquivo contém 1 ou mais erros no de validação de esquema.");
}

}  // namespace trevolan
