#pragma once

#include <string>

// Notes of layout 2.00 in the public TXT import layout ("ID|value|value|" records).
namespace trevolan::testing {

// The header records of a note: identification, issuer and recipient.
inline std::string RecHeader200(const std::string& nNF) {
    return "A|2.00|NFe|\n"
           "B|35|00001234|Venda|0|55|1|" +
           nNF +
           "|2010-05-20|||1|3550308|1|1|0|2|1|0|1.0|||\n"
           "C|Emitente Ltda||123456789012||||3|\n"
           "C02|99999999000191|\n"
           "C05|Rua A|1||Centro|3550308|Sao Paulo|SP|01001000||||\n"
           "E|Destino SA|ISENTO|||\n"
           "E02|11222333000181|\n"
           "E05|Rua B|2||Bairro|3304557|Rio de Janeiro|RJ||||\n";
}

// One item with its product, ICMS 40 and PIS and COFINS 07.
inline std::string RecItem200(const std::string& number) {
    return "H|" + number +
           "||\n"
           "I|P" +
           number +
           "||Produto|30049099||5102|UN|2.0000|10.0000|20.00||UN|2.0000|10.0000|||||1|||\n"
           "M|\nN|\nN06|0|40|||\n"
           "Q|\nQ04|07|\nS|\nS04|07|\n";
}

// The totals and the freight records that close a note.
inline const char* const kRecTotals200 =
    "W|\nW02|0.00|0.00|0.00|0.00|20.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|20.00|\n"
    "X|0|\n";

// A whole note with itemCount items numbered from 1.
inline std::string RecNote200(int itemCount, const std::string& nNF = "1") {
    std::string text = RecHeader200(nNF);
    for (int item = 1; item <= itemCount; ++item) text += RecItem200(std::to_string(item));
    return text + kRecTotals200;
}

}  // namespace trevolan::testing
