#pragma once

#include <string>

#include "platform/exception.h"

namespace trevolan {

// The viewer data module's own failures. None of them writes the exception log: they report
// what the user asked for (a template or a file), not a fault of the library.

// The DANFE template of a layout is missing.
class EModelRTMNotFound : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EModelRTMNotFound"; }
};

// The template folder of the invoice's version is missing.
class EPathRTMNotFound : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EPathRTMNotFound"; }
};

// The file is not a signed NF-e.
class ENfeNotValid : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "ENfeNotValid"; }
};

}  // namespace trevolan
