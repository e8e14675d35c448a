#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace trevolan {

// Counts the minor page faults from its creation on and reports them as page_faults, averaged
// over the timed loop; work that reuses its memory stays near zero.
class PageFaultCounter {
public:
    PageFaultCounter() : before_(MinorPageFaults()) {}

    void Report(benchmark::State& state) const {
        state.counters["page_faults"] =
            benchmark::Counter(static_cast<double>(MinorPageFaults() - before_),
                               benchmark::Counter::kAvgIterations);
    }

private:
    static long MinorPageFaults() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }

    long before_;
};

}  // namespace trevolan
