#pragma once

#include <string>

#include "platform/dataset.h"

namespace trevolan {

class TXmlField;

// One part of a dictionary (an NF-e group such as B or REBOQUE): a dataset of TXmlField
// columns with the element that wraps a whole record and the link to its master part.
class TXmlDataSet : public Dataset {
public:
    explicit TXmlDataSet(std::string name) : Dataset(std::move(name)) {}

    // The element written around a whole record; "" for none.
    virtual std::string GetTagXML() const { return FTagXML; }
    virtual void SetTagXML(std::string value) { FTagXML = std::move(value); }
    // Name of the master part; "" for a part without master.
    virtual std::string GetXMLMasterSource() const { return FXmlMasterSource; }
    virtual void SetXMLMasterSource(std::string value) { FXmlMasterSource = std::move(value); }
    // Field of the master whose value links.
    virtual std::string GetXMLMasterField() const { return FXMLMasterField; }
    virtual void SetXMLMasterField(std::string value) { FXMLMasterField = std::move(value); }
    // Field of this part that receives the master's value.
    virtual std::string GetXMLKeyField() const { return FXMLKeyField; }
    virtual void SetXMLKeyField(std::string value) { FXMLKeyField = std::move(value); }

    // Every field of a part is a TXmlField: the dictionary object creates them all.
    TXmlField& XmlField(int index);
    const TXmlField& XmlField(int index) const;
    // Case-insensitive; null when the part has no such field.
    TXmlField* FindXmlField(std::string_view name);

    bool IsEditing() const {
        return State() == DatasetState::Insert || State() == DatasetState::Edit;
    }

private:
    std::string FTagXML;
    std::string FXMLMasterField;
    std::string FXmlMasterSource;
    std::string FXMLKeyField;
};

}  // namespace trevolan
