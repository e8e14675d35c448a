/*
 * Renders a compiled template into a document. It maps each pipeline slot to a bound view, with
 * the caller's main pipeline name replacing the template's main slot, and resolves every field
 * reference against its slot's view. Views and fields then go to a BandFiller. A PageComposer
 * places filled bands onto a DocumentBuilder's pages, while a GroupWalker drives MainListener
 * through the main view's records, or through one pass without data. MainListener turns header,
 * detail and footer events into composer calls for numbering restarts, page breaks, keep-together
 * holds and outline entries. The summary is placed last, then the document is finished and the
 * main cursor restored.
 */
#include "report/layout/layout_engine.h"

#include "platform/convert.h"
#include "report/layout/layout_group_walker.h"
#include "report/layout/layout_page_composer.h"

namespace trevolan::report {

namespace {

// The main report's bands, in the order the records run through the groups.
class MainListener : public GroupListener {
public:
    MainListener(const CompiledTemplate& compiled, const BandFiller& filler, PageComposer& composer,
                 Dataset* mainView)
        : compiled_(compiled), filler_(filler), composer_(composer), mainView_(mainView) {}

    // The steps run in a fixed order. Numbering restarts before any new page, so a page started
    // here takes the new numbering group. Hold comes before the header is placed, so the header
    // stays with the group it opens. A new page is only forced when something is already on the
    // current one, so no blank page is produced.
    void GroupHeader(std::size_t index) override {
        const CompiledGroup& group = compiled_.Groups()[index];
        const Group& settings = *group.source;
        if (settings.resetPageNumber) {
            composer_.RestartPageNumbers();
        }
        if (settings.newPage && !composer_.AtPageTop()) {
            composer_.NewPage();
        }
        if (settings.keepTogether) {
            composer_.Hold();
        }
        // The outline level is the group's index, so outer groups get shallower entries.
        OutlineRequest outline{OutlineTitle(group), static_cast<int>(index)};
        // Without a header band an empty box is still placed, because it carries the group's
        // outline request to the composer.
        composer_.Place(group.header ? filler_.Fill(*group.header) : BandBox(), std::move(outline));
        // The group is registered only after its header is placed. A page break inside the header
        // itself therefore does not reprint that header above its own remainder.
        composer_.OpenGroup(group);
    }

    void Detail() override { composer_.Place(filler_.Fill(compiled_.Detail())); }

    void GroupFooter(std::size_t index) override {
        const CompiledGroup& group = compiled_.Groups()[index];
        if (group.footer) {
            composer_.Place(filler_.Fill(*group.footer));
        }
        // Held bands are placed while the group is still open, so its header can print again
        // on a page they run onto.
        if (group.source->keepTogether) {
            composer_.Release();
        }
        composer_.CloseGroup(group);
    }

private:
    // The title comes from the first of these that applies: the group's composed outline
    // expression, then the break field's current value, then the main view's record number. A
    // per-record group has no field slot and so gets the record number. Without a main view the
    // title is "1".
    std::string OutlineTitle(const CompiledGroup& group) const {
        if (!group.outlineTitle.empty()) {
            return filler_.Compose(group.outlineTitle);
        }
        if (group.fieldSlot >= 0) {
            return std::string(filler_.FieldValue(group.fieldSlot));
        }
        return IntToStr(mainView_ != nullptr ? mainView_->RecNo() : 1);
    }

    const CompiledTemplate& compiled_;
    const BandFiller& filler_;
    PageComposer& composer_;
    Dataset* mainView_;
};

}  // namespace

LayoutResult LayoutEngine::Render(const CompiledTemplate& compiled, const PipelineSet& pipelines,
                                  const PictureOverrides& pictures,
                                  std::shared_ptr<const TextMeasurer> measurer) {
    LayoutResult result;
    const std::vector<std::string>& names = compiled.Pipelines();
    // The override goes into a copy, so the compiled template's own pipeline names stay as they
    // are.
    std::vector<std::string> slotNames = names;
    if (!pipelines.MainPipeline().empty()) {
        slotNames[CompiledTemplate::MainPipelineSlot] = pipelines.MainPipeline();
    }
    std::vector<Dataset*> views(slotNames.size(), nullptr);
    for (std::size_t slot = 0; slot < slotNames.size(); ++slot) {
        if (!slotNames[slot].empty()) {
            // The reader name only shapes the warning text: an empty reader means the report
            // itself asked for the pipeline.
            const std::string& reader = compiled.PipelineReaders()[slot];
            views[slot] = pipelines.ResolvePipeline(
                slotNames[slot], reader.empty() ? "The report" : "The element \"" + reader + "\"",
                result.warnings);
        }
    }
    std::vector<PipelineField> fields;
    fields.reserve(compiled.Fields().size());
    for (std::size_t index = 0; index < compiled.Fields().size(); ++index) {
        const FieldReference& reference = compiled.Fields()[index];
        std::size_t slot = static_cast<std::size_t>(reference.pipelineSlot);
        // A field whose slot has no view gets a default PipelineField, so its value prints blank.
        if (views[slot] == nullptr) {
            fields.emplace_back();
            continue;
        }
        // The hint lives in the compiled template and is shared by every render of it.
        // ResolveField receives it and the result is stored back, so later renders start from it.
        // Relaxed order is enough because it is only a hint.
        std::atomic<int>& remembered = compiled.FieldHint(index);
        int hint = remembered.load(std::memory_order_relaxed);
        fields.push_back(PipelineSet::ResolveField(*views[slot], slotNames[slot], reference.field,
                                                   reference.reader, result.warnings, hint));
        remembered.store(hint, std::memory_order_relaxed);
    }
    // The main view is read here, before the views vector is moved into the filler below.
    Dataset* mainView = views[CompiledTemplate::MainPipelineSlot];
    // Zero means there is nothing to restore. Only a positive record number is written back at the
    // end.
    int savedRecord = mainView != nullptr ? mainView->RecNo() : 0;

    DocumentBuilder builder(compiled.Size(), measurer);
    BandFiller filler(std::move(views), std::move(fields), pictures, *measurer);
    PageComposer composer(compiled, filler, builder, mainView);
    if (mainView != nullptr) {
        // The cursor goes to the first record before Start, because the first page's bands are
        // filled with the current record.
        mainView->First();
    }
    composer.Start();
    MainListener listener(compiled, filler, composer, mainView);
    if (mainView != nullptr) {
        GroupWalker::Walk(*mainView, compiled.Groups(), filler, listener);
    } else {
        GroupWalker::WalkOnce(compiled.Groups(), listener);
    }
    // The summary follows the walk, so it comes after every group footer.
    if (compiled.Summary()) {
        composer.Place(filler.Fill(*compiled.Summary()));
    }
    result.document = composer.Finish();
    if (mainView != nullptr && savedRecord > 0) {
        mainView->SetRecNo(savedRecord);
    }
    return result;
}

}  // namespace trevolan::report
