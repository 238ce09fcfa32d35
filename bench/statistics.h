// The statistics of the figures: percentiles, and the median with an
// interval that assumes nothing of the distribution.
#pragma once

#include <vector>

namespace keyecho_bench {

// The value at share p (0 to 1) of the sorted values, by the nearest rank;
// 0 for none.
double percentile(std::vector<double> values, double p);
double median(const std::vector<double>& values);

struct MedianInterval {
    double low = 0;
    double median = 0;
    double high = 0;
};

// The median with a 95% interval: the order statistics whose ranks a
// binomial(n, 1/2) count stays between 95% of the time (normal
// approximation).
MedianInterval median_interval(std::vector<double> values);

} // namespace keyecho_bench
