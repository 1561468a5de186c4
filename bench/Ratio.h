#pragma once

// Each benchmark program measures the data layer against a baseline in the same run and prints
// the ratio it is held to as "<name>: <ratio> (limit <n>)", after Google Benchmark's own table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct TRatio {
    // Processor time for work done in this process; elapsed time where the work is another
    // process's (a program started and timed until it answers), whose processor time this one
    // cannot see.
    enum TClock { kCpuTime, kRealTime };
    std::string name;
    std::string measured;  // benchmark whose time is divided...
    std::string baseline;  // ...by this one's; empty: the measured time itself, in seconds
    double limit;
    TClock clock = kCpuTime;
};

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain output: the ratio lines are read by scripts and people alike.
    explicit TRatioReporter(std::vector<TRatio> ratios)
        : ConsoleReporter(OO_Tabular), ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The machine may be busy with other work: the processor time of these single-threaded
        // runs leaves out the time spent waiting for a free core, and of several runs the
        // fastest (where a benchmark asks for it, see RatioMinimum) or else the median leaves out
        // the runs that other work slowed down by taking the caches or the core itself.
        for (const Run& run : runs) {
            const std::string key = Key(run.run_name);
            const bool take = (run.run_type == Run::RT_Iteration && !minimum_.count(key)) ||
                              run.aggregate_name == "min" ||
                              (run.aggregate_name == "median" && !minimum_.count(key));
            if (!take) continue;
            times_[key] = {run.GetAdjustedCPUTime(), run.GetAdjustedRealTime(), run.time_unit};
            if (run.aggregate_name == "min") minimum_.insert(key);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const TRatio& r : ratios_) {
            const auto m = times_.find(r.measured);
            if (m == times_.end()) continue;
            const double measured = r.clock == TRatio::kRealTime ? m->second.real : m->second.cpu;
            if (r.baseline.empty()) {
                // The table's times are in the benchmark's own unit; the limit is in seconds.
                std::printf("%s: %.3f (limit %.2f)\n", r.name.c_str(),
                            measured / benchmark::GetTimeUnitMultiplier(m->second.unit), r.limit);
                continue;
            }
            const auto b = times_.find(r.baseline);
            if (b == times_.end()) continue;
            const double baseline = r.clock == TRatio::kRealTime ? b->second.real : b->second.cpu;
            if (baseline <= 0) continue;
            std::printf("%s: %.2f (limit %.2f)\n", r.name.c_str(), measured / baseline, r.limit);
        }
        std::fflush(stdout);
    }

private:
    // "BM_Name" or "BM_Name/arg", whatever repetition settings the run had.
    static std::string Key(const benchmark::BenchmarkName& name) {
        return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
    }

    struct TTimes {
        double cpu;
        double real;
        benchmark::TimeUnit unit;
    };
    std::vector<TRatio> ratios_;
    std::map<std::string, TTimes> times_;
    std::set<std::string> minimum_;  // benchmarks whose time is their fastest run's
};

// The fastest of a benchmark's repetitions, for ComputeStatistics("min", RatioMinimum): the
// figure least disturbed by whatever else the machine runs.
inline double RatioMinimum(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

inline int RunWithRatios(int argc, char** argv, std::vector<TRatio> ratios) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
