#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trevolan::report {

struct PageNumbers {
    int page = 0;
    int pages = 0;
    // Within the instance of the group that restarts page numbers (the whole document when no
    // group does).
    int groupPage = 0;
    int groupPages = 0;

    bool operator==(const PageNumbers&) const = default;
};

// Page numbers and counts, once every page is known, and the system-variable formats that show
// them: "{page}", "{pages}", "{grouppage}" and "{grouppages}"; "{{" and "}}" are braces, and
// anything else is written as it stands.
class PageNumbering {
public:
    // groupOfPage holds, for each page, the instance of the numbering group the page belongs to;
    // consecutive pages with the same value are numbered together.
    static std::vector<PageNumbers> Number(const std::vector<int>& groupOfPage);
    static std::string Format(std::string_view format, const PageNumbers& numbers);
    // Whether the format shows any number (else it is plain text).
    static bool ShowsNumbers(std::string_view format);
};

}  // namespace trevolan::report
