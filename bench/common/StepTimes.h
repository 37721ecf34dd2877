// The seconds of each step of a sequence, summed over a benchmark's iterations and reported as
// its counters, one per step (the mean per iteration).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace bench {

class StepTimes {
public:
    // The next step starts now.
    void Start() { last_ = Clock::now(); }

    // The step that started at the last Start() or Lap() ends now; the next starts.
    void Lap(const std::string& name) {
        const Clock::time_point now = Clock::now();
        seconds_[name] += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

    void Report(benchmark::State& state) const {
        for (const auto& [name, total] : seconds_)
            state.counters[name] = benchmark::Counter(total / static_cast<double>(state.iterations()));
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point last_ = Clock::now();
    std::map<std::string, double> seconds_;
};

}  // namespace bench
