#pragma once

#include <string>

#include "nfemodel/dictionary/xml_field.h"

namespace trevolan {

// A field of an NF-e document: also knows the positions it takes in records of the public TXT
// layout ("GROUP=position" items separated by ","), for the look-up by record position.
class TvlxNFeXMLField : public TXmlField {
public:
    using TXmlField::TXmlField;

    const std::string& GetRec() const { return fRec; }
    void SetRec(std::string value) { fRec = std::move(value); }

private:
    std::string fRec;
};

}  // namespace trevolan
