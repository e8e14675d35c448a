/*
 * Places bands down the pages of a DocumentBuilder, tracking y_ in the body between the page
 * header and footer. Each new page emits the background, header and footer bands, reprints the
 * headers of open groups marked reprintHeader, and records in pageSpace_ what a fresh page leaves.
 * Place either goes straight to PlaceAt, which splits a band across pages as PageBreakRule
 * decides, or, between Hold and Release, collects the bands so a keep-together group can move to a
 * new page whole. Outline entries and page-number texts are collected during layout and resolved
 * in Finish, once every page and numbering group is known.
 */
#include "report/layout/layout_page_composer.h"

#include <algorithm>
#include <variant>

#include "report/layout/layout_page_break.h"
#include "report/layout/layout_page_numbers.h"
#include "report/layout/layout_tolerance_p.h"

namespace trevolan::report {

namespace {

// Fragments whose element follows the band do not count, so a piece made only of them is treated
// as no progress.
bool HasContent(const BandBox& box) {
    return std::any_of(box.Fragments().begin(), box.Fragments().end(),
                       [](const Fragment& fragment) { return !fragment.element->followsBand; });
}

double HeightOf(const std::optional<CompiledBand>& band) { return band ? band->height : 0; }

}  // namespace

PageComposer::PageComposer(const CompiledTemplate& compiled, const BandFiller& filler,
                           DocumentBuilder& builder, Dataset* mainView)
    : compiled_(compiled),
      filler_(filler),
      builder_(builder),
      mainView_(mainView),
      outlineEnabled_(compiled.Settings().outlineEnabled) {}

int PageComposer::CurrentRecord() const { return mainView_ != nullptr ? mainView_->RecNo() : 0; }

// Example: a printable height of 800 with a page header of 50 and a page footer of 40 gives 710.
double PageComposer::BodyHeight() const {
    return compiled_.PrintableArea().height - HeightOf(compiled_.PageHeader()) -
           HeightOf(compiled_.PageFooter());
}

void PageComposer::Start() { StartPage(CurrentRecord()); }

void PageComposer::NewPage() { StartPage(CurrentRecord()); }

void PageComposer::EmitPageBand(const std::optional<CompiledBand>& band, double x, double y) {
    if (!band) {
        return;
    }
    PageCanvas canvas(builder_, page_, pendingTexts_);
    filler_.Fill(*band).Emit(canvas, x, y);
}

void PageComposer::StartPage(int recordNumber) {
    // A page that received no body band still gets its page outline entry before the next page
    // starts.
    if (pageOutlinePending_) {
        outline_.push_back({{"", static_cast<int>(page_), outlineDepth_}, true});
    }
    // A first page holds about as many items as the largest page of the template's earlier
    // renders, a later one about as many as the page before it; growing the list item by item
    // would move every item several times.
    std::size_t expectedItems =
        std::max<std::size_t>(compiled_.PageItemsHint().load(std::memory_order_relaxed), 64);
    if (builder_.PageCount() > 0) {
        const std::size_t itemsOnLastPage = builder_.Items(page_).size();
        NoteItemsOnPage(itemsOnLastPage);
        // Example: 200 items on the previous page reserve 200 + 50 + 64 = 314.
        expectedItems = itemsOnLastPage + itemsOnLastPage / 4 + 64;
    }
    // Page bands show the record the page belongs to, which is not the current one when held
    // bands are placed after their group has been read.
    int current = CurrentRecord();
    bool moveCursor = mainView_ != nullptr && recordNumber > 0 && recordNumber != current;
    if (moveCursor) {
        mainView_->SetRecNo(recordNumber);
    }
    page_ = builder_.AddPage();
    builder_.Items(page_).reserve(expectedItems);
    // numberingGroupOfPage_ is indexed by page, so it gains exactly one entry for each page added.
    numberingGroupOfPage_.push_back(numberingGroup_);
    PageBox area = compiled_.PrintableArea();
    bodyBottom_ = area.Bottom() - HeightOf(compiled_.PageFooter());
    EmitPageBand(compiled_.PageBackground(), area.x, area.y);
    EmitPageBand(compiled_.PageHeader(), area.x, area.y);
    // The page footer is emitted now, at the body's bottom. Its page-number texts stay pending
    // until Finish.
    EmitPageBand(compiled_.PageFooter(), area.x, bodyBottom_);
    y_ = area.y + HeightOf(compiled_.PageHeader());
    bodyStarted_ = false;
    pageOutlinePending_ = outlineEnabled_;
    PageCanvas canvas(builder_, page_, pendingTexts_);
    for (const CompiledGroup* group : openGroups_) {
        if (group->source->reprintHeader && group->header) {
            BandBox header = filler_.Fill(*group->header);
            header.Emit(canvas, area.x, y_);
            y_ += header.Height();
        }
    }
    // pageSpace_ is what a fresh page leaves under the reprinted headers, and it is what cuts use
    // as their room on a new page.
    pageSpace_ = bodyBottom_ - y_;
    // The cursor goes back only if it had a positive record to return to.
    if (moveCursor && current > 0) {
        mainView_->SetRecNo(current);
    }
}

// The group's entry is added before the page's entry. outlineDepth_ is set to the group's level
// plus one, so the page entry nests under the group.
void PageComposer::Emit(const BandBox& box, std::optional<OutlineRequest>& outline) {
    if (outlineEnabled_) {
        if (outline) {
            outline_.push_back(
                {{std::move(outline->title), static_cast<int>(page_), outline->level}, false});
            outlineDepth_ = outline->level + 1;
        }
        if (pageOutlinePending_) {
            outline_.push_back({{"", static_cast<int>(page_), outlineDepth_}, true});
            pageOutlinePending_ = false;
        }
    }
    // The request is cleared after first use. When PlaceAt emits a band in several pieces, only
    // the first piece records the outline entry.
    outline.reset();
    PageCanvas canvas(builder_, page_, pendingTexts_);
    box.Emit(canvas, compiled_.PrintableArea().x, y_);
    y_ += box.Height();
    // A group without a header band places an empty box for its outline entry only.
    if (!box.Fragments().empty() || box.Height() > 0) {
        bodyStarted_ = true;
    }
}

void PageComposer::Place(const BandBox& box, std::optional<OutlineRequest> outline) {
    if (!holding_) {
        PlaceAt(box, CurrentRecord(), std::move(outline));
        return;
    }
    // Each held band keeps its record number, so pages started while placing it later show that
    // record.
    held_.push_back({box, CurrentRecord(), std::move(outline)});
    heldHeight_ += box.Height();
    if (heldHeight_ > BodyHeight() + LayoutTolerance) {
        // Too tall for any page: the group cannot be kept together, so it flows on from here.
        holding_ = false;
        for (HeldBand& band : held_) {
            PlaceAt(band.box, band.recordNumber, std::move(band.outline));
        }
        held_.clear();
    }
}

void PageComposer::PlaceAt(const BandBox& box, int recordNumber,
                           std::optional<OutlineRequest> outline) {
    // rest owns each remainder, and current points into it for the next pass of the loop.
    const BandBox* current = &box;
    std::optional<BandBox> rest;
    while (true) {
        double available = bodyBottom_ - y_;
        double height = current->Height();
        if (height <= available + LayoutTolerance) {
            Emit(*current, outline);
            return;
        }
        double pageSpace = pageSpace_;
        double cut = current->LargestCut(available, pageSpace);
        // pageSpace_ is the room a new page would give, which lets the band decide whether moving
        // a row whole could help.
        PageBreakAction action = PageBreakRule::Decide({height, available, cut, AtPageTop()});
        if (action == PageBreakAction::NewPage) {
            StartPage(recordNumber);
            continue;
        }
        if (action == PageBreakAction::ForceSplit) {
            cut = current->ForcedCut(available);
            // A forced cut is made on an empty page, so that page's available space also serves as
            // its new-page room.
            pageSpace = available;
        }
        auto [piece, remainder] = current->Split(cut, pageSpace);
        if (remainder && !HasContent(piece)) {
            // No progress from this cut: on an empty page the band goes whole, else it moves on.
            if (AtPageTop()) {
                Emit(*current, outline);
                return;
            }
            StartPage(recordNumber);
            continue;
        }
        Emit(piece, outline);
        if (!remainder) {
            return;
        }
        rest = std::move(*remainder);
        current = &*rest;
        // Every piece that leaves a remainder ends its page.
        StartPage(recordNumber);
    }
}

void PageComposer::OpenGroup(const CompiledGroup& group) { openGroups_.push_back(&group); }

// outlineDepth_ is capped at the closed group's index, so later page entries nest no deeper than
// that group's level.
void PageComposer::CloseGroup(const CompiledGroup& group) {
    openGroups_.erase(std::remove(openGroups_.begin(), openGroups_.end(), &group),
                      openGroups_.end());
    const std::vector<CompiledGroup>& groups = compiled_.Groups();
    for (std::size_t index = 0; index < groups.size(); ++index) {
        if (&groups[index] == &group) {
            outlineDepth_ = std::min(outlineDepth_, static_cast<int>(index));
        }
    }
}

// At the page top, the current page joins the new numbering group. Otherwise the next page starts
// it.
void PageComposer::RestartPageNumbers() {
    ++numberingGroup_;
    if (AtPageTop()) {
        numberingGroupOfPage_.back() = numberingGroup_;
    }
}

void PageComposer::Hold() {
    // Depth is counted so that nested keep-together groups are held by the outermost one. Nothing
    // is held at the page top, since a new page would give no more room.
    if (holdDepth_++ == 0 && !AtPageTop()) {
        holding_ = true;
        heldHeight_ = 0;
    }
}

void PageComposer::Release() {
    // Only the outermost Release of an active hold places the held bands.
    if (holdDepth_ == 0 || --holdDepth_ > 0 || !holding_) {
        return;
    }
    holding_ = false;
    if (held_.empty()) {
        return;
    }
    double available = bodyBottom_ - y_;
    // The group moves to a new page only if it misses here but fits a whole body. Taller groups
    // are placed here and split.
    if (heldHeight_ > available + LayoutTolerance &&
        heldHeight_ <= BodyHeight() + LayoutTolerance) {
        StartPage(held_.front().recordNumber);
    }
    for (HeldBand& band : held_) {
        PlaceAt(band.box, band.recordNumber, std::move(band.outline));
    }
    held_.clear();
}

void PageComposer::NoteItemsOnPage(std::size_t items) {
    std::atomic<std::size_t>& hint = compiled_.PageItemsHint();
    std::size_t known = hint.load(std::memory_order_relaxed);
    // The loop raises the shared hint to the largest page seen. A failed exchange reloads known
    // and retries while items is still larger.
    while (items > known && !hint.compare_exchange_weak(known, items, std::memory_order_relaxed)) {
    }
}

std::shared_ptr<const Document> PageComposer::Finish() {
    if (builder_.PageCount() > 0) {
        NoteItemsOnPage(builder_.Items(page_).size());
    }
    if (pageOutlinePending_) {
        outline_.push_back({{"", static_cast<int>(page_), outlineDepth_}, true});
        pageOutlinePending_ = false;
    }
    // Every pending page text is rewritten with its page's number and count, which are known only
    // now.
    std::vector<PageNumbers> numbers = PageNumbering::Number(numberingGroupOfPage_);
    for (const PendingPageText& text : pendingTexts_) {
        auto& run = std::get<TextRun>(builder_.Items(text.page)[text.item]);
        run.text = PageNumbering::Format(*text.format, numbers[text.page]);
    }
    const std::string& pageTitle = compiled_.Settings().outlinePageTitle;
    for (OutlineItem& item : outline_) {
        // Page entries are titled from the template's page title format, using each page's
        // numbers.
        if (item.isPage) {
            item.entry.title = PageNumbering::Format(
                pageTitle, numbers[static_cast<std::size_t>(item.entry.pageIndex)]);
        }
        builder_.AddOutlineEntry(std::move(item.entry));
    }
    return builder_.Finish();
}

}  // namespace trevolan::report
