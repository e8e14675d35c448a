/*
 * Resolves the CUPS calls from libcups.so.2 the first time Cups() is called, and keeps the filled
 * table for the rest of the process.
 */
#include "report/output/cups_library.h"

#include "platform/system_library.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

CupsLibrary Load() {
    const SystemLibrary<ReportError> library("libcups.so.2", "de impressão");
    // Value-initialised, so every pointer starts null before Resolve fills it.
    CupsLibrary cups{};
    library.Resolve("cupsGetDests2", cups.getDests2);
    library.Resolve("cupsFreeDests", cups.freeDests);
    library.Resolve("cupsGetNamedDest", cups.getNamedDest);
    library.Resolve("cupsGetOption", cups.getOption);
    library.Resolve("cupsAddOption", cups.addOption);
    library.Resolve("cupsFreeOptions", cups.freeOptions);
    library.Resolve("cupsLastErrorString", cups.lastErrorString);
    library.Resolve("cupsCreateJob", cups.createJob);
    library.Resolve("cupsStartDocument", cups.startDocument);
    library.Resolve("cupsWriteRequestData", cups.writeRequestData);
    library.Resolve("cupsFinishDocument", cups.finishDocument);
    library.Resolve("cupsCancelJob2", cups.cancelJob2);
    return cups;
}

}  // namespace

const CupsLibrary& Cups() {
    // A function-local static is initialised once, even with concurrent first callers. If Load
    // throws, the next call tries again.
    static const CupsLibrary cups = Load();
    return cups;
}

}  // namespace trevolan::report
