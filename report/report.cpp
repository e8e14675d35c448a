/*
 * Implements Report, which holds a compiled template, pipeline bindings, picture overrides and
 * output settings, and turns them into a Document through LayoutEngine. A template comes either
 * from LoadTemplate, through TemplateCache, or from SetTemplate, which validates and compiles it
 * here; both go through Adopt, which resets the pictures and the output settings. Render records
 * the layout's warnings. WritePdf and Print render the document and hand it to the PDF device, the
 * screen or the printer. The preview and the designer need a registered front-end, and
 * RequireFrontEnd raises when there is none.
 */
#include "report/report.h"

#include <filesystem>
#include <mutex>

#include "platform/paths.h"
#include "report/document/image_loader.h"
#include "report/layout/layout_engine.h"
#include "report/output/pdf_device.h"
#include "report/output/printer_device.h"
#include "report/text/report_error.h"
#include "report/layout/template_cache.h"

namespace trevolan::report {

namespace {

// what is the feature that opens the error message; callers get a reference, never null.
FrontEnd& RequireFrontEnd(const std::string& what) {
    FrontEnd* frontEnd = RegisteredFrontEnd();
    if (frontEnd == nullptr) {
        throw ReportError(what + " precisa de uma janela, e este programa funciona sem janelas.");
    }
    return *frontEnd;
}

}  // namespace

Report::Report() : Report(SharedMeasurer()) {}

Report::Report(std::shared_ptr<const TextMeasurer> measurer) : measurer_(std::move(measurer)) {
    if (!measurer_) {
        throw ReportError("A report needs a text measurer.");
    }
}

std::shared_ptr<const TextMeasurer> Report::SharedMeasurer() {
    static std::shared_ptr<const TextMeasurer> shared;
    static std::once_flag once;
    // call_once creates the measurer only once, even when several threads ask first at the same
    // time; every later call returns the same pointer.
    std::call_once(once, [] { shared = TextMeasurer::Create(); });
    return shared;
}

void Report::Adopt(std::shared_ptr<const CompiledTemplate> compiled) {
    compiled_ = std::move(compiled);
    // The pictures are keyed by element addresses in the old template, so they cannot carry over
    // to the new one.
    pictures_.clear();
    // The report's output starts as the template's; the driver overrides it per report.
    output_ = static_cast<const OutputSettings&>(compiled_->Settings());
}

void Report::LoadTemplate(const std::string& path) {
    std::string resolved = ResolvePath(path);
    Adopt(TemplateCache::Load(resolved, *measurer_));
    // Set only after Adopt returns, so a load that raises leaves the previous template and path in
    // place.
    templatePath_ = std::move(resolved);
}

void Report::SetTemplate(ReportTemplate reportTemplate) {
    // Validated before compiling, so an invalid template never replaces the current one.
    reportTemplate.Validate();
    Adopt(CompiledTemplate::Create(
        std::make_shared<const ReportTemplate>(std::move(reportTemplate)), *measurer_));
    // With no path, Title falls back to an empty name unless SetTitle was called.
    templatePath_.clear();
}

const CompiledTemplate& Report::Compiled() const {
    if (!compiled_) {
        throw ReportError("O relatório não tem um modelo carregado.");
    }
    return *compiled_;
}

std::string Report::Title() const {
    if (!title_.empty()) {
        return title_;
    }
    // For example, a template at "/modelos/danfe.rtm" gives the title "danfe".
    return std::filesystem::path(templatePath_).stem().string();
}

const ReportTemplate& Report::Template() const { return Compiled().Source(); }

void Report::BindPipeline(std::string name, Dataset& view) {
    pipelines_.Bind(std::move(name), view);
}

void Report::SetMainPipeline(std::string name) { pipelines_.SetMainPipeline(std::move(name)); }

const Element* Report::FindElement(std::string_view name) const {
    return Template().FindElement(name);
}

void Report::SetPicture(const Element& element, std::shared_ptr<const DecodedImage> picture) {
    const Element* own = Template().FindElement(element.name);
    // Compared by address, so an element with the same name from another template, or a copy of
    // it, is refused.
    if (own != &element) {
        throw ReportError("The element \"" + element.name + "\" is not part of this report.");
    }
    if (element.kind != ElementKind::Image) {
        throw ReportError("The element \"" + element.name + "\" is not an image.");
    }
    // Setting a picture again for the same element replaces the previous one.
    pictures_[&element] = std::move(picture);
}

void Report::SetPictureFromFile(const Element& element, const std::string& path) {
    SetPicture(element, ImageLoader::FromFile(path));
}

std::shared_ptr<const Document> Report::Render() {
    LayoutResult result = LayoutEngine::Render(Compiled(), pipelines_, pictures_, measurer_);
    // Each render replaces the previous render's warnings.
    warnings_ = std::move(result.warnings);
    return result.document;
}

void Report::WritePdf(const std::string& path) {
    // Checked before rendering, so a missing file name costs no layout work.
    if (path.empty()) {
        throw ReportError("Nenhum arquivo PDF foi informado para o relatório.");
    }
    std::shared_ptr<const Document> document = Render();
    PdfDevice::WriteFile(*document, path);
}

void Report::Print() {
    switch (output_.device) {
        case DeviceType::Pdf:
            WritePdf(output_.pdfFileName);
            return;
        case DeviceType::Screen: {
            // An attached target takes priority over the front-end, so no front-end is needed in
            // that case.
            if (screenTarget_ != nullptr) {
                screenTarget_->ShowDocument(Render());
                return;
            }
            // The front-end is required before Render runs, so a missing window raises before any
            // layout work.
            FrontEnd& frontEnd = RequireFrontEnd("A visualização de impressão");
            frontEnd.ShowPreview(*this, Render());
            return;
        }
        case DeviceType::Printer: {
            PrintRequest request;
            request.printerName = output_.printerName;
            request.copies = output_.copies;
            request.showPrintDialog = output_.showPrintDialog;
            // The job title is set only when a title exists, so an empty one leaves the request's
            // own default.
            if (std::string title = Title(); !title.empty()) {
                request.jobTitle = std::move(title);
            }
            std::shared_ptr<const Document> document = Render();
            PrinterDevice::Print(*document, request, RegisteredPrintDialog());
            return;
        }
    }
}

void Report::ShowDesigner() {
    // Called only for its check: with no template loaded it raises before the front-end is asked
    // for.
    Compiled();
    RequireFrontEnd("O designer de relatórios").ShowDesigner(*this);
}

}  // namespace trevolan::report
