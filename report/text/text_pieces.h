#pragma once

#include <cstddef>
#include <string_view>

namespace trevolan::report {

// Where a text too long for one pango layout is cut into pieces laid out one after another.
// Pango keeps a layout's coordinates in ints of 1/1024 point, so one long paragraph overflows
// them (a line about two million points wide before it wraps), and laying out a paragraph costs
// more than its length. Each piece ends on a character boundary, never between the CR and LF
// of one line break. The last line of a piece that does not end the text may have been cut
// short by the piece's end; it is laid out again as the first line of the next piece, so every
// line breaks where it would in the text laid out whole.
class TextPieces {
public:
    // Texts up to this length are laid out whole.
    static constexpr std::size_t PieceBytes = 8 * 1024;

    // The end of the piece that starts at start: at most maxBytes further on, and at least one
    // character further on, so that every piece makes progress.
    static std::size_t End(std::string_view text, std::size_t start, std::size_t maxBytes);
    // How many of a piece's lines are final: all of them when the piece ends the text, else
    // all but the last, and never fewer than one.
    static std::size_t LinesKept(std::size_t lineCount, bool endsText);
};

}  // namespace trevolan::report
