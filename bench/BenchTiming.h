#pragma once

// Timing a piece of work several times and printing the median, the minimum
// and the maximum in milliseconds, as the core benchmarks report.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Bench {

// Runs work runs times; a run that returns false ends the benchmark. decimals
// of a millisecond are printed.
template <typename Work> void report(const char *what, int runs, Work &&work, int decimals = 1)
{
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!work()) {
            std::fprintf(stderr, "%s failed\n", what);
            std::exit(1);
        }
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.*f ms  min %8.*f  max %8.*f\n", what, decimals, ms[ms.size() / 2], decimals,
                ms.front(), decimals, ms.back());
    std::fflush(stdout);
}

} // namespace Bench
