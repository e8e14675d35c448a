#pragma once

#include <exception>
#include <string>

namespace trevolan {

// Root of every failure the system raises. The message is UTF-8.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }

    // The class name as declared; every class of the tree overrides it.
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
};

// The silent abort: top levels end the action without showing anything.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    const char* ClassName() const noexcept override { return "EAbort"; }
};

// A text that does not convert to the asked type ("'abc' não é um valor inteiro válido").
class EConvertError : public Exception {
public:
    explicit EConvertError(std::string message) : Exception(std::move(message)) {}
    const char* ClassName() const noexcept override { return "EConvertError"; }
};

}  // namespace trevolan
