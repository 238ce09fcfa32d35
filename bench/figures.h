// The figures: each is one function that runs what it measures and builds
// its own rows of the table, with their targets. keyecho and the reference
// run side by side in each, the same way and at the same time, so that the
// ratio of the two holds whatever the load on the machine.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "bench/pty_session.h"
#include "bench/settings.h"
#include "bench/table.h"

namespace keyecho_bench {

// What every figure is measured with.
struct Bench {
    const Settings& settings;
    // keyecho and the reference; [0] is keyecho and [1] the reference in
    // every pair of figures.
    std::array<Program, 2> programs;
    // The highest peak resident memory (KiB) of each one's sessions so far.
    std::array<long, 2> peak_kib{0, 0};

    const Program& keyecho() const { return programs[0]; }
    const Program& reference() const { return programs[1]; }
    void note_peak(std::size_t program, long kib) { peak_kib[program] = std::max(peak_kib[program], kib); }
};

// Start-up to the first prompt line, and the CPU time until the first key
// is awaited.
Figure measure_start_up(Bench& bench);
// The end of a library host that ends at once, on a terminal that answers
// and on one that does not.
Figure measure_quick_exits(const Bench& bench);
// The end of a library host past the bound on answers, against floors that
// sleep as long; notes the libraries one maps and the other does not.
Figure measure_late_exits(const Bench& bench);
// The time from a key to its echo.
Figure measure_echo_latency(Bench& bench);
// Keys per second through a burst typed ahead.
Figure measure_burst_throughput(Bench& bench);
// Events per second through a burst read with the event read, against the
// byte read on the same keys, and that against a reader without keyecho.
Figure measure_event_burst(const Bench& bench);
// What waiting for a key costs: CPU time and wake-ups.
Figure measure_idle_cost(Bench& bench);
// The library's timed read while no key comes.
Figure measure_timed_read_waits(const Bench& bench);
// The time from the Escape key to its echo.
Figure measure_escape_delay(Bench& bench);
// The same on a terminal that speaks the kitty keyboard protocol.
Figure measure_kitty_escape_delay(Bench& bench);
// System calls per key of a burst, counted by strace.
Figure count_syscalls_per_key(const Bench& bench);
// The peak memory the figures before it have noted.
Figure peak_memory(const Bench& bench);

// --baseline: keyecho's echo latency beside another build's (PATH) and the
// reference's, in a table of its own.
void compare_with_baseline(const Bench& bench);

} // namespace keyecho_bench
