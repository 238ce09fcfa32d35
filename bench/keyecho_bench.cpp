// keyecho_bench: runs keyecho and a minimal echo program (reference_echo.c)
// side by side on pseudo-terminals, the same way and in the same run, and
// prints one table of figures with the ratio keyecho/reference.
//
//   keyecho_bench [--quick] [--exits] [--events] [--keyecho PATH] [--reference PATH] [--baseline PATH] [--quick-host
//   PATH]
//
// --keyecho and --quick-host name another build's program and library host,
// for figures of two builds with the same benchmark (A/B); --baseline times
// another build's echo beside keyecho's and the reference's, key by key.
//
// The figures are printed, never asserted: the exit status says only whether
// both programs could be driven to the end. --quick uses small counts, to
// show the benchmark still works; --exits measures the ends of library hosts
// alone, --events the reads of a burst through the events alone. --baseline PATH measures the echo latency
// alone, of keyecho and of another build of it (PATH) beside the reference,
// the three taking turns key by key: a before-and-after comparison in one run.
//
// Linux only: CPU time, context switches and peak memory come from /proc.
// System calls per key of a burst are counted with strace, where it is
// installed and may trace here. Every wait here is a poll() with a deadline;
// nothing spins.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/figures.h"
#include "bench/proc_figures.h"
#include "bench/settings.h"
#include "bench/typing.h"

using namespace keyecho_bench;

namespace {

void print_machine() {
    std::printf("machine: %s, %ld CPUs online, load average at start %s\n", cpu_model().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), load_average().c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const Settings settings = parse_settings(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    // Both programs run in a UTF-8 locale, as most terminals do; keyecho
    // shows Escape there as its glyph, a left arrow.
    setenv("LC_ALL", "C.UTF-8", 1);
    Bench bench{
        settings,
        {
            Program{"keyecho", settings.keyecho_path, true, "\b \b", "\xe2\x86\x90", "end the program.\r\n"},
            Program{"reference", settings.reference_path, false, std::string(1, ERASE), std::string(1, ESC), ""},
        }};
    if (!settings.baseline_path.empty()) {
        std::printf("keyecho_bench --baseline %s: echo latency beside the reference\n", settings.baseline_path.c_str());
        print_machine();
        compare_with_baseline(bench);
        return 0;
    }
    std::printf("keyecho_bench%s: keyecho against the reference echo, side by side on pseudo-terminals\n",
                settings.quick ? " --quick" : "");
    print_machine();

    if (settings.events_only) {
        const Figure event_burst = measure_event_burst(bench);
        print_table({&event_burst});
        return 0;
    }
    // Measured in this order, each figure on its own; printed in the table's.
    const Figure start_up = settings.exits_only ? Figure{} : measure_start_up(bench);
    const Figure quick_exits = measure_quick_exits(bench);
    const Figure late_exits = measure_late_exits(bench);
    if (settings.exits_only) {
        print_table({&quick_exits, &late_exits});
        print_notes({&late_exits});
        return 0;
    }
    const Figure echo_latency = measure_echo_latency(bench);
    const Figure burst = measure_burst_throughput(bench);
    const Figure event_burst = measure_event_burst(bench);
    const Figure idle = measure_idle_cost(bench);
    const Figure escape = measure_escape_delay(bench);
    const Figure kitty_escape = measure_kitty_escape_delay(bench);
    const Figure timed_read = measure_timed_read_waits(bench);
    const Figure syscalls = count_syscalls_per_key(bench);
    const Figure memory = peak_memory(bench);

    print_table({&echo_latency, &burst, &event_burst, &idle, &timed_read, &escape, &kitty_escape, &start_up,
                 &quick_exits, &late_exits, &memory, &syscalls});
    std::printf("The reference's longest Escape echo shows how late this machine can wake a program;\n"
                "start-up includes fork and exec, the CPU time row does not depend on the load.\n");
    print_notes({&late_exits, &escape, &idle, &syscalls});
    return 0;
}
