// Percentiles and the median's interval.
#include "bench/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace keyecho_bench {

// Both calculations sort a copy of their own, so the caller's values keep their order, and pick
// real samples by rank, with no interpolation.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    // Ranks count from 1: the median of 4 values is rank 2, the lower middle one; p = 0 is lifted
    // from rank 0 to 1.
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double median(const std::vector<double>& values) { return percentile(values, 0.5); }

MedianInterval median_interval(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const auto n = static_cast<double>(values.size());
    const double spread = 0.98 * std::sqrt(n);
    // Clamped as a double: a negative rank (few values) must not wrap round.
    const auto rank = [&](double r) { return static_cast<std::size_t>(std::clamp(r, 1.0, n)); };
    // For 100 values the spread is 9.8: ranks floor(40.2) = 40 and ceil(60.8) = 61.
    return {values[rank(std::floor(n / 2 - spread)) - 1], median(values),
            values[rank(std::ceil(n / 2 + spread + 1)) - 1]};
}

} // namespace keyecho_bench
