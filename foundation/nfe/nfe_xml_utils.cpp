/*
 * Finds notes in batch text either by scanning the raw text or by XPath over the NF-e namespace.
 * The scanning pair, GetNota and GetNumNotas, chains FindNote, which uses HasIdAttribute to parse
 * each infNFe start tag and returns where it ends; that end is the next search start. The XPath
 * functions count or return every infNFe or nfeProc element, so the two families can disagree when
 * a tag lacks Id or has no blank after its name.
 */
#include "foundation/nfe/nfe_xml_utils.h"

#include "foundation/xml/xpath.h"
#include "platform/text.h"

namespace trevolan {
namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where one note's start tag was found: its "<" and the character after its ">".
struct NoteStart {
    std::size_t begin = std::string_view::npos;
    std::size_t end = std::string_view::npos;
};

// Whether the attributes of a start tag, from just after its name, include Id; sets end after
// the tag's ">". Quoted values are skipped whole, so text inside them never counts.
bool HasIdAttribute(std::string_view text, std::size_t position, std::size_t& end) {
    bool found = false;
    // Example: in ' Id="NFe1" versao='4.00'>' the loop reads Id, skips its quoted value, reads
    // versao and stops at '>' with true.
    while (position < text.size()) {
        while (position < text.size() && IsXmlSpace(text[position])) ++position;
        if (position >= text.size()) break;
        if (text[position] == '>') {
            end = position + 1;
            return found;
        }
        // The '/' of a self-closing tag is skipped so that '>' is still found.
        if (text[position] == '/') {
            ++position;
            continue;
        }
        const std::size_t nameStart = position;
        while (position < text.size() && text[position] != '=' && text[position] != '>' &&
               !IsXmlSpace(text[position]))
            ++position;
        const std::string_view name = text.substr(nameStart, position - nameStart);
        while (position < text.size() && IsXmlSpace(text[position])) ++position;
        // A name with no '=' after it is dropped, and scanning resumes from there.
        if (position >= text.size() || text[position] != '=') continue;
        ++position;
        while (position < text.size() && IsXmlSpace(text[position])) ++position;
        if (position >= text.size() || (text[position] != '"' && text[position] != '\'')) continue;
        const std::size_t closingQuote = text.find(text[position], position + 1);
        // An unclosed quote ends the scan as if no '>' came: end becomes the text size and false
        // is returned.
        if (closingQuote == std::string_view::npos) break;
        // Finding Id does not stop the loop, which must reach '>' to set end.
        if (name == "Id") found = true;
        position = closingQuote + 1;
    }
    end = text.size();
    return false;
}

// The next infNFe start tag at or after from that carries an Id attribute.
NoteStart FindNote(std::string_view text, std::size_t from) {
    static constexpr std::string_view kTagOpen = "<infNFe";
    for (std::size_t at = text.find(kTagOpen, from); at != std::string_view::npos;
         at = text.find(kTagOpen, at + 1)) {
        const std::size_t afterName = at + kTagOpen.size();
        // A whitespace after the name is required, so <infNFeX... and a bare <infNFe> never count.
        if (afterName >= text.size() || !IsXmlSpace(text[afterName])) continue;
        std::size_t end = 0;
        // A tag without Id is passed over, and the search resumes one character after its '<'.
        if (HasIdAttribute(text, afterName, end)) return NoteStart{at, end};
    }
    return NoteStart{};
}

void LoadNFeText(TvlxXPath& xpath, std::string_view text) {
    xpath.SetXml(text);
    xpath.AddNameSpace(kNFeNamespaceBinding);
}

}  // namespace

std::unique_ptr<TvlxCustomXML> TvlxNFeXmlUtils::CreateXMLDoc() {
    auto document = std::make_unique<TvlxCustomXML>();
    document->SetWhiteSpace(WhiteSpace::Preserve);
    return document;
}

std::string TvlxNFeXmlUtils::getIDNotaXPath(std::string_view aXmlNota, bool aLiteralNFE) {
    TvlxXPath xpath;
    LoadNFeText(xpath, aXmlNota);
    if (!xpath.SelectSingleNode(".//kvt:infNFe/@Id")) return "";
    const std::string id = xpath.GetSelectedNode().Text();
    // The key is the Id without its "NFe" prefix; 48 characters cover any key layout.
    return aLiteralNFE ? id : Copy(id, 4, 48);
}

std::string TvlxNFeXmlUtils::GetNota(int Index, std::string_view aLote, bool bolAprovada) {
    if (Index < 0) return "";
    NoteStart note = FindNote(aLote, 0);
    // Index 2 hops from the first note to the third; running out of notes leaves begin at npos.
    for (int count = 0; count < Index && note.begin != std::string_view::npos; ++count)
        note = FindNote(aLote, note.end);
    if (note.begin == std::string_view::npos) return "";
    const std::string_view closingTag = bolAprovada ? "</protNFe>" : "</infNFe>";
    // With bolAprovada the slice still starts at the infNFe tag and runs to the next </protNFe>,
    // which takes in the note's protocol.
    const std::size_t closing = aLote.find(closingTag, note.begin);
    if (closing == std::string_view::npos) return "";
    return std::string(aLote.substr(note.begin, closing + closingTag.size() - note.begin));
}

std::string TvlxNFeXmlUtils::getNotaXPath(int Index, std::string_view aLote, bool bolAprovada) {
    TvlxXPath xpath;
    LoadNFeText(xpath, aLote);
    xpath.SelectNodes(bolAprovada ? ".//kvt:nfeProc" : ".//kvt:infNFe");
    if (Index < 0) return "";
    const XmlNode node = xpath.GetSelectedNodes().Item(static_cast<std::size_t>(Index));
    return node ? node.Xml() : "";
}

int TvlxNFeXmlUtils::GetNumNotas(std::string_view aLote) {
    int count = 0;
    for (NoteStart note = FindNote(aLote, 0); note.begin != std::string_view::npos;
         note = FindNote(aLote, note.end))
        ++count;
    return count;
}

int TvlxNFeXmlUtils::GetNumNotasXPath(std::string_view aLote) {
    TvlxXPath xpath;
    LoadNFeText(xpath, aLote);
    xpath.SelectNodes(".//kvt:infNFe");
    return static_cast<int>(xpath.GetSelectedNodes().Length());
}

}  // namespace trevolan
