// The library's timed read while no key comes (bench/timed_read_waiter.c):
// one long wait, and a host's loop of 100 ms waits, beside the reference's
// blocking read, all waiting at the same time. The long wait should cost
// nothing at all. The loop of 100 ms waits wakes once per time-out by
// design; what counts is the cost of each.
#include <poll.h>

#include <array>
#include <chrono>
#include <string>

#include "bench/figures.h"
#include "bench/proc_figures.h"

namespace keyecho_bench {

namespace {

// These index the waiters, sessions, before and after arrays, whose initialisers below follow the
// same order by hand. WAITERS is the count, so it stays last.
enum Waiter : std::size_t { LONG_WAIT, SHORT_WAITS, BLOCKING, WAITERS };

// The kernel's counters run from a process's start, so each figure is the difference of two
// samples and start-up cost drops out.
struct Waiting {
    std::array<CpuSample, WAITERS> before;
    std::array<CpuSample, WAITERS> after;
    // Moves in whole clock ticks: at 100 ticks a second, in steps of 10 ms.
    double cpu_ms(std::size_t w) const { return after[w].cpu_ms - before[w].cpu_ms; }
    // Nanoseconds to microseconds. Without schedstat both samples hold 0, so have_run_ns must be
    // checked before the result is used.
    double run_us(std::size_t w) const { return (after[w].run_ns - before[w].run_ns) / 1000.0; }
    long wakeups(std::size_t w) const { return after[w].voluntary - before[w].voluntary; }
};

// The waiters are sampled once they sleep (see wait_until_asleep).
Waiting watch_waiters(const Bench& bench, const std::array<Program, WAITERS>& waiters) {
    Waiting waiting;
    // All three are started before any is waited for, so they share the same load and the same
    // idle span.
    Session long_wait(waiters[LONG_WAIT]);
    Session short_waits(waiters[SHORT_WAITS]);
    Session blocking(waiters[BLOCKING]);
    const std::array<Session*, WAITERS> sessions{&long_wait, &short_waits, &blocking};
    for (Session* s : sessions) s->wait_until_ready();
    // A separate pass after all are ready: a waiter still on its way to sleep would add a switch
    // after its first sample.
    for (Session* s : sessions) wait_until_asleep(s->pid());
    for (std::size_t p = 0; p < sessions.size(); ++p) waiting.before[p] = sample_cpu(sessions[p]->pid());
    const Clock::time_point idle_end = Clock::now() + std::chrono::milliseconds(bench.settings.idle_ms);
    while (Clock::now() < idle_end) poll(nullptr, 0, poll_timeout_ms(idle_end));
    // Sampled before finish(), which types the end key and reaps the process; after that its pid
    // can no longer be read.
    for (std::size_t p = 0; p < sessions.size(); ++p) waiting.after[p] = sample_cpu(sessions[p]->pid());
    for (Session* s : sessions) s->finish();
    return waiting;
}

} // namespace

Figure measure_timed_read_waits(const Bench& bench) {
    const Settings& settings = bench.settings;
    const std::array<Program, WAITERS> waiters{
        Program{"timed read, one long wait", settings.waiter_path, false, "", "", "", "60000"},
        Program{"timed read, 100 ms at a time", settings.waiter_path, false, "", "", "", "100"},
        bench.reference(),
    };
    const Waiting waiting = watch_waiters(bench, waiters);

    const std::string idle_span = fixed(settings.idle_ms / 1000.0, 1) + " s";
    const std::string long_wait = waiters[LONG_WAIT].name;
    const std::string short_waits = waiters[SHORT_WAITS].name;
    Figure figure;
    // Comparing a double with 0 is exact here: equal tick counts convert to equal values, so their
    // difference is exactly 0.
    figure.rows.push_back({long_wait + ": CPU over " + idle_span + " (ms)", fixed(waiting.cpu_ms(LONG_WAIT), 0),
                           fixed(waiting.cpu_ms(BLOCKING), 0),
                           ratio_text(waiting.cpu_ms(LONG_WAIT), waiting.cpu_ms(BLOCKING)), "0 ms",
                           verdict(waiting.cpu_ms(LONG_WAIT) == 0)});
    figure.rows.push_back({long_wait + ": wake-ups over " + idle_span, std::to_string(waiting.wakeups(LONG_WAIT)),
                           std::to_string(waiting.wakeups(BLOCKING)), "-", "0",
                           verdict(waiting.wakeups(LONG_WAIT) == 0)});
    // Whole time-outs only: an idle span of 2050 ms expects 20.
    const long expected_wakeups = settings.idle_ms / 100;
    // Only an upper bound, with two wake-ups to spare: over 2000 ms, 22 pass and 23 do not.
    figure.rows.push_back({short_waits + ": wake-ups over " + idle_span, std::to_string(waiting.wakeups(SHORT_WAITS)),
                           std::to_string(waiting.wakeups(BLOCKING)), "-",
                           "~" + std::to_string(expected_wakeups) + ", one a time-out",
                           verdict(waiting.wakeups(SHORT_WAITS) <= expected_wakeups + 2)});
    // Left out where the kernel gave no run time, and where a count of zero would be the divisor.
    // 1500 us over 20 wake-ups gives 75 us each.
    if (waiting.before[SHORT_WAITS].have_run_ns && waiting.wakeups(SHORT_WAITS) > 0)
        figure.rows.push_back(
            {short_waits + ": time on CPU per time-out (us, schedstat)",
             fixed(waiting.run_us(SHORT_WAITS) / static_cast<double>(waiting.wakeups(SHORT_WAITS)), 1), "-", "-", "-",
             "-"});
    return figure;
}

} // namespace keyecho_bench
