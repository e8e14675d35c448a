/*
 * Expands a pattern into text in one left-to-right pass. Plain characters are copied, "%%" gives
 * "%", and each directive picks an argument, checks its kind, and appends it padded to a width. A
 * directive without an index takes the argument after the one the previous directive used. A
 * malformed directive, a missing argument or a kind mismatch raises through Invalid.
 */
#include "platform/format.h"

#include <string>

#include "platform/exception.h"
#include "platform/text.h"

namespace trevolan {
namespace {

[[noreturn]] void Invalid(std::string_view pattern) {
    throw EConvertError("Formato '" + std::string(pattern) +
                        "' inválido ou incompatível com o argumento");
}

// Width is compared with CodePointCount of the value, not its byte size; a value at least that
// wide is appended as it is.
void Pad(std::string& out, const std::string& value, int width, bool leftAlign) {
    const auto length = static_cast<int>(CodePointCount(value));
    if (!leftAlign && width > length) out.append(static_cast<std::size_t>(width - length), ' ');
    out.append(value);
    if (leftAlign && width > length) out.append(static_cast<std::size_t>(width - length), ' ');
}

// Patterns may come from files (request templates): a longer index or width is a fault of the
// pattern, and would overflow or pad the text out to that many characters.
constexpr int kMaximumNumber = 99999;

// Leaves i on the first non-digit; with no digits it returns 0 and i is unmoved. The bound is
// checked after every digit, so the int can never overflow.
int ReadNumber(std::string_view pattern, std::size_t& i) {
    int number = 0;
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
        number = number * 10 + (pattern[i++] - '0');
        if (number > kMaximumNumber) Invalid(pattern);
    }
    return number;
}

}  // namespace

std::string Format(std::string_view pattern, const FormatArg* args, std::size_t count) {
    std::string out;
    out.reserve(pattern.size() + 32);
    std::size_t nextArg = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out.push_back(pattern[i]);
            continue;
        }
        // A lone '%' at the end of the pattern starts no directive.
        if (++i >= pattern.size()) Invalid(pattern);
        if (pattern[i] == '%') {
            out.push_back('%');
            continue;
        }
        // %[index:][-][width]type
        std::size_t argIndex = nextArg;
        const std::size_t numberStart = i;
        int number = ReadNumber(pattern, i);
        // The check i > numberStart needs digits before ':', so "%:s" has no index. Otherwise i
        // rewinds and the same digits are read again as the width: "%5s" reads 5, finds no ':',
        // goes back to '5' and gets width 5.
        if (i < pattern.size() && pattern[i] == ':' && i > numberStart) {
            argIndex = static_cast<std::size_t>(number);
            ++i;
        } else {
            i = numberStart;
        }
        bool leftAlign = false;
        if (i < pattern.size() && pattern[i] == '-') {
            leftAlign = true;
            ++i;
        }
        const int width = ReadNumber(pattern, i);
        if (i >= pattern.size() || argIndex >= count) Invalid(pattern);
        const auto& value = args[argIndex].Value();
        // OR-ing 0x20 lowers an ASCII letter, so "%S" and "%D" work as "%s" and "%d".
        switch (pattern[i] | 0x20) {
            case 's':
                if (!std::holds_alternative<std::string>(value)) Invalid(pattern);
                Pad(out, std::get<std::string>(value), width, leftAlign);
                break;
            case 'd':
                if (!std::holds_alternative<std::int64_t>(value)) Invalid(pattern);
                Pad(out, std::to_string(std::get<std::int64_t>(value)), width, leftAlign);
                break;
            default:
                Invalid(pattern);
        }
        // With "%1:s %s", the second directive uses argument 2.
        nextArg = argIndex + 1;
    }
    return out;
}

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
    return Format(pattern, args.begin(), args.size());
}

}  // namespace trevolan
