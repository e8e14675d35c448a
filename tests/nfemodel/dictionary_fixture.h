#pragma once

#include <memory>
#include <string>

#include "fixtures/test_support.h"
#include "nfemodel/document/ds_pl005f.h"

namespace trevolan::testing {

// The dictionary shipped for layout 1.10.
inline std::string ShippedDictionary110() {
    return SourceFolder() + "data/Templates/vm30/Conversor/NFeDataSets.xml";
}

// A document object of the given class with the shipped 1.10 dictionary loaded.
template <class Document = TvlxDS_pl005a>
std::unique_ptr<Document> LoadedDocument() {
    auto document = std::make_unique<Document>();
    document->SetXMLDicionario(ShippedDictionary110());
    return document;
}

}  // namespace trevolan::testing
