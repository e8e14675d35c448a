#pragma once

#include <cups/cups.h>

namespace trevolan::report {

// The CUPS calls the printer device makes, taken from libcups the first time something is
// printed: libcups brings some twenty libraries of its own (Kerberos, GnuTLS, Avahi, D-Bus), which
// a program that only exports PDF files should neither map nor link at start-up.
struct CupsLibrary {
    decltype(&::cupsGetDests2) getDests2;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsGetOption) getOption;
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsCreateJob) createJob;
    decltype(&::cupsStartDocument) startDocument;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::cupsFinishDocument) finishDocument;
    decltype(&::cupsCancelJob2) cancelJob2;
};

// Loads libcups once per process; raises ReportError when it is missing or lacks a call.
const CupsLibrary& Cups();

}  // namespace trevolan::report
