/*
 * Binds dataset views under pipeline names that are compared without regard to case, and resolves
 * pipelines and fields for the layout. A missing pipeline or field reads as blank and adds a
 * warning to the caller's list, where each exact text appears only once.
 */
#include "report/template/pipeline_set.h"

#include <algorithm>

#include "platform/text.h"

namespace trevolan::report {

namespace {

void Warn(std::vector<std::string>& warnings, std::string warning) {
    // The same text is added only once, so a field read on every record warns once, in the order
    // of first occurrence.
    if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) {
        warnings.push_back(std::move(warning));
    }
}

}  // namespace

void PipelineSet::Bind(std::string name, Dataset& view) {
    for (Binding& binding : pipelines_) {
        // A rebind under a different case keeps the spelling of the first binding.
        if (SameText(binding.name, name)) {
            binding.view = &view;
            return;
        }
    }
    pipelines_.push_back({std::move(name), &view});
}

Dataset* PipelineSet::Find(std::string_view name) const {
    for (const Binding& binding : pipelines_) {
        if (SameText(binding.name, name)) {
            return binding.view;
        }
    }
    return nullptr;
}

Dataset* PipelineSet::ResolvePipeline(std::string_view pipeline, std::string_view who,
                                      std::vector<std::string>& warnings) const {
    Dataset* view = Find(pipeline);
    if (view == nullptr) {
        Warn(warnings, std::string(who) + " reads the pipeline \"" + std::string(pipeline) +
                           "\", which is not bound; it prints blank.");
    }
    return view;
}

PipelineField PipelineSet::ResolveField(const Dataset& view, std::string_view pipeline,
                                        std::string_view field, std::string_view element,
                                        std::vector<std::string>& warnings, int& hint) {
    int index = hint;
    // The hint is trusted only if it is in range and its name matches exactly. For example, with
    // hint 3 and field 3 named "nNF", a read of "nNF" skips the lookup, while "NNF" falls back to
    // FieldIndex.
    if (index < 0 || index >= view.FieldCount() || view.Fields(index).Name() != field) {
        index = view.FieldIndex(field);
    }
    // The hint is updated even when the lookup fails, so the next call with it tries the lookup
    // again.
    hint = index;
    if (index < 0) {
        Warn(warnings, "The element \"" + std::string(element) + "\" reads the field \"" +
                           std::string(field) + "\", which the pipeline \"" +
                           std::string(pipeline) + "\" does not have; it prints blank.");
        return {};
    }
    return PipelineField(view, index);
}

}  // namespace trevolan::report
