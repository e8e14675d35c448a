#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dataset.h"
#include "report/document/document.h"
#include "report/layout/layout_band_box.h"
#include "report/layout/layout_band_filler.h"
#include "report/layout/layout_canvas.h"
#include "report/layout/layout_template.h"

namespace trevolan::report {

// An outline entry that belongs to the page a band lands on.
struct OutlineRequest {
    std::string title;
    int level = 0;
};

// Puts the main report's bands on pages: starts pages with their background, header and footer
// (filled from the main record the page belongs to), breaks bands at the bottom of the body,
// reprints the headers of open groups, keeps groups together where asked, and numbers the pages
// once they are all known.
class PageComposer {
public:
    PageComposer(const CompiledTemplate& compiled, const BandFiller& filler,
                 DocumentBuilder& builder, Dataset* mainView);

    // Starts the first page on the current record.
    void Start();
    void Place(const BandBox& box, std::optional<OutlineRequest> outline = std::nullopt);
    void NewPage();
    // Nothing but page bands and reprinted headers is on the page yet.
    bool AtPageTop() const { return !bodyStarted_; }

    // A group whose header printed and whose footer has not; its header prints again at the top
    // of later pages when the group asks for it.
    void OpenGroup(const CompiledGroup& group);
    void CloseGroup(const CompiledGroup& group);
    // A new instance of the group that restarts page numbers begins here.
    void RestartPageNumbers();
    // Bands placed between Hold and Release go to the next page together when they would not
    // fit on this one but fit on an empty page.
    void Hold();
    void Release();

    // Writes page numbers and counts, adds the outline and ends the document.
    std::shared_ptr<const Document> Finish();

private:
    struct HeldBand {
        BandBox box;
        int recordNumber;
        std::optional<OutlineRequest> outline;
    };
    struct OutlineItem {
        OutlineEntry entry;
        // A page's own entry, titled once page numbers are known.
        bool isPage;
    };

    int CurrentRecord() const;
    void StartPage(int recordNumber);
    // Raises the template's page size hint to items when the page held more.
    void NoteItemsOnPage(std::size_t items);
    void PlaceAt(const BandBox& box, int recordNumber, std::optional<OutlineRequest> outline);
    void Emit(const BandBox& box, std::optional<OutlineRequest>& outline);
    void EmitPageBand(const std::optional<CompiledBand>& band, double x, double y);
    double BodyHeight() const;

    const CompiledTemplate& compiled_;
    const BandFiller& filler_;
    DocumentBuilder& builder_;
    Dataset* mainView_;
    std::vector<PendingPageText> pendingTexts_;
    std::vector<int> numberingGroupOfPage_;
    int numberingGroup_ = 0;
    std::size_t page_ = 0;
    double y_ = 0;
    double bodyBottom_ = 0;
    // The body's space below the reprinted headers at the top of a page.
    double pageSpace_ = 0;
    bool bodyStarted_ = false;
    std::vector<const CompiledGroup*> openGroups_;
    int holdDepth_ = 0;
    bool holding_ = false;
    std::vector<HeldBand> held_;
    double heldHeight_ = 0;
    bool outlineEnabled_ = false;
    bool pageOutlinePending_ = false;
    int outlineDepth_ = 0;
    std::vector<OutlineItem> outline_;
};

}  // namespace trevolan::report
