// A note whose additional information is one long line of numbered phrases ("Frase 000042 ok. "),
// exported by the console exporter in a process of its own, as its users run it. Reports the
// process's CPU time and peak resident memory, the pages of the PDF and how many of the phrases
// pdftotext finds on them (a phrase split at a line's end is not found). 0.25, 1 and 8 MB run by
// default; 40 MB, which takes a minute or more, runs when TREVOLAN_BENCH_40MB=1 is set.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generated_notes.h"
#include "start_program.h"

namespace trevolan {
namespace {

constexpr std::size_t Megabyte = 1024 * 1024;
constexpr std::size_t PhraseDigits = 6;

// At least PhraseDigits digits: more from the millionth phrase on.
std::string Phrase(std::size_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < PhraseDigits) digits.insert(0, PhraseDigits - digits.size(), '0');
    return "Frase " + digits + " ok. ";
}

// The bundled sample note with its additional information replaced by phrases of about bytes
// in all; returns the number of phrases.
std::size_t WriteNote(const std::string& path, std::size_t bytes) {
    std::ifstream in(TREVOLAN_DATA_DIR "/Exemplos/nfe-exemplo.xml", std::ios::binary);
    std::ostringstream sample;
    sample << in.rdbuf();
    std::string note = sample.str();
    const std::size_t start = note.find("<infCpl>") + 8;
    const std::size_t end = note.find("</infCpl>");
    std::string phrases;
    std::size_t count = 0;
    while (phrases.size() < bytes) phrases += Phrase(count++);
    note.replace(start, end - start, phrases);
    std::ofstream(path, std::ios::binary) << note;
    return count;
}

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, read);
        pclose(pipe);
    }
    return text;
}

double Pages(const std::string& pdf) {
    const std::string info = Output("pdfinfo '" + pdf + "' 2>/dev/null");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atof(info.c_str() + at + 6);
}

// Distinct phrases that pdftotext reads whole.
double PhrasesFound(const std::string& pdf, std::size_t phrases) {
    const std::string text = Output("pdftotext '" + pdf + "' - 2>/dev/null");
    std::vector<bool> seen(phrases);
    std::size_t found = 0;
    for (std::size_t at = text.find("Frase "); at != std::string::npos;
         at = text.find("Frase ", at + 1)) {
        const std::size_t digits = at + 6;
        const std::size_t end = text.find_first_not_of("0123456789", digits);
        if (end == std::string::npos || end - digits < PhraseDigits ||
            text.compare(end, 4, " ok.") != 0) {
            continue;
        }
        const std::size_t number = std::stoul(text.substr(digits, end - digits));
        if (number < phrases && !seen[number]) {
            seen[number] = true;
            ++found;
        }
    }
    return static_cast<double>(found);
}

void ExportLongAdditionalInfo(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * Megabyte / 4;
    const std::string folder = ScratchFolder() + "long" + std::to_string(state.range(0)) + "/";
    std::filesystem::create_directories(folder);
    const std::string note = folder + "nota.xml";
    const std::string pdf = folder + "nota.pdf";
    const std::size_t phrases = WriteNote(note, bytes);
    rusage usage{};
    for (auto _ : state) {
        std::filesystem::remove(pdf);
        const pid_t child = StartProgram({TREVOLAN_PELVORANT, note, "-P", folder});
        int status = 0;
        if (child <= 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("pelvorant failed");
            return;
        }
    }
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    state.counters["cpu_s"] = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["pages"] = Pages(pdf);
    state.counters["phrases"] = static_cast<double>(phrases);
    state.counters["phrases_found"] = PhrasesFound(pdf, phrases);
}

// Arguments are quarters of a megabyte.
BENCHMARK(ExportLongAdditionalInfo)
    ->Arg(1)
    ->Arg(4)
    ->Arg(32)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

const bool kFortyMegabytesOptedIn = [] {
    const char* optIn = std::getenv("TREVOLAN_BENCH_40MB");
    if (optIn != nullptr && std::string(optIn) == "1") {
        benchmark::RegisterBenchmark("ExportLongAdditionalInfo", ExportLongAdditionalInfo)
            ->Arg(160)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
}  // namespace trevolan
