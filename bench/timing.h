// Time in the benchmark: one steady clock, deadlines for poll(), and the
// units the figures are printed in. Every wait is a poll() with a deadline;
// nothing spins.
#pragma once

#include <chrono>

namespace keyecho_bench {

using Clock = std::chrono::steady_clock;

// For any one answer from a program; far above any figure.
inline constexpr auto WAIT_LIMIT = std::chrono::seconds{10};

// What is left of the time to deadline, for poll(): 0 once it has passed.
inline int poll_timeout_ms(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounded up, so a wait never ends just short of its deadline.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

inline double to_us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
inline double to_ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace keyecho_bench
