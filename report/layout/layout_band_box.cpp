/*
 * Lays out one band's positioned fragments on pages: a BandBox reports how much of itself the
 * current page can take (LargestCut, ForcedCut), splits at a cut into a piece and a rest (Split),
 * and draws its fragments onto a PageCanvas (Emit). A fragment is either a run of lines from a
 * shaped memo text, or a range of a subreport flow that splits by its own rules, or an element
 * stretched to the band's bottom, or a fixed item. CutItems turns the fragments into cut items for
 * BandCut, in the same order, so plan placements line up with fragments by index. After a split,
 * the fragments of the rest are moved up to the rest's origin and their vertical shifts are
 * resolved again.
 */
#include "report/layout/layout_band_box.h"

#include <algorithm>

#include "report/layout/layout_band_cut.h"
#include "report/layout/layout_flow.h"
#include "report/layout/layout_row_break.h"
#include "report/layout/layout_shift.h"
#include "report/layout/layout_tolerance_p.h"

namespace trevolan::report {

namespace {

bool IsMemoPart(const Fragment& fragment) { return fragment.memo != nullptr; }

// Height of the lines first to first + count of a shaped text.
double LinesHeight(const TextMetrics& metrics, std::size_t first, std::size_t count) {
    // Returns 0 for no lines or a start past the end. count is clamped to the lines that exist.
    if (count == 0 || first >= metrics.lines.size()) {
        return 0;
    }
    const TextLine& last = metrics.lines[std::min(first + count, metrics.lines.size()) - 1];
    // Measured from the top of the first line to the bottom of the last one. For example, with
    // lines at tops 0, 12 and 24, each 12 high, first 1 with count 5 gives 24.
    return last.top + last.height - metrics.lines[first].top;
}

// Whole lines of a memo fragment that fit in height.
std::size_t MemoLinesThatFit(const Fragment& fragment, double height) {
    const TextMetrics& metrics = *fragment.memo->metrics;
    std::size_t count = 0;
    // Counts whole lines from firstLine, stopping at the first one whose bottom lies beyond height
    // plus the tolerance.
    while (count < fragment.lineCount &&
           LinesHeight(metrics, fragment.firstLine, count + 1) <= height + LayoutTolerance) {
        ++count;
    }
    return count;
}

double MemoCut(const Fragment& fragment, double available) {
    // The whole fragment fits, so no cut is needed.
    if (available >= fragment.height - LayoutTolerance) {
        return fragment.height;
    }
    std::size_t lines = MemoLinesThatFit(fragment, available);
    if (lines == fragment.lineCount) {
        // Only the empty space below the text is left over.
        return available;
    }
    // The cut falls at the bottom of the last whole line that fits. If not even one line fits, the
    // result is 0.
    return LinesHeight(*fragment.memo->metrics, fragment.firstLine, lines);
}

// Rules reach the bottom of the band, however far it stretched.
std::vector<CutItem> CutItems(const std::vector<Fragment>& fragments, double bandHeight,
                              double pageSpace) {
    // The cut functions capture fragments by reference, so the items are valid only while that
    // vector lives.
    std::vector<CutItem> items;
    items.reserve(fragments.size());
    for (const Fragment& fragment : fragments) {
        CutItem item;
        item.top = fragment.top;
        item.height = fragment.height;
        if (fragment.element->followsBand) {
            item.role = CutRole::FollowsBand;
            // A stretched element spans from its top to the band's bottom less its bottom gap,
            // never less than 0.
            item.height = std::max(0.0, bandHeight - fragment.element->bottomGap - fragment.top);
        } else if (IsMemoPart(fragment)) {
            item.role = CutRole::Splittable;
            item.largestCut = [&fragment](double available) {
                return MemoCut(fragment, available);
            };
            // firstCut is the smallest cut that takes any content: one line for a memo, and the
            // flow's forced cut for a subreport.
            item.firstCut = LinesHeight(*fragment.memo->metrics, fragment.firstLine, 1);
        } else if (fragment.flow) {
            item.role = CutRole::Splittable;
            item.largestCut = [&fragment, pageSpace](double available) {
                return fragment.flow->LargestCut(fragment.range, available, pageSpace);
            };
            item.firstCut = fragment.flow->ForcedCut(fragment.range, 0);
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::string MemoText(const Fragment& fragment) {
    const TextMetrics& metrics = *fragment.memo->metrics;
    const std::string& text = fragment.memo->text;
    // Returns the full string, not one rebuilt from line byte ranges.
    if (fragment.firstLine == 0 && fragment.lineCount == metrics.lines.size()) {
        // The whole text, so the player finds the layout the measure made.
        return text;
    }
    // A fragment with no lines, or one starting past the end, draws nothing.
    if (fragment.lineCount == 0 || fragment.firstLine >= metrics.lines.size()) {
        return "";
    }
    const TextLine& first = metrics.lines[fragment.firstLine];
    const TextLine& last =
        metrics.lines[std::min(fragment.firstLine + fragment.lineCount, metrics.lines.size()) - 1];
    // Bytes from the first line's start to the last line's end, clamped to the text's size.
    std::size_t end = std::min(last.startByte + last.lengthBytes, text.size());
    return end > first.startByte ? text.substr(first.startByte, end - first.startByte)
                                 : std::string();
}

void EmitText(const Fragment& fragment, PageCanvas& canvas, double x, double y) {
    const CompiledElement& element = *fragment.element;
    PageBox box{x + element.box.x, y + fragment.top, element.box.width, fragment.height};
    // The background is added before the text so the text is drawn over it, and it is added even
    // when the text turns out empty.
    if (element.background) {
        Rectangle background;
        background.box = box;
        background.strokeWidthPoints = 0;
        background.fill = element.background;
        canvas.Add(background);
    }
    TextRun run;
    run.box = box;
    run.style = element.style;
    // A size greater than 0 on the fragment replaces the style's font size.
    if (fragment.fontSizePoints > 0) {
        run.style.font.sizePoints = fragment.fontSizePoints;
    }
    run.colour = element.colour;
    run.rotation = element.rotation;
    run.clip = element.clip;
    switch (element.kind) {
        case ElementKind::Label:
            run.text = element.text;
            break;
        case ElementKind::SystemVariable:
            // Page-number text goes to AddPageText with the element's text, instead of being added
            // as a plain run.
            if (element.showsPageNumbers) {
                canvas.AddPageText(std::move(run), element.text);
                return;
            }
            run.text = element.text;
            break;
        case ElementKind::Memo:
            run.text = IsMemoPart(fragment) ? MemoText(fragment) : fragment.text;
            break;
        default:
            run.text = fragment.text;
            break;
    }
    // Empty text adds no run.
    if (!run.text.empty()) {
        canvas.Add(std::move(run));
    }
}

void EmitFragment(const Fragment& fragment, PageCanvas& canvas, double x, double y,
                  double bandHeight) {
    const CompiledElement& element = *fragment.element;
    double left = x + element.box.x;
    double top = y + fragment.top;
    double height = fragment.height;
    // Elements that follow the band are stretched to its current height, the same way CutItems
    // does it.
    if (element.followsBand) {
        height = std::max(0.0, bandHeight - element.bottomGap - fragment.top);
    }
    switch (element.kind) {
        case ElementKind::Label:
        case ElementKind::DataText:
        case ElementKind::Memo:
        case ElementKind::SystemVariable:
            EmitText(fragment, canvas, x, y);
            break;
        case ElementKind::Image:
            if (fragment.picture) {
                Image image;
                image.box = {left, top, element.box.width, height};
                image.image = fragment.picture;
                image.scaling = element.scaling;
                image.placement = element.placement;
                canvas.Add(std::move(image));
            }
            break;
        case ElementKind::BarCode:
            if (!fragment.text.empty()) {
                BarCode barCode;
                barCode.box = {left, top, element.box.width, height};
                barCode.data = fragment.text;
                barCode.moduleWidthPoints = element.moduleWidthPoints;
                barCode.quietZoneModules = element.quietZoneModules;
                barCode.alignment = element.barAlignment;
                barCode.colour = element.colour;
                canvas.Add(std::move(barCode));
            }
            break;
        case ElementKind::Line: {
            Line line;
            line.from = {left, top};
            // A horizontal line spans the box width. A vertical line spans the possibly stretched
            // height.
            line.to = element.orientation == LineOrientation::Horizontal
                          ? PagePoint{left + element.box.width, top}
                          : PagePoint{left, top + height};
            line.widthPoints = element.penWidthPoints;
            line.style = element.lineStyle;
            line.colour = element.colour;
            canvas.Add(line);
            break;
        }
        case ElementKind::Rectangle: {
            Rectangle rectangle;
            rectangle.box = {left, top, element.box.width, height};
            rectangle.strokeWidthPoints = element.penWidthPoints;
            rectangle.stroke = element.colour;
            rectangle.fill = element.fill;
            rectangle.cornerRadiusPoints = element.cornerRadiusPoints;
            canvas.Add(rectangle);
            break;
        }
        case ElementKind::Subreport:
            if (fragment.flow) {
                // A subreport draws its own range at the fragment's corner.
                fragment.flow->Emit(fragment.range, canvas, left, top);
            }
            break;
    }
}

}  // namespace

double BandBox::LargestCut(double available, double pageSpace) const {
    // 0 means none of the band goes on this page.
    if (!canSplit_) {
        return 0;
    }
    // A band of text alone is a row: it goes whole to the next page when one holds it. A band
    // that holds subreports is cut between their rows, which decide for themselves.
    bool holdsRows = std::any_of(fragments_.begin(), fragments_.end(),
                                 [](const Fragment& fragment) { return fragment.flow != nullptr; });
    // Only a band without subreports asks the row rule. If the rule says to move the band whole,
    // nothing is cut here.
    if (!holdsRows &&
        RowBreakRule::Decide({height_, available, pageSpace}) == RowBreakAction::MoveWhole) {
        return 0;
    }
    return BandCut::Find(CutItems(fragments_, height_, pageSpace), available);
}

double BandBox::ForcedCut(double available) const {
    if (!canSplit_) {
        // A band that cannot split must be placed whole.
        return height_;
    }
    // Forced cuts are made on an empty page, whose space is all there is.
    return BandCut::Forced(CutItems(fragments_, height_, available), available);
}

std::pair<BandBox, std::optional<BandBox>> BandBox::Split(double cut, double pageSpace) const {
    // A cut at or near the full height leaves the band as it is, with no rest.
    if (!canSplit_ || cut >= height_ - LayoutTolerance) {
        return {*this, std::nullopt};
    }
    std::vector<CutItem> items = CutItems(fragments_, height_, pageSpace);
    // plan.placements is indexed like fragments_, because CutItems keeps their order.
    CutPlan plan = BandCut::Plan(items, cut);
    std::vector<Fragment> piece;
    std::vector<Fragment> rest;
    // For the shifts of the rest: where each of its fragments would sit had nothing grown.
    std::vector<ShiftItem> restShifts;
    std::vector<int> restIndex(fragments_.size(), -1);
    double origin = plan.restOrigin;
    for (std::size_t index = 0; index < fragments_.size(); ++index) {
        const Fragment& fragment = fragments_[index];
        const CutPlacement& placement = plan.placements[index];
        // Stretched elements are never cut. They appear on both sides and are stretched again to
        // each box's height.
        bool cutHere = placement.side == CutSide::Both && !fragment.element->followsBand;
        std::size_t linesAbove = 0;
        std::pair<FlowRange, std::optional<FlowRange>> flowParts;
        if (cutHere && IsMemoPart(fragment)) {
            // The memo's lines above the cut are counted once and used for both halves.
            linesAbove = MemoLinesThatFit(fragment, placement.cutAt);
        } else if (cutHere && fragment.flow) {
            flowParts = fragment.flow->Split(fragment.range, placement.cutAt, pageSpace);
        }
        if (placement.side == CutSide::Piece || placement.side == CutSide::Both) {
            Fragment above = fragment;
            if (cutHere) {
                above.height = placement.cutAt;
                if (IsMemoPart(fragment)) {
                    above.lineCount = linesAbove;
                } else if (fragment.flow) {
                    above.range = flowParts.first;
                    above.height = flowParts.first.height;
                }
            }
            // Anchors are cleared in the piece, whose fragments are not shifted again.
            above.anchor = -1;
            piece.push_back(std::move(above));
        }
        if (placement.side == CutSide::Rest || placement.side == CutSide::Both) {
            Fragment below = fragment;
            double expectedHeight = fragment.height;
            if (fragment.element->followsBand) {
                // Stretched elements move up by the rest's origin and are clamped at 0.
                below.top = std::max(0.0, fragment.top - origin);
            } else if (cutHere) {
                below.top = fragment.top + placement.cutAt - origin;
                expectedHeight = fragment.height - placement.cutAt;
                below.height = expectedHeight;
                if (IsMemoPart(fragment)) {
                    below.firstLine = fragment.firstLine + linesAbove;
                    below.lineCount = fragment.lineCount - linesAbove;
                } else if (fragment.flow) {
                    if (!flowParts.second) {
                        // A flow with nothing below the cut leaves no fragment in the rest, so its
                        // restIndex stays -1.
                        continue;
                    }
                    below.range = *flowParts.second;
                    below.height = flowParts.second->height;
                }
            } else {
                below.top = fragment.top - origin;
            }
            restIndex[index] = static_cast<int>(rest.size());
            // Records where the fragment would sit at its expected height. A flow part whose real
            // height differs makes the resolver move whatever is anchored below it.
            restShifts.push_back({below.top, expectedHeight, below.height, -1});
            rest.push_back(std::move(below));
        }
    }
    BandBox pieceBox(std::move(piece), plan.pieceHeight, true);
    bool restHasContent = std::any_of(rest.begin(), rest.end(), [](const Fragment& fragment) {
        return !fragment.element->followsBand;
    });
    // A rest holding only stretched elements has no content and is dropped.
    if (!plan.hasRest || !restHasContent) {
        return {std::move(pieceBox), std::nullopt};
    }
    for (std::size_t index = 0; index < fragments_.size(); ++index) {
        int anchor = fragments_[index].anchor;
        if (restIndex[index] >= 0 && anchor >= 0) {
            // Anchors are remapped to rest indices. An anchor to a fragment absent from the rest
            // becomes -1.
            int restAnchor = restIndex[static_cast<std::size_t>(anchor)];
            rest[static_cast<std::size_t>(restIndex[index])].anchor = restAnchor;
            restShifts[static_cast<std::size_t>(restIndex[index])].anchor = restAnchor;
        }
    }
    std::vector<double> tops = ShiftResolver::Resolve(restShifts);
    double growth = 0;
    double lowest = 0;
    for (std::size_t index = 0; index < rest.size(); ++index) {
        rest[index].top = tops[index];
        if (!rest[index].element->followsBand) {
            double bottom = tops[index] + rest[index].height;
            // growth is the furthest that any content fragment now ends below its expected bottom.
            growth = std::max(
                growth, bottom - (restShifts[index].designTop + restShifts[index].designHeight));
            lowest = std::max(lowest, bottom);
        }
    }
    // For example, height 100, origin 40, growth 5 and lowest bottom 50 give max(65, 50) = 65.
    double height = std::max(height_ - origin + growth, lowest);
    return {std::move(pieceBox), BandBox(std::move(rest), height, true)};
}

void BandBox::Emit(PageCanvas& canvas, double x, double y) const {
    for (const Fragment& fragment : fragments_) {
        // Each fragment receives the band's height so that stretched elements reach its bottom.
        EmitFragment(fragment, canvas, x, y, height_);
    }
}

}  // namespace trevolan::report
