#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/document/document.h"

namespace trevolan::report {

struct ReportSettings;

// A print queue as CUPS lists it.
struct PrinterDestination {
    // "queue" or "queue/instance", as print jobs name it.
    std::string name;
    // The queue's description as the system shows it; may be empty.
    std::string description;
    bool isDefault = false;

    bool operator==(const PrinterDestination&) const = default;
};

// Pages of a document, numbered from 1, both ends included. The default range is every page.
struct PageRange {
    int first = 0;
    int last = 0;

    // True for the whole document: the default range, or one that spans all its pages.
    bool CoversAll(int pageCount) const {
        return (first == 0 && last == 0) || (first <= 1 && last >= pageCount);
    }
    bool operator==(const PageRange&) const = default;
};

// What the print dialog proposes and what the user confirms.
struct PrintChoice {
    PrintChoice(std::string printer = {}, int copyCount = 1, PageRange range = {})
        : printerName(std::move(printer)), copies(copyCount), pages(range) {}

    std::string printerName;
    int copies = 1;
    PageRange pages;

    bool operator==(const PrintChoice&) const = default;
};

// The windowed print dialog. The front-ends implement and register it; the printer device asks it
// only when no printer is named and the report wants the dialog.
class PrintDialog {
public:
    virtual ~PrintDialog() = default;

    // Lists the destinations with the proposal selected and offers the pages of a document of
    // pageCount pages; std::nullopt when the user cancels.
    virtual std::optional<PrintChoice> Ask(const std::vector<PrinterDestination>& destinations,
                                           const PrintChoice& proposal, int pageCount) = 0;
};

// The caller keeps the dialog alive while it is registered; nullptr removes it (no display).
void RegisterPrintDialog(PrintDialog* dialog);
// nullptr when none is registered.
PrintDialog* RegisteredPrintDialog();

// The report's print settings at the time it prints: the template's, with whatever the driver
// overrode.
struct PrintRequest {
    // Empty: the print dialog when showPrintDialog is on and a dialog is there, else the system's
    // default destination.
    std::string printerName;
    int copies = 1;
    bool showPrintDialog = false;
    // The job's name in the queue.
    std::string jobTitle = "Relatório";

    // The template's printer, copies and print-dialog flag.
    static PrintRequest FromSettings(const ReportSettings& settings);
};

struct PrintedJob {
    std::string printerName;
    int jobId = 0;
    int copies = 1;
};

// Sends documents to CUPS as PDF, with the number of copies as the job's copies attribute (the
// pages go once; the queue makes the copies) and a chosen range of pages as its page-ranges
// attribute (the queue's filters pick the pages).
class PrinterDevice {
public:
    // Every destination the system knows, the default one marked.
    static std::vector<PrinterDestination> Destinations();
    // Empty when the system has no default destination.
    static std::string DefaultDestination();

    // A named printer prints at once. Without a name, the dialog (nullptr where there is no
    // display; see RegisteredPrintDialog) is asked when the request wants it; otherwise the
    // default destination takes the job. std::nullopt when the user cancelled the dialog: nothing
    // was printed. Failures (no printer to use, an unknown printer, a queue that refuses the job)
    // raise ReportError.
    static std::optional<PrintedJob> Print(const Document& document, const PrintRequest& request,
                                           PrintDialog* dialog);
};

}  // namespace trevolan::report
