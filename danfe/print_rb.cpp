#include "danfe/print_rb.h"

#include <optional>

#include "foundation/exceptions/exceptions.h"
#include "platform/exception.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/user_interface.h"
#include "report/front_end.h"

namespace trevolan {

namespace {

// The report engine's own devices.
class EngineOutput : public TvlxPrintRB::ReportOutput {
public:
    void Print(report::Report& report) override { report.Print(); }
    void ShowDesigner(report::Report& report) override { report.ShowDesigner(); }
};

EngineOutput engineOutput;

// A report together with the datasets its pipelines read, so that whoever keeps the report keeps
// its data as well.
struct BoundReport {
    DataSourceList dataSources;
    report::Report report;
};

}  // namespace

TvlxPrintRB::TvlxPrintRB() : output_(&engineOutput) {
    // The engine's fonts start loading now, on a thread of their own, while the caller hands
    // over the invoice and the parameters.
    report::Report::SharedMeasurer();
}

TvlxPrintRB::~TvlxPrintRB() = default;

bool TvlxPrintRB::CheckParams() {
    if (FDataSources.empty()) {
        throw EvlxPrintRBException("A propriedade DataSets está vazia");
    }
    if (!FileExists(ResolvePath(FArquivoRtm))) {
        throw EvlxPrintRBException::CreateFmt("Arquivo %s não foi encontrado.", {FArquivoRtm});
    }
    return true;
}

void TvlxPrintRB::CreateReport() {
    auto bound = std::make_shared<BoundReport>();
    bound->dataSources = FDataSources;
    FReport = std::shared_ptr<report::Report>(bound, &bound->report);
    for (const std::shared_ptr<Dataset>& dataSource : FDataSources) {
        FReport->BindPipeline(dataSource->Name(), *dataSource);
    }
    CarregarTemplate();
    if (!FDataSources.empty()) {
        FReport->SetMainPipeline(FDataSources.front()->Name());
    }
}

void TvlxPrintRB::CarregarTemplate() { FReport->LoadTemplate(FArquivoRtm); }

void TvlxPrintRB::Visualizar() {
    CheckParams();
    CreateReport();
    FReport->SetCopies(FQtdeCopias);
    FReport->SetDevice(report::DeviceType::Screen);
    Output().Print(*FReport);
}

void TvlxPrintRB::Imprimir() {
    CheckParams();
    CreateReport();
    if (!FImpressora.empty()) {
        FReport->SetPrinterName(FImpressora);
        FReport->SetShowPrintDialog(false);
    }
    FReport->SetCopies(FQtdeCopias);
    FReport->SetDevice(report::DeviceType::Printer);
    Output().Print(*FReport);
}

void TvlxPrintRB::Exportar() {
    CheckParams();
    CreateReport();
    FReport->SetCopies(1);
    if (FSalvarComo.empty()) {
        FSalvarComo = AskExportFile();
    }
    FReport->SetDevice(report::DeviceType::Pdf);
    FReport->SetPdfFileName(ResolvePath(FSalvarComo));
    FReport->SetShowPrintDialog(false);
    FReport->SetShowCancelDialog(false);
    Output().Print(*FReport);
}

void TvlxPrintRB::Editar() {
    CheckParams();
    CreateReport();
    Output().ShowDesigner(*FReport);
}

std::string TvlxPrintRB::DefaultExportFileName() { return "danfe.pdf"; }

// Callers rely on the PDF existing after an export, so a question nobody can answer fails
// plainly, and a cancelled one ends the action without writing anything.
std::string TvlxPrintRB::AskExportFile() {
    if (report::RegisteredFrontEnd() == nullptr) {
        throw EvlxPrintRBException("Nenhuma pasta foi informada para exportar o arquivo PDF.");
    }
    std::optional<std::string> folder = CurrentUserInterface().AskFolder("");
    if (!folder) {
        throw EAbort();
    }
    return IncludeTrailingSeparator(NormalizeSeparators(*folder)) + DefaultExportFileName();
}

}  // namespace trevolan
