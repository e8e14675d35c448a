#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset.h"
#include "report/template/pipeline_field.h"

namespace trevolan::report {

// The named pipelines a report reads: dataset views bound under the names templates use
// ("Dados", "DadosItens"), found without regard to case, and the main pipeline. The views stay
// the caller's and must outlive every render that uses them. A name that nothing is bound to, or
// a field a view does not have, reads as blank and leaves a warning.
class PipelineSet {
public:
    // Replaces a view bound under the same name.
    void Bind(std::string name, Dataset& view);
    std::size_t Count() const { return pipelines_.size(); }

    // Empty: the template's main pipeline decides.
    void SetMainPipeline(std::string name) { mainPipeline_ = std::move(name); }
    const std::string& MainPipeline() const { return mainPipeline_; }

    // nullptr when nothing is bound under the name.
    Dataset* Find(std::string_view name) const;

    // nullptr, with a warning, when nothing is bound under the name. who opens the warning
    // ("The element \"nNF\"").
    Dataset* ResolvePipeline(std::string_view pipeline, std::string_view who,
                             std::vector<std::string>& warnings) const;
    // Looks a field of a pipeline's view up once for reading record after record. hint is where
    // the field was found before (views of the same shape keep their fields in place); it is
    // checked by its exact name before the name is looked up without regard to case, and is
    // updated. Unbound, with a warning naming the reading element, when the view has no such
    // field.
    static PipelineField ResolveField(const Dataset& view, std::string_view pipeline,
                                      std::string_view field, std::string_view element,
                                      std::vector<std::string>& warnings, int& hint);

private:
    struct Binding {
        std::string name;
        Dataset* view;
    };
    std::vector<Binding> pipelines_;
    std::string mainPipeline_;
};

}  // namespace trevolan::report
