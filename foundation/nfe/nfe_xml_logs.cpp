#include "foundation/nfe/nfe_xml_logs.h"

#include <string_view>

#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/text/string_stream.h"
#include "foundation/xml/tag_value.h"
#include "foundation/xml/xpath.h"
#include "platform/convert.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/string_list.h"
#include "platform/text.h"

namespace trevolan {
namespace {

constexpr const char* kChaveInvalida = "A Chave deve ser composta apenas por Números";

enum class KeyFailure { Plain, ChaveNFe };

// A key is the bare 44 digits: an "NFe..." Id is refused, and so is an empty key, which as a
// substring of every text would pick the first child or protocol of any log.
void ChecarChave(const std::string& aIdNFe, KeyFailure failure) {
    if (!aIdNFe.empty() && aIdNFe.front() != 'N') return;
    if (failure == KeyFailure::ChaveNFe) throw EvlxChaveNFeException(kChaveInvalida);
    throw Exception(kChaveInvalida);
}

std::string ReadLogFile(const std::string& path) {
    TvlxStringStream stream;
    stream.LoadFromFile(path);
    return stream.DataString();
}

// Loads a log for searching its elements of the NF-e namespace. Comments and processing
// instructions never count as the log's data.
void LoadLogForQuery(TvlxXPath& xpath, const std::string& aLog, const std::string& aLogDir) {
    xpath.SetMarkup(Markup::ContentOnly);
    xpath.SetXml(TvlxNFeXMLLogs::LoadLog(aLog, aLogDir));
    xpath.AddNameSpace(kNFeNamespaceBinding);
}

// The first node whose text holds the key, as text; "" when none does.
std::string PrimeiroComChave(const XmlNodeList& nodes, const std::string& aIdNFe) {
    for (const XmlNode& node : nodes) {
        std::string xml = node.Xml();
        if (xml.find(aIdNFe) != std::string::npos) return xml;
    }
    return {};
}

}  // namespace

std::string TvlxNFeXMLLogs::LoadLog(const std::string& aLog, const std::string& aLogDir) {
    // The log's own text is taken first: its end tags hold "/", so the file-name part of it
    // would otherwise be looked up as a file.
    if (TrimLeft(aLog).starts_with('<')) return aLog;
    // A long log text that does not start with "<" still reaches the checks below, which must
    // not fail on a name no file system accepts: FileExists never throws.
    if (IsAbsolutePath(aLog)) {
        const std::string path = ResolvePath(aLog);
        if (!FileExists(path)) {
            throw EvlxNFeLogNotFoundException::CreateFmt("Arquivo de Log %s não existe.", {aLog});
        }
        return ReadLogFile(path);
    }
    std::string folder = aLogDir;
    IncludeBackslash(folder);
    const std::string candidate =
        ExpandAppFileName(folder + ExtractFileName(NormalizeSeparators(aLog)));
    if (FileExists(candidate)) return ReadLogFile(candidate);
    return aLog;
}

std::string TvlxNFeXMLLogs::AchaNFeAssinadaLogEnvio(const std::string& aIdNFe,
                                                    const std::string& aLogEnvLote,
                                                    const std::string& aLogDir) {
    // The note goes to its recipient with its signature: whitespace and letters stay as sent.
    TvlxCustomXML document;
    document.SetWhiteSpace(WhiteSpace::Preserve);
    document.SetMarkup(Markup::ContentOnly);
    ChecarChave(aIdNFe, KeyFailure::Plain);
    document.LoadXml(LoadLog(aLogEnvLote, aLogDir));
    if (document.GetXml().empty()) throw EvlxNFeCheckParams("Arquivo de Log Vazio");
    const XmlNode root = document.DocumentElement();
    if (!root) throw EvlxNFeCheckParams("Arquivo Log não contém Chave de NFe ou é inválido.");
    return PrimeiroComChave(root.ChildNodes(), aIdNFe);
}

std::string TvlxNFeXMLLogs::AchaInfProtLogConsRec(const std::string& aIdNFe,
                                                  const std::string& aLogConsRecibo,
                                                  const std::string& aLogDir) {
    ChecarChave(aIdNFe, KeyFailure::ChaveNFe);
    TvlxXPath xpath;
    LoadLogForQuery(xpath, aLogConsRecibo, aLogDir);
    if (!xpath.SelectNodes(".//kvt:infProt")) return {};
    return PrimeiroComChave(xpath.GetSelectedNodes(), aIdNFe);
}

std::string TvlxNFeXMLLogs::AchaInfProtLogConsNF(const std::string& aIdNFe,
                                                 const std::string& aLogConsNF,
                                                 const std::string& aLogDir) {
    ChecarChave(aIdNFe, KeyFailure::Plain);
    TvlxXPath xpath;
    LoadLogForQuery(xpath, aLogConsNF, aLogDir);
    if (!xpath.SelectSingleNode(".//kvt:infProt")) return {};
    return xpath.GetSelectedNode().Xml();
}

void TvlxNFeXMLLogs::ListaChavesLogRecibo(const std::string& aLogConsRecibo, int cStat,
                                          StringList& aListOut, const std::string& aLogDir) {
    TvlxXPath xpath;
    LoadLogForQuery(xpath, aLogConsRecibo, aLogDir);
    if (!xpath.SelectNodes(".//kvt:protNFe")) return;
    for (const XmlNode& node : xpath.GetSelectedNodes()) {
        const std::string xml = node.Xml();
        if (StrToInt(ExtraiValorTag("cStat", xml)) == cStat) {
            aListOut.Add(ExtraiValorTag("chNFe", xml));
        }
    }
}

void TvlxNFeXMLLogs::ListaChavesLogEnv(const std::string& aLogEnv, TvlxStringStream& aListOut,
                                       const std::string& aLogDir) {
    TvlxXPath xpath;
    LoadLogForQuery(xpath, aLogEnv, aLogDir);
    if (!xpath.SelectNodes(".//kvt:infNFe")) return;
    for (const XmlNode& node : xpath.GetSelectedNodes()) {
        if (node.HasAttribute("Id")) aListOut.Add(node.GetAttribute("Id"));
    }
}

}  // namespace trevolan
