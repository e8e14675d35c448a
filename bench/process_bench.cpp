// The DANFE road as a user meets it: a whole process that starts, exports one one-item invoice to
// a PDF file and ends, timed from the program's start until the PDF is on disk. The console
// exporter pelvorant is measured alone and eight at a time; export_once, which drives the DANFE
// object directly, gives the library road's figure beside it. The context lines name the
// programs measured.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "generated_notes.h"
#include "start_program.h"

namespace trevolan {
namespace {

std::string ExportOncePath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "export_once").string();
}

struct ProcessSetup {
    std::string pelvorant;
    std::string exportOnce;
    std::string note;
    std::string folder;
};

const ProcessSetup& Setup() {
    static const ProcessSetup setup = [] {
        ProcessSetup made;
        made.pelvorant = TREVOLAN_PELVORANT;
        made.exportOnce = ExportOncePath();
        made.folder = ScratchFolder();
        made.note = made.folder + "nota.xml";
        std::ofstream(made.note, std::ios::binary) << GeneratedNote(1);
        return made;
    }();
    return setup;
}

// pelvorant writes <folder>/nota.pdf; each of several at once gets a folder of its own.
pid_t StartPelvorant(const std::string& folder) {
    std::filesystem::create_directories(folder);
    return StartProgram({Setup().pelvorant, Setup().note, "-P", folder});
}

pid_t StartExportOnce(const std::string& pdf) {
    return StartProgram({Setup().exportOnce, Setup().note, pdf});
}

// Success is the exit code and the PDF on disk, which is removed for the next round.
bool Finished(pid_t child, const std::string& pdf) {
    int status = 0;
    const bool exited = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0;
    return exited && std::filesystem::remove(pdf);
}

void PelvorantOneInvoice(benchmark::State& state) {
    const std::string folder = Setup().folder + "one/";
    for (auto _ : state) {
        if (!Finished(StartPelvorant(folder), folder + "nota.pdf")) {
            state.SkipWithError("pelvorant failed");
            break;
        }
    }
}

void PelvorantEightAtOnce(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<pid_t> children;
        for (int index = 0; index < 8; ++index) {
            children.push_back(StartPelvorant(Setup().folder + "p" + std::to_string(index) + "/"));
        }
        bool allFinished = true;
        for (int index = 0; index < 8; ++index) {
            const std::string pdf = Setup().folder + "p" + std::to_string(index) + "/nota.pdf";
            allFinished = Finished(children[index], pdf) && allFinished;
        }
        if (!allFinished) {
            state.SkipWithError("pelvorant failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 8);
}

void ExportOnceOneInvoice(benchmark::State& state) {
    const std::string pdf = Setup().folder + "danfe.pdf";
    for (auto _ : state) {
        if (!Finished(StartExportOnce(pdf), pdf)) {
            state.SkipWithError("export_once failed");
            break;
        }
    }
}

BENCHMARK(PelvorantOneInvoice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PelvorantEightAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportOnceOneInvoice)->Unit(benchmark::kMillisecond)->UseRealTime();

const bool kProgramsNamed = [] {
    benchmark::AddCustomContext("pelvorant", TREVOLAN_PELVORANT);
    benchmark::AddCustomContext("export_once", ExportOncePath());
    return true;
}();

}  // namespace
}  // namespace trevolan
