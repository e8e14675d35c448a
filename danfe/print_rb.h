#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dataset.h"
#include "report/report.h"

namespace trevolan {

// The datasets a report reads, each kept alive by its owner's pointer (an aliasing pointer into
// the data reader that holds it): emptying a list never frees data that another report or the
// current reader still uses.
using DataSourceList = std::vector<std::shared_ptr<Dataset>>;

// The report driver: builds a report over its data sources (one pipeline per dataset, named after
// it) and the template file, and sends it to the screen preview, a printer, a PDF file or the
// designer. It knows nothing of NF-e; the DANFE object fills its data sources and settings before
// each output.
//
// Every output builds a new report, which replaces the previous one; whoever still shows the
// previous one (an embedded preview) keeps it alive through its own pointer, together with the
// datasets it reads.
class TvlxPrintRB {
public:
    // Where a finished report goes: the report engine's own devices unless a test records them.
    class ReportOutput {
    public:
        virtual ~ReportOutput() = default;
        // Sends the report to the device its output settings name.
        virtual void Print(report::Report& report) = 0;
        virtual void ShowDesigner(report::Report& report) = 0;
    };

    TvlxPrintRB();
    virtual ~TvlxPrintRB();
    TvlxPrintRB(const TvlxPrintRB&) = delete;
    TvlxPrintRB& operator=(const TvlxPrintRB&) = delete;

    const DataSourceList& GetDataSources() const { return FDataSources; }
    void SetDataSources(DataSourceList value) { FDataSources = std::move(value); }
    // The template file.
    const std::string& GetArquivoRtm() const { return FArquivoRtm; }
    void SetArquivoRtm(std::string value) { FArquivoRtm = std::move(value); }
    // Copies for the preview and the printer; 0 in a bare driver.
    int GetQtdeCopias() const { return FQtdeCopias; }
    void SetQtdeCopias(int value) { FQtdeCopias = value; }
    // Empty: the template's printer and print-dialog settings.
    const std::string& GetImpressora() const { return FImpressora; }
    void SetImpressora(std::string value) { FImpressora = std::move(value); }
    // The PDF file of Exportar.
    const std::string& GetSalvarComo() const { return FSalvarComo; }
    void SetSalvarComo(std::string value) { FSalvarComo = std::move(value); }

    // The report built by the last CreateReport; nullptr before the first.
    const std::shared_ptr<report::Report>& GetReport() const { return FReport; }

    // Raises EvlxPrintRBException when there are no data sources or no template file; returns
    // true otherwise.
    virtual bool CheckParams();
    // A new report: the data sources bound as pipelines named after their datasets, the
    // template loaded (CarregarTemplate), the first data source as the main pipeline.
    virtual void CreateReport();
    // Loads ArquivoRtm into the report being built.
    virtual void CarregarTemplate();

    // The four outputs; each starts with CheckParams and CreateReport.
    virtual void Imprimir();
    virtual void Visualizar();
    virtual void Editar();
    virtual void Exportar();

    // Replaces the engine's devices; the output must outlive the driver's use of it.
    void SetOutput(ReportOutput& output) { output_ = &output; }

protected:
    ReportOutput& Output() const { return *output_; }
    // The name an export gets in the folder the user chooses when SalvarComo is empty.
    virtual std::string DefaultExportFileName();

private:
    std::string AskExportFile();

    std::shared_ptr<report::Report> FReport;
    DataSourceList FDataSources;
    std::string FArquivoRtm;
    int FQtdeCopias = 0;
    std::string FImpressora;
    std::string FSalvarComo;
    ReportOutput* output_;
};

}  // namespace trevolan
