/*
 * Field methods that need a record defer to the owning Dataset, passing the field's index_. A
 * field that has no owner reads as empty and refuses writes.
 */
#include "platform/dataset_field.h"

#include "platform/dataset.h"
#include "platform/text.h"

namespace trevolan {

Field::Field(std::string name, FieldKind kind, int size)
    : name_(std::move(name)), kind_(kind), size_(size) {}

Field::~Field() = default;

const std::string& Field::DisplayLabel() const {
    return displayLabel_.empty() ? name_ : displayLabel_;
}

const std::string& Field::Value() const {
    static const std::string empty;
    // A function-local static gives a reference that stays valid after the call returns, even when
    // there is no owner.
    return owner_ ? owner_->Value(index_) : empty;
}

void Field::SetValue(std::string_view value) {
    if (!owner_) throw EDatabaseError("Campo '" + name_ + "' não pertence a um conjunto de dados");
    owner_->SetValue(index_, value);
}

std::string Field::Fit(std::string_view value) const {
    // A text of at most Size() bytes cannot hold more than Size() code points.
    if (kind_ != FieldKind::String || value.size() <= static_cast<std::size_t>(size_))
        return std::string(value);
    // The cut ends where code point Size() begins, so only whole characters are kept. For example,
    // "ção" is 5 bytes, and with Size() 2 it keeps "çã", which is 4 bytes.
    return std::string(
        value.substr(0, ByteOffsetOfCodePoint(value, static_cast<std::size_t>(size_))));
}

}  // namespace trevolan
