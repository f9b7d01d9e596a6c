#pragma once
// Collects each benchmark's real time per iteration in seconds, whatever unit
// the benchmark reports in, so main() can print "ratio <name> <value>" lines
// from any two of them.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class SecondsRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime() * unitFactor(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    static double unitFactor(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e-9;
            case benchmark::kMicrosecond: return 1e-6;
            case benchmark::kMillisecond: return 1e-3;
            default: return 1.0;
        }
    }
    std::map<std::string, double> times;
};
