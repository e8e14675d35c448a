#pragma once

#include <chrono>
#include <string>
#include <string_view>

// Dates of the NF-e layout, written "YYYY-MM-DD".
namespace trevolan {

// The date of a text that begins "YYYY-MM-DD" (a time may follow). Parts of the wrong length
// are reported in the order day, month, year, then a date that does not exist, all as
// EvlxNFEConvertDateException; a part that is not a number raises EConvertError.
std::chrono::year_month_day StrToDataNFe(std::string_view texto);

// "YYYY-MM-DD" as "DD/MM/YYYY"; a blank text gives "". The date is not checked for existence.
std::string FormataDataNFe(std::string_view texto);

}  // namespace trevolan
