/*
 * Works out page numbers once the whole document is laid out, and writes them into format strings.
 * Number places each page in the document and in its run of consecutive pages that share a
 * numbering-group value. Scan is the one tokenizer behind both Format, which writes the numbers,
 * and ShowsNumbers, which only asks whether any token appears.
 */
#include "report/layout/layout_page_numbers.h"

#include <array>
#include <utility>

namespace trevolan::report {

namespace {

struct Token {
    std::string_view name;
    // Points to the PageNumbers member the token shows, so Format reads it without a switch per
    // token.
    int PageNumbers::*value;
};

constexpr std::array<Token, 4> Tokens{{
    {"{page}", &PageNumbers::page},
    {"{pages}", &PageNumbers::pages},
    {"{grouppage}", &PageNumbers::groupPage},
    {"{grouppages}", &PageNumbers::groupPages},
}};

}  // namespace

std::vector<PageNumbers> PageNumbering::Number(const std::vector<int>& groupOfPage) {
    std::vector<PageNumbers> numbers(groupOfPage.size());
    int pageCount = static_cast<int>(groupOfPage.size());
    std::size_t runStart = 0;
    // The loop runs one step past the end so the last run closes like the others; with no pages it
    // closes an empty run and returns an empty list.
    for (std::size_t index = 0; index <= groupOfPage.size(); ++index) {
        bool runEnds = index == groupOfPage.size() || groupOfPage[index] != groupOfPage[runStart];
        if (!runEnds) {
            continue;
        }
        int runLength = static_cast<int>(index - runStart);
        for (std::size_t page = runStart; page < index; ++page) {
            // Example: groups {0,0,1,1,1} give pages 1 to 5 of 5, with group pages 1 and 2 of 2,
            // then 1 to 3 of 3.
            numbers[page] = {static_cast<int>(page) + 1, pageCount,
                             static_cast<int>(page - runStart) + 1, runLength};
        }
        runStart = index;
    }
    return numbers;
}

namespace {

// Walks a format, calling literal for each character written as it is and token for each number.
template <typename Literal, typename Number>
void Scan(std::string_view format, Literal literal, Number number) {
    std::size_t position = 0;
    while (position < format.size()) {
        std::string_view rest = format.substr(position);
        // Escapes are checked before tokens, so "{{page}" writes "{" and then "page}" as plain
        // characters.
        if (rest.starts_with("{{") || rest.starts_with("}}")) {
            literal(rest[0]);
            position += 2;
            continue;
        }
        const Token* found = nullptr;
        for (const Token& token : Tokens) {
            if (rest.starts_with(token.name)) {
                found = &token;
                break;
            }
        }
        if (found != nullptr) {
            number(*found);
            position += found->name.size();
        } else {
            literal(format[position++]);
        }
    }
}

}  // namespace

std::string PageNumbering::Format(std::string_view format, const PageNumbers& numbers) {
    std::string result;
    result.reserve(format.size());
    Scan(
        format, [&](char character) { result += character; },
        [&](const Token& token) { result += std::to_string(numbers.*token.value); });
    return result;
}

bool PageNumbering::ShowsNumbers(std::string_view format) {
    bool shows = false;
    Scan(
        format, [](char) {}, [&](const Token&) { shows = true; });
    return shows;
}

}  // namespace trevolan::report
