// Idle cost: what waiting for a key costs, in CPU time and wake-ups, while
// both programs wait at the same time. The target is nothing at all.
#include <poll.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "bench/failure.h"
#include "bench/figures.h"
#include "bench/proc_figures.h"
#include "bench/typing.h"

namespace keyecho_bench {

namespace {

// The two programs over the idle span, and where each waited.
struct Idle {
    // In these arrays, as in those of measure_idle_cost(), index 0 is keyecho and index 1 the
    // reference.
    std::array<CpuSample, 2> before;
    std::array<CpuSample, 2> after;
    std::array<std::string, 2> wchan;        // the kernel function each slept in
    std::array<std::size_t, 2> output{0, 0}; // bytes written while idle
};

// Both sessions stay open through one shared span, so the two programs idle under the same load.
// The counters are only sampled here; measure_idle_cost() takes the differences.
Idle watch_idle(Bench& bench) {
    Idle idle;
    Session k(bench.keyecho());
    Session r(bench.reference());
    const std::array<Session*, 2> sessions{&k, &r};
    std::vector<double> ignored;
    for (Session* s : sessions) {
        s->wait_until_ready();
        type_letters(*s, 1, 0, ignored); // a key round trip: settled in its key loop
    }
    for (std::size_t p = 0; p < 2; ++p) idle.before[p] = sample_cpu(sessions[p]->pid());
    // Set after the first samples, so the span between the samples covers at least the whole of
    // idle_ms.
    const Clock::time_point idle_end = Clock::now() + std::chrono::milliseconds(bench.settings.idle_ms);
    // Any output while idle would show here; poll() sleeps till the end.
    std::array<pollfd, 2> watch{pollfd{k.master(), POLLIN, 0}, pollfd{r.master(), POLLIN, 0}};
    // Output or a signal can end poll() early; the loop then waits again for what is left until
    // the same deadline.
    while (Clock::now() < idle_end) {
        if (poll(watch.data(), watch.size(), poll_timeout_ms(idle_end)) <= 0) continue;
        for (std::size_t p = 0; p < 2; ++p) {
            // Unread bytes would make every further poll() return at once, turning the wait into a
            // busy loop.
            if (watch[p].revents & POLLIN) sessions[p]->read_some(Clock::now(), &idle.output[p]);
            // poll() reports these two even though only POLLIN was asked for. fail() does not
            // return.
            if (watch[p].revents & (POLLHUP | POLLERR)) fail("a program ended while idle");
        }
    }
    // Sampled before finish(), while both programs still wait: ending them would add CPU time and
    // switches to the idle figures.
    for (std::size_t p = 0; p < 2; ++p) {
        idle.after[p] = sample_cpu(sessions[p]->pid());
        idle.wchan[p] = read_proc(sessions[p]->pid(), "wchan");
    }
    bench.note_peak(0, k.finish());
    bench.note_peak(1, r.finish());
    return idle;
}

} // namespace

Figure measure_idle_cost(Bench& bench) {
    const Idle idle = watch_idle(bench);
    const std::string idle_span = fixed(bench.settings.idle_ms / 1000.0, 1) + " s";
    std::array<double, 2> cpu_ms{};
    std::array<double, 2> run_us{};
    std::array<long, 2> wakeups{};
    std::array<long, 2> preempted{};
    for (std::size_t p = 0; p < 2; ++p) {
        cpu_ms[p] = idle.after[p].cpu_ms - idle.before[p].cpu_ms;
        // Nanoseconds to microseconds: a difference of 2500 ns gives 2.5 us.
        run_us[p] = (idle.after[p].run_ns - idle.before[p].run_ns) / 1000.0;
        wakeups[p] = idle.after[p].voluntary - idle.before[p].voluntary;
        preempted[p] = idle.after[p].involuntary - idle.before[p].involuntary;
    }
    Figure figure;
    // Linux counts utime and stime in clock ticks, so work shorter than a tick can still show as 0
    // here; the schedstat row below is finer.
    figure.rows.push_back({"idle CPU over " + idle_span + " (ms, utime+stime)", fixed(cpu_ms[0], 0),
                           fixed(cpu_ms[1], 0), ratio_text(cpu_ms[0], cpu_ms[1]), "0 ms", verdict(cpu_ms[0] == 0)});
    if (idle.before[0].have_run_ns && idle.before[1].have_run_ns)
        figure.rows.push_back({"idle time on CPU over " + idle_span + " (us, schedstat)", fixed(run_us[0], 1),
                               fixed(run_us[1], 1), ratio_text(run_us[0], run_us[1]), "-", "-"});
    // A voluntary switch is counted when a program goes to sleep, so one sleeping right through
    // adds none, and one that wakes and sleeps again adds one. Output fails the verdict too: 0
    // switches with 3 bytes written does not pass.
    figure.rows.push_back({"idle wake-ups over " + idle_span + " (voluntary switches)", std::to_string(wakeups[0]),
                           std::to_string(wakeups[1]),
                           ratio_text(static_cast<double>(wakeups[0]), static_cast<double>(wakeups[1])), "0",
                           verdict(wakeups[0] == 0 && idle.output[0] == 0)});
    figure.notes.push_back(printed("While idle, keyecho waited in %s, the reference in %s; output while idle: %zu and "
                                   "%zu bytes;\ninvoluntary switches: %ld and %ld.\n",
                                   idle.wchan[0].empty() ? "?" : idle.wchan[0].c_str(),
                                   idle.wchan[1].empty() ? "?" : idle.wchan[1].c_str(), idle.output[0], idle.output[1],
                                   preempted[0], preempted[1]));
    return figure;
}

} // namespace keyecho_bench
