/*
 * Checks the two rules TextPieces uses to lay out a long text one piece at a time. End gives where
 * a piece of at most maxBytes from a start byte ends: on a whole character, never between CR and
 * LF, and at least one character or line break long. LinesKept gives how many of a piece's
 * laid-out lines are kept before the next piece begins.
 */
#include "report/text/text_pieces.h"

#include <gtest/gtest.h>

#include <string>

namespace trevolan::report {
namespace {

TEST(TextPiecesTest, PiecesEndOnCharactersAndNeverInsideALineBreak) {
    struct PieceCase {
        const char* what;
        std::string text;
        std::size_t start;
        std::size_t maxBytes;
        std::size_t end;
    };
    const std::string accents = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";  // four é, two bytes each
    // For example, the accents from byte 0 with 5 bytes would end inside the third é, so End backs
    // off to 4. "abc\r\ndef" with 4 bytes would part CR from LF, so that piece ends at 3.
    const PieceCase cases[] = {
        {"the rest fits", "abcdef", 3, 4, 6},
        {"the rest fits exactly", "abcdef", 2, 4, 6},
        {"plain text", "abcdefghij", 2, 4, 6},
        {"at a character's end", accents, 0, 4, 4},
        {"backs off a character's middle", accents, 0, 5, 4},
        {"backs off a character's middle from a later start", accents, 2, 3, 4},
        {"keeps CR LF together", "abc\r\ndef", 0, 4, 3},
        {"after CR LF", "abc\r\ndef", 0, 5, 5},
        {"a bare CR may end a piece", "abc\rdef", 0, 4, 4},
        {"one whole character when none fits",
         "\xe2\x82\xac"
         "abc",
         0, 1, 3},
        {"one whole line break when none fits", "\r\nabc", 0, 1, 2},
        {"nothing left", "abc", 3, 4, 3},
    };
    for (const PieceCase& example : cases) {
        EXPECT_EQ(TextPieces::End(example.text, example.start, example.maxBytes), example.end)
            << example.what;
    }
}

// The last line of a piece may have been cut short by the piece's end, so it is laid out again as
// the next piece's first line. A middle piece with five lines keeps four; a text's last piece
// keeps all of them.
TEST(TextPiecesTest, APiecesLastLineIsLaidOutAgainUnlessItEndsTheText) {
    struct KeptCase {
        std::size_t lineCount;
        bool endsText;
        std::size_t kept;
    };
    const KeptCase cases[] = {
        {5, false, 4},
        {5, true, 5},
        // A single line as long as the piece goes as it is, so the next piece moves on.
        {1, false, 1},
        {1, true, 1},
    };
    for (const KeptCase& example : cases) {
        EXPECT_EQ(TextPieces::LinesKept(example.lineCount, example.endsText), example.kept)
            << example.lineCount << " lines, ends text: " << example.endsText;
    }
}

}  // namespace
}  // namespace trevolan::report
