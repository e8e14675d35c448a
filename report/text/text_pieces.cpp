#include "report/text/text_pieces.h"

#include <algorithm>

namespace trevolan::report {

namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) == 0x80; }

}  // namespace

std::size_t TextPieces::End(std::string_view text, std::size_t start, std::size_t maxBytes) {
    if (start >= text.size()) {
        return text.size();
    }
    if (text.size() - start <= maxBytes) {
        return text.size();
    }
    std::size_t end = start + std::max<std::size_t>(maxBytes, 1);
    while (end > start + 1 &&
           (IsContinuationByte(text[end]) || (text[end] == '\n' && text[end - 1] == '\r'))) {
        --end;
    }
    if (end == start + 1) {
        // Nothing shorter than maxBytes ends on a boundary: the piece takes one whole character
        // (with the LF of a CR LF).
        while (end < text.size() &&
               (IsContinuationByte(text[end]) || (text[end] == '\n' && text[end - 1] == '\r'))) {
            ++end;
        }
    }
    return end;
}

std::size_t TextPieces::LinesKept(std::size_t lineCount, bool endsText) {
    if (endsText || lineCount <= 1) {
        return lineCount;
    }
    return lineCount - 1;
}

}  // namespace trevolan::report
