#pragma once

#include <functional>
#include <memory>
#include <string>

#include "danfe/nfe_danfe.h"

namespace trevolan {

// Called with the freshly built report before it goes out, so that the viewer can point its
// screen output at the embedded preview (Report::AttachScreenTarget). Whoever keeps the pointer
// keeps the report and the datasets it reads alive.
using TvlxViewerEvent = std::function<void(std::shared_ptr<report::Report> aReport)>;

// The DANFE of the viewer and the console exporter: sends the DANFE straight to the embedded
// preview, a PDF file or the printer, and turns every failure into a message box of the
// registered user-interface services followed by the silent abort (EAbort). A report failure
// (EvlxNFeReportException: template missing, empty XML, an invoice the reader refuses) shows its
// own message in an information box; any other failure shows "Erro ao visualizar a NFe." in an
// error box, with the failure's own message as the box's detail. The datasets stay filled after
// each operation, while a preview shows them.
class TvlxNFeDanfeViewer : public TvlxNFeDanfe {
public:
    const TvlxViewerEvent& GetOnCreateReport() const { return FOnCreateReport; }
    void SetOnCreateReport(TvlxViewerEvent value) { FOnCreateReport = std::move(value); }

    // One copy to the screen, after the hook.
    void DanfeView(std::string aXML, std::string aParams);
    // One copy as a PDF file named by the SalvarComo of aParams (always that one, also when it is
    // empty, which leaves the template's own device); the hook is not called.
    void DanfeExportar(std::string aXML, std::string aParams);
    // QtdeCopias copies to Impressora, or to the template's printer and print dialog when none is
    // named, after the hook.
    void DanfeImprimir(std::string aXML, std::string aParams);

private:
    // Parameters, datasets, CheckParams and CreateReport, then output; failures become boxes.
    void Run(std::string aXML, std::string aParams, const std::function<void()>& output);
    void CallOnCreateReport();

    TvlxViewerEvent FOnCreateReport;
};

}  // namespace trevolan
