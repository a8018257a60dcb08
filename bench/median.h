// The median of a benchmark's timed runs, for the benchmarks that time the viewer by hand; those
// run by Google Benchmark take its own median (bench/median_reporter.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The middle value, the upper of the two middle ones for an even count; values must not be empty.
inline double Median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}
