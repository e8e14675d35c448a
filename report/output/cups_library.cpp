#include "report/output/cups_library.h"

#include <dlfcn.h>

#include <string>

#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

constexpr const char* kCupsLibraryName = "libcups.so.2";

[[noreturn]] void FailToLoad() {
    const char* reason = dlerror();
    throw ReportError(std::string("A biblioteca de impressão ") + kCupsLibraryName +
                      " não pôde ser carregada: " + (reason != nullptr ? reason : "erro desconhecido"));
}

template <typename Function>
void Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) FailToLoad();
}

CupsLibrary Load() {
    // Never closed: the calls stay valid for the rest of the process.
    void* library = dlopen(kCupsLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) FailToLoad();
    CupsLibrary cups{};
    Resolve(library, "cupsGetDests2", cups.getDests2);
    Resolve(library, "cupsFreeDests", cups.freeDests);
    Resolve(library, "cupsGetNamedDest", cups.getNamedDest);
    Resolve(library, "cupsGetOption", cups.getOption);
    Resolve(library, "cupsAddOption", cups.addOption);
    Resolve(library, "cupsFreeOptions", cups.freeOptions);
    Resolve(library, "cupsLastErrorString", cups.lastErrorString);
    Resolve(library, "cupsCreateJob", cups.createJob);
    Resolve(library, "cupsStartDocument", cups.startDocument);
    Resolve(library, "cupsWriteRequestData", cups.writeRequestData);
    Resolve(library, "cupsFinishDocument", cups.finishDocument);
    Resolve(library, "cupsCancelJob2", cups.cancelJob2);
    return cups;
}

}  // namespace

const CupsLibrary& Cups() {
    static const CupsLibrary cups = Load();
    return cups;
}

}  // namespace trevolan::report
