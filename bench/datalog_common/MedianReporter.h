#pragma once

// The console report of Google Benchmark that also keeps the time of every
// run, so a program can print the ratio of two benchmarks' medians measured
// in the same run (the machines are shared; absolute times drift).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace plova::bench {

class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }

    // The median real time of a benchmark's runs; 0 when it has none.
    double median(const std::string &name)
    {
        std::vector<double> &t = m_times[name];
        if (t.empty())
            return 0;
        std::sort(t.begin(), t.end());
        const size_t half = t.size() / 2;
        return t.size() % 2 ? t[half] : (t[half - 1] + t[half]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

} // namespace plova::bench
