/*
 * Caches the position of each field of one dataset by exact name when it is built. Reads and
 * writes of the current record then go through that position.
 */
#include "danfe/danfe_dados_fields_p.h"

namespace trevolan {

DatasetFields::DatasetFields(Dataset& dataset) : dataset_(dataset) {
    for (int index = 0; index < dataset.FieldCount(); ++index) {
        // emplace keeps the first position when two fields share a name.
        positions_.emplace(dataset.Fields(index).Name(), index);
    }
}

int DatasetFields::Position(std::string_view field) const {
    const auto found = positions_.find(field);
    // A name with no exact match falls back to the dataset's lookup on every call; the result is
    // not cached.
    return found != positions_.end() ? found->second : dataset_.FieldByName(field).Index();
}

const std::string& DatasetFields::Get(std::string_view field) const {
    return dataset_.Value(Position(field));
}

void DatasetFields::Set(std::string_view field, std::string_view value) {
    dataset_.SetValue(Position(field), value);
}

}  // namespace trevolan
