// pelvorant: writes the DANFE of one NF-e XML file as a PDF file, from the command line.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "exporter/pelvorant.h"

int main(int argc, char** argv) {
    const int exitCode = trevolan::RunPelvorant(
        std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), std::cout);
    // What the run wrote is on disk and its messages are flushed here; the process-wide caches
    // (fonts, templates) die with the process instead of being freed one by one, and a font
    // loading still under way after an early failure is not waited for.
    std::cout.flush();
    std::fflush(nullptr);
    std::quick_exit(exitCode);
}
