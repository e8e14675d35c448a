#pragma once

#include <string_view>

#include "platform/dataset.h"

namespace trevolan::report {

// A field of a pipeline, looked up once: reading it gives the value of the view's current record
// without copying it. An unbound field reads as blank.
class PipelineField {
public:
    PipelineField() = default;
    PipelineField(const Dataset& view, int fieldIndex) : view_(&view), fieldIndex_(fieldIndex) {}

    bool IsBound() const { return view_ != nullptr; }
    std::string_view Value() const {
        return view_ != nullptr ? std::string_view(view_->Value(fieldIndex_)) : std::string_view();
    }

private:
    const Dataset* view_ = nullptr;
    int fieldIndex_ = -1;
};

}  // namespace trevolan::report
