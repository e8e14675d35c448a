/*
 * Implements the viewer's three outputs as lambdas handed to Run. Run sets the XML and parameters,
 * reads the parameters, fills the datasets, fires DoAfterCarregarDados, checks the parameters and
 * builds a new report, then calls the lambda and DoFinished. Each lambda sets copies and device on
 * the fresh report and sends it through Output(). A failure at any step becomes a message box
 * followed by EAbort.
 */
#include "danfe/nfe_danfe_viewer.h"

#include "foundation/exceptions/exceptions.h"
#include "foundation/text/text_helpers.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "platform/user_interface.h"

namespace trevolan {

void TvlxNFeDanfeViewer::DanfeView(std::string aXML, std::string aParams) {
    Run(std::move(aXML), std::move(aParams), [this] {
        CallOnCreateReport();
        report::Report& report = *GetReport();
        report.SetCopies(1);
        report.SetDevice(report::DeviceType::Screen);
        Output().Print(report);
    });
}

void TvlxNFeDanfeViewer::DanfeExportar(std::string aXML, std::string aParams) {
    Run(std::move(aXML), std::move(aParams), [this] {
        report::Report& report = *GetReport();
        report.SetCopies(1);
        // The current parameters decide the file, never one kept from an earlier run.
        SetSalvarComo(GetValueFromText(GetParams(), "SalvarComo"));
        if (!GetSalvarComo().empty()) {
            report.SetDevice(report::DeviceType::Pdf);
            report.SetPdfFileName(ResolvePath(GetSalvarComo()));
            report.SetShowPrintDialog(false);
        }
        report.SetShowCancelDialog(false);
        Output().Print(report);
    });
}

void TvlxNFeDanfeViewer::DanfeImprimir(std::string aXML, std::string aParams) {
    Run(std::move(aXML), std::move(aParams), [this] {
        CallOnCreateReport();
        report::Report& report = *GetReport();
        if (!GetImpressora().empty()) {
            report.SetPrinterName(GetImpressora());
            report.SetShowPrintDialog(false);
        }
        report.SetCopies(GetQtdeCopias());
        report.SetDevice(report::DeviceType::Printer);
        Output().Print(report);
    });
}

void TvlxNFeDanfeViewer::Run(std::string aXML, std::string aParams,
                             const std::function<void()>& output) {
    try {
        SetXML(std::move(aXML));
        SetParams(std::move(aParams));
        // Parameters come before the datasets because they choose the reader's manual version and
        // settings, which CarregarDados then uses.
        CarregarParametros();
        CarregarDados();
        DoAfterCarregarDados(*this);
        // CheckParams must follow CarregarDados, which is what hands the datasets to the driver;
        // before that the list would be empty and the check would fail.
        CheckParams();
        // CreateReport replaces the report returned by GetReport, so the output lambda always
        // works on this run's report.
        CreateReport();
        output();
        DoFinished(*this);
    } catch (const EvlxNFeReportException& failure) {
        CurrentUserInterface().ShowInformation(failure.Message());
        // The message has already been shown, so EAbort only tells callers to stop without another
        // box.
        throw EAbort();
    } catch (const EAbort&) {
        // Already reported by whoever aborted.
        throw;
    } catch (const std::exception& failure) {
        // The general text for the user; the cause for whoever looks at the details.
        CurrentUserInterface().ShowError("Erro ao visualizar a NFe.", failure.what());
        throw EAbort();
    } catch (...) {
        // An exception outside std::exception carries no text, so only the general message is
        // shown.
        CurrentUserInterface().ShowError("Erro ao visualizar a NFe.");
        throw EAbort();
    }
}

void TvlxNFeDanfeViewer::CallOnCreateReport() {
    if (FOnCreateReport) {
        FOnCreateReport(GetReport());
    }
}

}  // namespace trevolan
