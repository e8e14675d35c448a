/*
 * Parses and reformats NF-e dates written "YYYY-MM-DD", cutting year, month and day out by 1-based
 * position with Copy. StrToDataNFe turns the parts into a checked calendar date. FormataDataNFe
 * only checks each part's shape before rearranging it as "DD/MM/YYYY". Shape failures raise
 * EvlxNFEConvertDateException with one of the fixed messages below.
 */
#include "foundation/nfe/nfe_dates.h"

#include <cstdint>

#include "foundation/exceptions/exceptions.h"
#include "platform/convert.h"
#include "platform/text.h"

namespace trevolan {
namespace {

constexpr const char* kInvalidDay = "Erro na conversão de datas: dia inválido";
constexpr const char* kInvalidMonth = "Erro na conversão de datas: mês inválido";
constexpr const char* kInvalidYear = "Erro na conversão de datas: ano inválido";
constexpr const char* kInvalidDate = "Erro na conversão de datas: data inválida";

// A part must have its length and be a whole number; either failure raises the part's message.
void CheckPart(std::string_view text, long long index, std::size_t length, const char* message) {
    // A part cut short by the text's end fails the length test and raises this part's message.
    const std::string part = Copy(text, index, static_cast<long long>(length));
    std::int64_t value = 0;
    if (CodePointCount(part) != length || !TryStrToInt64(part, value))
        throw EvlxNFEConvertDateException(message);
}

}  // namespace

std::chrono::year_month_day StrToDataNFe(std::string_view texto) {
    const std::string dayText = Copy(texto, 9, 2);
    const std::string monthText = Copy(texto, 6, 2);
    const std::string yearText = Copy(texto, 1, 4);
    // The day is checked first, so a text ending after the month reports the day, not the month.
    if (CodePointCount(dayText) != 2) throw EvlxNFEConvertDateException(kInvalidDay);
    if (CodePointCount(monthText) != 2) throw EvlxNFEConvertDateException(kInvalidMonth);
    if (CodePointCount(yearText) != 4) throw EvlxNFEConvertDateException(kInvalidYear);
    const int day = StrToInt(dayText);
    const int month = StrToInt(monthText);
    const int year = StrToInt(yearText);
    // The range checks come first: chrono leaves values beyond a month's or day's storage
    // unspecified.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        throw EvlxNFEConvertDateException(kInvalidDate);
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // This catches dates the ranges let through, such as day 31 in month 04, or day 29 in month 02
    // of a non-leap year.
    if (!date.ok()) throw EvlxNFEConvertDateException(kInvalidDate);
    return date;
}

std::string FormataDataNFe(std::string_view texto) {
    const std::string trimmed = Trim(texto);
    if (trimmed.empty()) return "";
    // Characters 5 and 8 are never examined, so any separator between the parts is accepted.
    if (CodePointCount(trimmed) != 10) throw EvlxNFEConvertDateException(kInvalidDate);
    CheckPart(trimmed, 1, 4, kInvalidYear);
    CheckPart(trimmed, 6, 2, kInvalidMonth);
    CheckPart(trimmed, 9, 2, kInvalidDay);
    return Copy(trimmed, 9, 2) + "/" + Copy(trimmed, 6, 2) + "/" + Copy(trimmed, 1, 4);
}

}  // namespace trevolan
