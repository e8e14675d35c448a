#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dataset.h"
#include "report/document/document.h"
#include "report/front_end.h"
#include "report/layout/layout_band_filler.h"
#include "report/layout/layout_template.h"
#include "report/template/pipeline_set.h"
#include "report/template/template_model.h"
#include "report/text/text_measurer.h"

namespace trevolan::report {

// A report as a driver uses it: load a template, bind dataset views as pipelines, put pictures
// into image elements, choose the device and its settings, then render and send the document to
// the device. Every failure raises ReportError. Reports share one text measurer unless given
// their own, so rendering happens on one thread at a time.
class Report {
public:
    // Measures text with the process's shared measurer.
    Report();
    explicit Report(std::shared_ptr<const TextMeasurer> measurer);

    // The measurer every report shares unless it is given another; made on first use.
    static std::shared_ptr<const TextMeasurer> SharedMeasurer();

    // Reads the template once per process (TemplateCache). A path may use "\", and a relative
    // one is taken from the program folder. The output settings become the template's; pictures
    // set earlier are dropped.
    void LoadTemplate(const std::string& path);
    void SetTemplate(ReportTemplate reportTemplate);
    // The file the template was loaded from, resolved; empty for a template set in memory.
    const std::string& TemplatePath() const { return templatePath_; }
    // Raises when no template is loaded.
    const ReportTemplate& Template() const;

    // Binds a view under a pipeline name; the view must outlive the renders that use it.
    void BindPipeline(std::string name, Dataset& view);
    // Empty: the template's main pipeline.
    void SetMainPipeline(std::string name);
    const PipelineSet& Pipelines() const { return pipelines_; }

    // Case-insensitive; nullptr when the template has no such element.
    const Element* FindElement(std::string_view name) const;
    // Raises when the element is not an image of this report's template.
    void SetPicture(const Element& element, std::shared_ptr<const DecodedImage> picture);
    // Reads a JPEG, PNG, BMP or GIF file into the element; raises naming the file when it cannot.
    void SetPictureFromFile(const Element& element, const std::string& path);

    // The document's name for people: the preview's window title and the print job's name
    // (a DANFE: "NF-e" with its number and series). Empty: the template file's name.
    void SetTitle(std::string title) { title_ = std::move(title); }
    std::string Title() const;

    OutputSettings& Output() { return output_; }
    const OutputSettings& Output() const { return output_; }
    void SetDevice(DeviceType device) { output_.device = device; }
    void SetCopies(int copies) { output_.copies = copies; }
    void SetPrinterName(std::string name) { output_.printerName = std::move(name); }
    void SetShowPrintDialog(bool show) { output_.showPrintDialog = show; }
    void SetShowCancelDialog(bool show) { output_.showCancelDialog = show; }
    void SetPdfFileName(std::string path) { output_.pdfFileName = std::move(path); }

    // Where the screen device shows pages instead of the modal preview (nullptr: the preview).
    // The target must outlive its attachment.
    void AttachScreenTarget(ScreenTarget* target) { screenTarget_ = target; }

    // Lays the report out over its pipelines as they stand now.
    std::shared_ptr<const Document> Render();
    // Of the last render: pipelines and fields the template reads that are not bound.
    const std::vector<std::string>& Warnings() const { return warnings_; }

    // Renders and writes a PDF file (one copy, pictures at their own resolution).
    void WritePdf(const std::string& path);
    // Renders and sends the document to the output device: the PDF file, the screen (the
    // attached target or the preview window) or the printer (through the registered print
    // dialog when it is on and no printer is named; a cancelled dialog prints nothing).
    void Print();
    // The designer of the registered front-end on this report.
    void ShowDesigner();

private:
    void Adopt(std::shared_ptr<const CompiledTemplate> compiled);
    const CompiledTemplate& Compiled() const;

    std::shared_ptr<const TextMeasurer> measurer_;
    std::shared_ptr<const CompiledTemplate> compiled_;
    std::string templatePath_;
    std::string title_;
    PipelineSet pipelines_;
    PictureOverrides pictures_;
    OutputSettings output_;
    ScreenTarget* screenTarget_ = nullptr;
    std::vector<std::string> warnings_;
};

}  // namespace trevolan::report
