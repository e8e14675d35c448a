#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/document/document.h"

namespace trevolan::report {

// A text that shows page numbers, written into its page once every page is known.
struct PendingPageText {
    std::size_t page = 0;
    std::size_t item = 0;
    const std::string* format = nullptr;
};

// The page that laid-out bands are drawn on: items go straight into the document being built.
class PageCanvas {
public:
    PageCanvas(DocumentBuilder& builder, std::size_t page, std::vector<PendingPageText>& pending)
        : builder_(builder), page_(page), pending_(pending) {}

    void Add(DisplayItem item) { builder_.Add(page_, std::move(item)); }
    // format stays alive in the compiled template until the texts are written.
    void AddPageText(TextRun run, const std::string& format) {
        pending_.push_back({page_, builder_.Items(page_).size(), &format});
        builder_.Add(page_, std::move(run));
    }

private:
    DocumentBuilder& builder_;
    std::size_t page_;
    std::vector<PendingPageText>& pending_;
};

}  // namespace trevolan::report
