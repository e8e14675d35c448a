/*
 * Splits record text line by line into "|"-separated fields and raises the handler once per line
 * with that line's values. SetREC decides whether its value is a file name or the text itself.
 */
#include "nfemodel/converters/rec_parser.h"

#include "foundation/files/text_files.h"
#include "nfemodel/converters/converter_text.h"
#include "platform/string_list.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// Appended to every line as an end marker, so a real value equal to this text also cuts the record
// short.
constexpr std::string_view kFimDeLinha = "end_of_line";

}  // namespace

void TvlxRecParser::SetREC(const std::string& value) {
    // Text handed over takes the decoding a file gets, so bytes that are not UTF-8 never reach
    // the XML.
    FRec = NomeiaArquivoExistente(value) ? LoadTextFromFile(value) : DecodeTextBytes(value);
}

void TvlxRecParser::Execute() {
    StringList notaRec;
    notaRec.SetText(FRec);
    for (const std::string& line : notaRec.Lines()) {
        std::string headGroup = Trim(line);
        if (headGroup.empty()) continue;
        // Every line ends in "|" before the marker, so "C|x" becomes "C|x|end_of_line|" and splits
        // into C, x and end_of_line.
        if (headGroup.back() != '|') headGroup += '|';
        headGroup += std::string(kFimDeLinha) + "|";

        std::vector<std::string_view> campos;
        std::string_view resto = headGroup;
        // Every field ends with "|", so nothing is left over, and empty fields are kept: "C||"
        // gives C, an empty value and the marker.
        for (std::size_t separador; (separador = resto.find('|')) != std::string_view::npos;) {
            campos.push_back(resto.substr(0, separador));
            resto.remove_prefix(separador + 1);
        }
        const std::string grupo = UpperCase(campos.front());
        std::vector<TRecElements> elements;
        for (std::size_t n = 1; n < campos.size() && campos[n] != kFimDeLinha; ++n)
            elements.push_back({grupo, static_cast<int>(n) + 1, std::string(campos[n])});
        // Without a handler the text is still split, but nothing is reported.
        if (FOnGroup) FOnGroup(elements.empty() ? std::string() : elements.front().Group, elements);
    }
}

}  // namespace trevolan
