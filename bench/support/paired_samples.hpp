#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace quillon::bench {

// Times of a measured step and of its anchor, taken in turns in one run, so
// load on the machine weighs on both alike. Reported as medians, 99th
// percentiles and their ratios.
class PairedSamples {
public:
    using Clock = std::chrono::steady_clock;

    // Runs `step` once and keeps its time, in the unit of the report.
    template <class Step>
    static double time(Step&& step, double unitsPerSecond) {
        const auto start = Clock::now();
        step();
        return std::chrono::duration<double>(Clock::now() - start).count() * unitsPerSecond;
    }

    void subject(double value) { m_subject.push_back(value); }
    void anchor(double value) { m_anchor.push_back(value); }

    // Counters "<name>_p50", "<name>_p99", "<prefix>anchor_p50",
    // "<prefix>anchor_p99", "<prefix>ratio_p50" and "<prefix>ratio_p99".
    void report(benchmark::State& state, const std::string& name,
                const std::string& prefix = {}) const {
        const double s50 = percentile(m_subject, 0.5), a50 = percentile(m_anchor, 0.5);
        const double s99 = percentile(m_subject, 0.99), a99 = percentile(m_anchor, 0.99);
        state.counters[name + "_p50"] = s50;
        state.counters[name + "_p99"] = s99;
        state.counters[prefix + "anchor_p50"] = a50;
        state.counters[prefix + "anchor_p99"] = a99;
        state.counters[prefix + "ratio_p50"] = a50 > 0 ? s50 / a50 : 0;
        state.counters[prefix + "ratio_p99"] = a99 > 0 ? s99 / a99 : 0;
    }

    static double percentile(std::vector<double> values, double q) {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        const auto index = static_cast<std::size_t>(q * double(values.size() - 1) + 0.5);
        return values[std::min(index, values.size() - 1)];
    }

private:
    std::vector<double> m_subject;
    std::vector<double> m_anchor;
};

}  // namespace quillon::bench
