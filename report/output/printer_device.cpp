/*
 * Prints a document through CUPS. Print first settles the printer: the name in the request, else
 * the registered dialog's answer, else the system default. It then renders the whole document to
 * PDF bytes with PdfDevice. SendJob looks up the queue and builds the job's options from the
 * instance's saved options plus copies and, when needed, page-ranges. It creates the job, streams
 * the PDF, finishes the document and cancels the job if any step failed. The small RAII classes
 * free the arrays CUPS allocates, and the dialog is one process-wide pointer that the front-end
 * sets.
 */
#include "report/output/printer_device.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "report/output/cups_library.h"
#include "report/output/pdf_device.h"
#include "report/template/template_model.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

// Atomic so that registering and reading from different threads never tears the pointer; it never
// owns the dialog.
std::atomic<PrintDialog*> registeredPrintDialog{nullptr};

// CUPS hands out arrays with their counts; these own them.
class CupsDestinations {
public:
    // getDests2 fills both the array and its count, and the destructor hands the same pair back to
    // freeDests.
    CupsDestinations() { count_ = Cups().getDests2(CUPS_HTTP_DEFAULT, &destinations_); }
    ~CupsDestinations() { Cups().freeDests(count_, destinations_); }
    // Copies are deleted because each copy would free the same array again.
    CupsDestinations(const CupsDestinations&) = delete;
    CupsDestinations& operator=(const CupsDestinations&) = delete;

    int Count() const { return count_; }
    const cups_dest_t& operator[](int index) const { return destinations_[index]; }

private:
    cups_dest_t* destinations_ = nullptr;
    int count_ = 0;
};

struct CupsDestinationDeleter {
    // getNamedDest returns a single destination, so it is freed as an array of one.
    void operator()(cups_dest_t* destination) const { Cups().freeDests(1, destination); }
};
using CupsDestinationPtr = std::unique_ptr<cups_dest_t, CupsDestinationDeleter>;

class CupsOptions {
public:
    CupsOptions() = default;
    ~CupsOptions() { Cups().freeOptions(count_, options_); }
    CupsOptions(const CupsOptions&) = delete;
    CupsOptions& operator=(const CupsOptions&) = delete;

    void Add(const char* name, const std::string& value) {
        // addOption writes through the array pointer and returns the new count, so both members
        // are updated in one step.
        count_ = Cups().addOption(name, value.c_str(), count_, &options_);
    }
    int Count() const { return count_; }
    cups_option_t* Options() const { return options_; }

private:
    cups_option_t* options_ = nullptr;
    int count_ = 0;
};

// CUPS's own text for its last failure, which every error raised here ends with.
std::string LastCupsError() {
    const char* reason = Cups().lastErrorString();
    // A null or empty reason becomes "unknown error", so a message never ends with a bare ": ".
    return reason != nullptr && *reason != '\0' ? reason : "unknown error";
}

std::string DestinationName(const cups_dest_t& destination) {
    std::string name = destination.name;
    // An instance gives names like "office/duplex", the form FindDestination splits again.
    if (destination.instance != nullptr) {
        name += "/";
        name += destination.instance;
    }
    return name;
}

// Finds a queue ("queue" or "queue/instance"); nullptr when CUPS does not know it.
CupsDestinationPtr FindDestination(const std::string& name) {
    std::string queue = name;
    std::string instance;
    // The split is at the first slash: "office/duplex" gives queue "office" and instance "duplex".
    // Without a slash the instance stays empty and is passed as nullptr.
    if (std::size_t slash = name.find('/'); slash != std::string::npos) {
        queue = name.substr(0, slash);
        instance = name.substr(slash + 1);
    }
    return CupsDestinationPtr(Cups().getNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(),
                                                  instance.empty() ? nullptr : instance.c_str()));
}

// The PDF goes to the scheduler as the job's one document, straight from memory.
int SendJob(const PrintChoice& choice, const std::string& title, int pageCount,
            const std::string& pdf) {
    const std::string& printerName = choice.printerName;
    CupsDestinationPtr destination = FindDestination(printerName);
    if (!destination) {
        throw ReportError("A impressora " + printerName + " não foi encontrada.");
    }
    // The instance's saved options first, as lp uses them; the copies asked for win.
    CupsOptions options;
    for (int index = 0; index < destination->num_options; ++index) {
        options.Add(destination->options[index].name, destination->options[index].value);
    }
    options.Add("copies", std::to_string(choice.copies));
    // page-ranges is sent only for a partial range. Pages 2 to 5 of 10 send "2-5"; the default
    // 0-0, or 1-10, sends nothing.
    if (!choice.pages.CoversAll(pageCount)) {
        options.Add("page-ranges",
                    std::to_string(choice.pages.first) + "-" + std::to_string(choice.pages.last));
    }

    // The job goes to the queue's own name; the instance reaches it only through the options
    // copied above.
    const char* queue = destination->name;
    int jobId = Cups().createJob(CUPS_HTTP_DEFAULT, queue, title.c_str(), options.Count(),
                                 options.Options());
    // createJob returns 0 when the scheduler refuses the job.
    if (jobId == 0) {
        throw ReportError("A impressora " + printerName +
                          " recusou a impressão: " + LastCupsError());
    }
    // The final 1 marks this as the job's last document. The loop stops at the first failed chunk,
    // and an empty PDF sends no data at all.
    bool sent = Cups().startDocument(CUPS_HTTP_DEFAULT, queue, jobId, title.c_str(),
                                     CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    static constexpr std::size_t chunkBytes = 64 * 1024;
    for (std::size_t offset = 0; sent && offset < pdf.size(); offset += chunkBytes) {
        std::size_t length = std::min(chunkBytes, pdf.size() - offset);
        sent = Cups().writeRequestData(CUPS_HTTP_DEFAULT, pdf.data() + offset, length) ==
               HTTP_STATUS_CONTINUE;
    }
    // The document must be finished even after a failed write, so the connection is usable.
    bool finished = Cups().finishDocument(CUPS_HTTP_DEFAULT, queue) == IPP_STATUS_OK;
    if (!sent || !finished) {
        // The reason is read before cancelJob2, which could replace CUPS's last error with its
        // own.
        std::string reason = LastCupsError();
        Cups().cancelJob2(CUPS_HTTP_DEFAULT, queue, jobId, 0);
        throw ReportError("Não foi possível enviar o documento para a impressora " + printerName +
                          ": " + reason);
    }
    return jobId;
}

}  // namespace

// A later call replaces the earlier dialog; nullptr clears it.
void RegisterPrintDialog(PrintDialog* dialog) { registeredPrintDialog = dialog; }

PrintDialog* RegisteredPrintDialog() { return registeredPrintDialog; }

PrintRequest PrintRequest::FromSettings(const ReportSettings& settings) {
    PrintRequest request;
    request.printerName = settings.printerName;
    request.copies = settings.copies;
    request.showPrintDialog = settings.showPrintDialog;
    return request;
}

std::vector<PrinterDestination> PrinterDevice::Destinations() {
    CupsDestinations destinations;
    std::vector<PrinterDestination> result;
    result.reserve(static_cast<std::size_t>(destinations.Count()));
    for (int index = 0; index < destinations.Count(); ++index) {
        const cups_dest_t& destination = destinations[index];
        PrinterDestination entry;
        entry.name = DestinationName(destination);
        const char* info =
            Cups().getOption("printer-info", destination.num_options, destination.options);
        // A queue without printer-info gets an empty description.
        entry.description = info != nullptr ? info : "";
        entry.isDefault = destination.is_default != 0;
        result.push_back(std::move(entry));
    }
    return result;
}

std::string PrinterDevice::DefaultDestination() {
    // Null queue and instance ask CUPS for the default destination; no default gives an empty
    // name.
    CupsDestinationPtr destination(Cups().getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    return destination ? DestinationName(*destination) : std::string();
}

std::optional<PrintedJob> PrinterDevice::Print(const Document& document,
                                               const PrintRequest& request, PrintDialog* dialog) {
    // A bare report may carry no copies at all; it still prints once, as the report pack did.
    PrintChoice choice{request.printerName, std::max(request.copies, 1)};
    if (choice.printerName.empty()) {
        // The dialog is used only when no printer is named, the request wants it and one is
        // registered; otherwise the default destination is used.
        if (request.showPrintDialog && dialog != nullptr) {
            std::vector<PrinterDestination> destinations = Destinations();
            if (destinations.empty()) {
                throw ReportError("Não há nenhuma impressora instalada.");
            }
            // The dialog opens on the system default, or on the first destination when none is
            // marked default.
            auto preferred = std::find_if(destinations.begin(), destinations.end(),
                                          [](const auto& entry) { return entry.isDefault; });
            choice.printerName =
                (preferred != destinations.end() ? *preferred : destinations.front()).name;
            std::optional<PrintChoice> confirmed =
                dialog->Ask(destinations, choice, static_cast<int>(document.PageCount()));
            if (!confirmed) {
                return std::nullopt;
            }
            choice = *confirmed;
            // The dialog's copies are clamped again, since it may return fewer than 1.
            choice.copies = std::max(choice.copies, 1);
        } else {
            choice.printerName = DefaultDestination();
            if (choice.printerName.empty()) {
                throw ReportError(
                    "Nenhuma impressora foi informada e o sistema não tem impressora padrão; "
                    "informe uma impressora ou configure uma impressora padrão.");
            }
        }
    }
    // The PDF is built only once a printer is settled, so a cancelled dialog or a missing default
    // never renders the document.
    std::string pdf = PdfDevice::WriteToBytes(document);
    int jobId = SendJob(choice, request.jobTitle, static_cast<int>(document.PageCount()), pdf);
    return PrintedJob{choice.printerName, jobId, choice.copies};
}

}  // namespace trevolan::report
