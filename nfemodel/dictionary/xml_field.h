#pragma once

#include <string>
#include <string_view>

#include "platform/dataset_field.h"
#include "platform/string_list.h"

namespace trevolan {

// One field of a dictionary part: a string field that knows how it is written as XML (as an
// element or as attribute text), whether an empty value still writes its tag, which values it
// accepts and the hint quoted in messages.
class TXmlField : public Field {
public:
    TXmlField(std::string name, int size);

    virtual std::string GetTpNode() const { return FTpNode; }
    virtual void SetTpNode(std::string value) { FTpNode = std::move(value); }
    // Stored only: the written tag always comes from the field name.
    virtual std::string GetTagXml() const { return FTagXML; }
    virtual void SetTagXml(std::string value) { FTagXML = std::move(value); }
    virtual bool GetGeraTagVazia() const { return FGeraTagVazia; }
    virtual void SetGeraTagVazia(bool value) { FGeraTagVazia = value; }
    virtual std::string GetDica() const { return fDica; }
    virtual void SetDica(std::string value) { fDica = std::move(value); }

    // True when TpNode is exactly "elemento"; anything else writes tag="value".
    bool IsElement() const { return FTpNode == "elemento"; }
    // The XML tag: the name up to its first "_" (vUnCom_I10a writes vUnCom).
    std::string Tag() const;

    // The allowed values, one per line.
    virtual std::string GetEnumText() const;
    // Appends the items of text split at "," as they are written (blanks kept), without
    // clearing the values already allowed.
    virtual void SetEnum(std::string_view text);
    const StringList& AllowedValues() const { return fEnum; }
    // Raises EvlxDataSetException when the field has allowed values and its non-empty value is
    // none of them (compared ignoring case).
    virtual void ValidarConteudo() const;

private:
    StringList fEnum;
    std::string FTpNode;
    std::string FTagXML;
    bool FGeraTagVazia = false;
    std::string fDica;
};

}  // namespace trevolan
