#include "foundation/xml/tag_value.h"

#include "platform/text.h"

namespace trevolan {

std::string ExtraiValorTag(std::string_view tag, std::string_view texto) {
    const std::string startTag = "<" + std::string(tag) + ">";
    const std::string endTag = "</" + std::string(tag) + ">";
    const std::size_t end = texto.find(endTag);
    if (end == std::string_view::npos) return "";
    const std::size_t startTagAt = texto.find(startTag);
    // Without the start tag its position counts as 0, so the value would start at the
    // character (length of tag + 2), 1-based: that many characters minus one are skipped.
    const std::size_t start = startTagAt != std::string_view::npos
                                  ? startTagAt + startTag.size()
                                  : ByteOffsetOfCodePoint(texto, CodePointCount(tag) + 1);
    if (end <= start) return "";
    return std::string(texto.substr(start, end - start));
}

std::string ExtraiNumeroRecibo(std::string_view resposta) {
    return ExtraiValorTag("nRec", resposta);
}

}  // namespace trevolan
