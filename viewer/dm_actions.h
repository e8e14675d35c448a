#pragma once

#include <functional>
#include <memory>
#include <string>

#include "danfe/nfe_danfe_viewer.h"
#include "report/front_end.h"
#include "report/report.h"
#include "viewer/viewer_exceptions.h"
#include "viewer/viewer_nfe.h"

namespace trevolan {

// Makes the DANFE object of each open and console export; tests hand one that records its
// output (TvlxPrintRB::SetOutput).
using DanfeViewerFactory = std::function<std::unique_ptr<TvlxNFeDanfeViewer>()>;

// The work behind the viewer's windows and the console exporter, with no window of its own:
// it reads and checks an NF-e file, resolves its DANFE template from the layout word, the model
// variant and the invoice's version, lists the model variants of the template folder, builds the
// print parameters and drives the DANFE object to the preview, a PDF file or the printer.
// Boxes and the save dialog go through the process's user-interface services.
//
// Layout words: "Padrao" (exactly) follows the invoice's tpImp, "Retrato" and "Paisagem" force
// a layout, any other word names the template of that name. A variant ("Medicamento") follows
// the word; empty is the normal model. aPath is the base folder ending in "/", or empty for the
// program folder.
class TDmActions {
public:
    TDmActions();
    explicit TDmActions(DanfeViewerFactory makeViewer);
    ~TDmActions();
    TDmActions(const TDmActions&) = delete;
    TDmActions& operator=(const TDmActions&) = delete;

    // The versao attribute of the file's nfeProc; "1.10" when there is none or the file cannot be
    // read as XML.
    std::string GetVersao(const std::string& aFile);
    // aPath + aFolder, or the program folder + aFolder when aPath is empty.
    std::string GetFullPath(const std::string& aPath, const std::string& aFolder);
    // The template of the layout word for the console; EModelRTMNotFound
    // "Modelo RTM nao encontrado: %s" when it does not exist.
    std::string GetLayoutRTM(const std::string& aModelName, const std::string& aPath);
    // The template of the layout word and variant for the viewer; when it does not exist, an
    // information box "Modelo RTM não encontrado: %s" and an empty result.
    std::string GetModelRTM(const std::string& aModelName, const std::string& aType,
                            const std::string& aPath);
    // True when the template exists; raises GetLayoutRTM's failure otherwise.
    bool ValidaLayoutRtm(const std::string& aModelName, const std::string& aPath);
    // True when the template exists; false after GetModelRTM's box otherwise.
    bool ValidaModeloRtm(const std::string& aModelName, const std::string& aType,
                         const std::string& aPath);
    // The file name without its folder and its final extension.
    std::string ExtractOnlyName(const std::string& aFilePath);
    // True when the text holds the NFe start tag with the NF-e namespace, an infNFe and the
    // XML-DSig Signature start tag, written exactly so.
    bool ValidaNfe(const std::string& aFile);
    // tpImp of the text ("1" when absent) and its layout word: "Retrato" for "1", else "Paisagem".
    void SetTypeImp(const std::string& aFile);
    // Reads and checks the NF-e file and returns its text. A file that is not a signed NF-e shows
    // "Arquivo: <file> não é um arquivo válido" and ends the action with EAbort; tpImp follows
    // the file all the same.
    std::string loadNfe(const std::string& aFileName, const std::string& aPath);
    // "Normal" and the model variants of the template folder of the last file's version, one per
    // line (CR LF), in the folder's order ignoring case. A missing folder shows
    // "Diretório RTM não econtrado: %s" in an error box and ends with EAbort.
    std::string ListFilesRTM(const std::string& aPath);

    // The viewer's actions. aModel is the layout word, aType the variant.
    void OpenNfe(const std::string& aFileName, const std::string& aModel, const std::string& aType,
                 const std::string& aPath);
    bool ChangeModelRtm(const std::string& aModelName, const std::string& aType,
                        const std::string& aPath);
    void PrintNfe(const std::string& aFileName, const std::string& aModel, const std::string& aType,
                  const std::string& aPath);
    // Asks for the PDF file ("Exportar para PDF") in the note's folder, offering the note's name
    // with ".pdf"; a cancelled dialog does nothing. A failure
    // shows "Não foi possível exportar o arquivo: <file>" and is passed on.
    void ExportToPdfNfe(const std::string& aFileName, const std::string& aModel,
                        const std::string& aType, const std::string& aPath);
    // The console's export: reads and checks the file, then resolves the template of aModel
    // with that file's version and tpImp (EModelRTMNotFound when missing), and writes
    // <aPathExport><name>.pdf, or into the program folder when aPathExport is empty. Returns the
    // PDF's path.
    std::string ExportToPdfConsole(const std::string& aFileName, const std::string& aPathExport,
                                   const std::string& aModel, const std::string& aPath);

    // Bound to the DANFE object's OnCreateReport by OpenNfe: with a preview set, the report
    // becomes the one the preview shows.
    void ViewerCreateReport(std::shared_ptr<report::Report> aReport);

    // The viewer's embedded preview; none in the console.
    void SetPreview(report::ScreenTarget* preview) { preview_ = preview; }
    // The report the preview shows; null until one was attached.
    const std::shared_ptr<report::Report>& GetReport() const { return ppReport; }

    // Made on first use: an export makes its DANFE object (which starts loading the fonts) first,
    // and a run that stops before the print parameters never builds the component.
    TvlxViewerNFe& GetVlxNFe();
    // The DANFE object of the last open or console export; null before the first.
    TvlxNFeDanfeViewer* GetVlxViewer() const { return fVlxViewer.get(); }
    const std::string& GetTpImp() const { return fTpImp; }
    const std::string& GetTpImpName() const { return fTpImpName; }
    const std::string& GetXMLNfe() const { return fXMLNfe; }
    const std::string& GetXMLFileName() const { return fXMLFileName; }
    const std::string& GetPathExportFile() const { return fPathExportFile; }

private:
    // "vm40" for a last file of version "2.00", else "vm30".
    std::string VersionFolder() const;
    // The template file of word + variant in the version folder of the last file: the existing
    // file ignoring letter case, else the path as built.
    std::string TemplatePath(const std::string& aModelName, const std::string& aType,
                             const std::string& aPath);
    // Replaces the DANFE object of the last open by a new one; the viewer's also shows its
    // reports in the preview.
    void NewViewer();
    void NewViewerWithPreview();
    // The component's parameters rebuilt, both models set to aModel and ImprimirVolume to 1.
    void PrepareParams(const std::string& aModel);
    std::string ParamsText();
    // The DANFE object of the last open, made (for the preview) when there is none yet.
    TvlxNFeDanfeViewer& Viewer();
    // Steps shared by every viewer action: the template check (a box when it is missing) and the
    // file's load; false when the action stops quietly.
    bool CheckAndLoad(const std::string& aFileName, const std::string& aModel,
                      const std::string& aType, const std::string& aPath);

    DanfeViewerFactory makeViewer_;
    std::unique_ptr<TvlxViewerNFe> vlxNFe;
    std::shared_ptr<report::Report> ppReport;
    report::ScreenTarget* preview_ = nullptr;
    std::unique_ptr<TvlxNFeDanfeViewer> fVlxViewer;
    std::string fTpImp;
    std::string fTpImpName = "Retrato";
    std::string fXMLNfe;
    std::string fPathExportFile;
    std::string fXMLFileName;
    // The version of fXMLFileName, read from the text loadNfe got, so the file is read once;
    // the oldest layout before any load.
    std::string loadedVersion_ = "1.10";
};

}  // namespace trevolan
