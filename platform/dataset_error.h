#pragma once

#include <string>

#include "platform/exception.h"

namespace trevolan {

// A failure of the in-memory dataset layer, in Portuguese like every text a user reads, after
// the dataset's name ("Dados: Conjunto de dados não está em modo de edição ou inclusão").
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(std::string message) : Exception(std::move(message)) {}
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
};

}  // namespace trevolan
