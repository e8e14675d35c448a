#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/xml/libxml_handles.h"
#include "foundation/xml/xml_node.h"

namespace trevolan {

// Whether whitespace-only text between elements survives a load. Stripping is the wrappers'
// default; code that must see the text exactly as sent (logs, signing) keeps it.
enum class WhiteSpace { Strip, Preserve };

// What a load keeps besides elements, attributes and character data. Code that searches a
// document's text for values loads its content only: comments and processing instructions are
// dropped and a CDATA section becomes plain character data, so nothing they hide (a commented-out
// element, markup written inside CDATA) ever reads as data.
enum class Markup { Keep, ContentOnly };

// A DOM document loaded from text and serialised back to text.
//
// Parsing is always safe for outside input: no network, no DTD loading, no entity substitution
// (an external entity is never read) and the library's size limits stay on. A document type
// declaration is refused before anything in it is read: NF-e documents never carry one, and the
// entities it declares could expand without bound. The text is taken as UTF-8 whatever its
// declaration names, since callers hand over text that is already decoded.
//
// A failure quotes at most the first 200 characters of the offending line, so a huge one-line
// file never becomes a huge message (or a huge line in the exception log).
//
// Serialisation (GetXml) follows the habits later code strips by text: when the source had an
// XML declaration the text starts with <?xml version="1.0"?> (standalone kept, encoding dropped)
// and CR LF; every top-level node is followed by CR LF; nothing is indented.
class TvlxCustomXML {
public:
    TvlxCustomXML();
    virtual ~TvlxCustomXML();
    TvlxCustomXML(const TvlxCustomXML&) = delete;
    TvlxCustomXML& operator=(const TvlxCustomXML&) = delete;

    std::string GetXml() const;
    // Loads the text. Text that does not parse raises the base Exception (not logged)
    // "could not load xml <reason> [<source line>]" and leaves the document empty.
    virtual void SetXml(std::string_view value);
    // Loads the text and tells whether it parsed, raising nothing; on failure the document is
    // empty and GetXml gives "".
    bool LoadXml(std::string_view value);
    // Loads "<wrapperName>" + content + "</wrapperName>", a wrapper the caller put around content
    // of several top-level elements (a file of several notes) to make one document of it. A
    // failure is reported as SetXml reports it, but as the content's own: the message never
    // names the wrapper and never quotes its tags. Text without that wrapper loads as SetXml.
    void SetWrappedXml(std::string_view value, std::string_view wrapperName);

    // Binds XPath prefixes from namespace declaration text such as the NF-e binding
    // xmlns:kvt="http://www.portalfiscal.inf.br/nfe". Several declarations may be separated by
    // blanks; single and double quotes both work. Replaces the earlier bindings.
    virtual void AddNameSpace(std::string_view aNS);
    const std::vector<std::pair<std::string, std::string>>& SelectionNamespaces() const;

    // Apply to the next load.
    void SetWhiteSpace(WhiteSpace whiteSpace);
    WhiteSpace GetWhiteSpace() const;
    void SetMarkup(Markup markup);
    Markup GetMarkup() const;

    // The parsed document, shared with every node selected from it; null when nothing is loaded.
    const SharedXmlDoc& Document() const;
    // The root element, null when nothing is loaded.
    XmlNode DocumentElement() const;

    // The document with its settings and bindings; wrappers made over it (CreateAttached)
    // share one, so a load through either shows in both.
    struct State;
    const std::shared_ptr<State>& SharedState() const { return state_; }

protected:
    explicit TvlxCustomXML(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> state_;
};

}  // namespace trevolan
