#pragma once

#include <string>

#include "platform/exception.h"

namespace trevolan::report {

// The report engine's one failure type: loading, binding, layout, rendering and output all raise
// it, with a message that names the file involved where there is one.
class ReportError : public Exception {
public:
    explicit ReportError(std::string message) : Exception(std::move(message)) {}
    const char* ClassName() const noexcept override { return "ReportError"; }
};

}  // namespace trevolan::report
