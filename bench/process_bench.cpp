// The DANFE road as a user meets it: a whole process that starts, exports one one-item invoice
// to a PDF file and ends (export_once, beside this program), alone and eight at a time.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generated_notes.h"

extern char** environ;

namespace trevolan {
namespace {

struct ProcessSetup {
    std::string program;
    std::string note;
    std::string folder;
};

const ProcessSetup& Setup() {
    static const ProcessSetup setup = [] {
        ProcessSetup made;
        made.program =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "export_once").string();
        made.folder = ScratchFolder();
        made.note = made.folder + "nota.xml";
        std::ofstream(made.note, std::ios::binary) << GeneratedNote(1);
        return made;
    }();
    return setup;
}

pid_t StartExport(const std::string& pdf) {
    const ProcessSetup& setup = Setup();
    std::vector<char*> arguments{const_cast<char*>(setup.program.c_str()),
                                 const_cast<char*>(setup.note.c_str()),
                                 const_cast<char*>(pdf.c_str()), nullptr};
    pid_t child = 0;
    return posix_spawn(&child, setup.program.c_str(), nullptr, nullptr, arguments.data(), environ) == 0
               ? child
               : -1;
}

bool Succeeded(pid_t child) {
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void OneInvoiceProcess(benchmark::State& state) {
    const std::string pdf = Setup().folder + "danfe.pdf";
    for (auto _ : state) {
        if (!Succeeded(StartExport(pdf))) {
            state.SkipWithError("export_once failed");
            break;
        }
    }
}

void EightProcessesAtOnce(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<pid_t> children;
        for (int index = 0; index < 8; ++index) {
            children.push_back(StartExport(Setup().folder + "danfe" + std::to_string(index) + ".pdf"));
        }
        bool allSucceeded = true;
        for (pid_t child : children) allSucceeded = Succeeded(child) && allSucceeded;
        if (!allSucceeded) {
            state.SkipWithError("export_once failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 8);
}

BENCHMARK(OneInvoiceProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EightProcessesAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace trevolan
