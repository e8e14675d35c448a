#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <initializer_list>
#include <variant>

namespace trevolan {

// One argument of Format: a text or a whole number.
class FormatArg {
public:
    FormatArg(std::string_view text) : value_(std::string(text)) {}
    FormatArg(const std::string& text) : value_(text) {}
    FormatArg(const char* text) : value_(std::string(text ? text : "")) {}
    FormatArg(int number) : value_(static_cast<std::int64_t>(number)) {}
    FormatArg(long number) : value_(static_cast<std::int64_t>(number)) {}
    FormatArg(long long number) : value_(static_cast<std::int64_t>(number)) {}
    FormatArg(unsigned number) : value_(static_cast<std::int64_t>(number)) {}
    FormatArg(unsigned long number) : value_(static_cast<std::int64_t>(number)) {}
    FormatArg(unsigned long long number) : value_(static_cast<std::int64_t>(number)) {}

    const std::variant<std::string, std::int64_t>& Value() const { return value_; }

private:
    std::variant<std::string, std::int64_t> value_;
};

// Delphi-like Format in one pass: %s, %d, %%, the index form %0:s and a width or "-" flag.
// Arguments are never read as patterns, so outside text holding '%' is safe.
// Raises EConvertError ("Formato '...' inválido ou incompatível com o argumento") on too few
// arguments, a wrong argument kind, an unknown directive or an index or width above 99999.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);
std::string Format(std::string_view pattern, const FormatArg* args, std::size_t count);

}  // namespace trevolan
