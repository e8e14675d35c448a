#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/xml/xml_document.h"

namespace trevolan {

// Finding and cutting the notes of an NF-e text or batch. The text routines (GetNota,
// GetNumNotas) work on the raw text so that a note comes out byte for byte as it was signed;
// the XPath routines parse the text and raise the parser's "could not load xml" failure when it
// is not well-formed.
class TvlxNFeXmlUtils {
public:
    TvlxNFeXmlUtils() = delete;

    // An empty document that keeps whitespace between elements.
    static std::unique_ptr<TvlxCustomXML> CreateXMLDoc();

    // The Id of the first infNFe: whole ("NFe" and the 44 digits) with aLiteralNFE, else
    // without its first three characters; "" when there is none.
    static std::string getIDNotaXPath(std::string_view aXmlNota, bool aLiteralNFE);

    // The text of note Index (0-based) of a batch, from its <infNFe start tag through the first
    // </protNFe> (bolAprovada) or </infNFe> after it; "" when either is missing. A note is an
    // infNFe start tag that carries an Id attribute, wherever the attribute stands in the tag.
    static std::string GetNota(int Index, std::string_view aLote, bool bolAprovada);

    // The serialisation of nfeProc (bolAprovada) or infNFe number Index (0-based); "" when
    // there is no such node.
    static std::string getNotaXPath(int Index, std::string_view aLote, bool bolAprovada);

    // The number of notes GetNota can cut from the text.
    static int GetNumNotas(std::string_view aLote);

    // The number of infNFe elements in the parsed text.
    static int GetNumNotasXPath(std::string_view aLote);
};

}  // namespace trevolan
