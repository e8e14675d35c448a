#pragma once

#include <string>

#include "platform/exception.h"

namespace trevolan {

// A failure of the in-memory dataset layer, worded as the class library words it
// ("Dados: Dataset not in edit or insert mode").
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(std::string message) : Exception(std::move(message)) {}
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
};

}  // namespace trevolan
