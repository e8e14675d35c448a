/*
 * Typed access to a part's fields; the static casts rely on every field of a TXmlDataSet being a
 * TXmlField.
 */
#include "nfemodel/dictionary/xml_data_set.h"

#include "nfemodel/dictionary/xml_field.h"

namespace trevolan {

TXmlField& TXmlDataSet::XmlField(int index) { return static_cast<TXmlField&>(Fields(index)); }

const TXmlField& TXmlDataSet::XmlField(int index) const {
    return static_cast<const TXmlField&>(Fields(index));
}

TXmlField* TXmlDataSet::FindXmlField(std::string_view name) {
    return static_cast<TXmlField*>(FindField(name));
}

}  // namespace trevolan
