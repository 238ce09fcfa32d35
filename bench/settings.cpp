// The command line.
#include "bench/settings.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace keyecho_bench {

// Walks the arguments once from left to right over the defaults; a path given twice keeps its last
// value, and an argument it does not know ends the process before any settings are returned. The
// choice of 15 burst rounds waits until the loop is over, so --quick with --events gives 1 round
// in either order.
Settings parse_settings(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--quick") {
            s.quick = true;
            s.latency_keys = 200;
            s.burst_keys = 5000;
            s.burst_runs = 1;
            s.idle_ms = 500;
            s.escape_keys = 3;
            s.startups = 3;
            s.quick_exits = 1;
            s.late_exits = 3;
            s.syscall_burst_keys = {1, 100, 20000};
        } else if (arg == "--exits") {
            s.exits_only = true;
        } else if (arg == "--events") {
            s.events_only = true;
        } else if (arg == "--keyecho" && i + 1 < argc) {
            // The ++i steps over the value, so the loop does not read it as an option; a path
            // option that comes last has no value and ends in the usage.
            s.keyecho_path = argv[++i];
        } else if (arg == "--reference" && i + 1 < argc) {
            s.reference_path = argv[++i];
        } else if (arg == "--baseline" && i + 1 < argc) {
            s.baseline_path = argv[++i];
        } else if (arg == "--quick-host" && i + 1 < argc) {
            s.quick_host_path = argv[++i];
        } else {
            std::fprintf(stderr, "usage: keyecho_bench [--quick] [--exits] [--events] [--keyecho PATH] [--reference "
                                 "PATH] [--baseline PATH] "
                                 "[--quick-host PATH]\n");
            std::exit(2);
        }
    }
    // Alone, the event burst can afford more rounds: its ratio against an
    // earlier version is the median of the rounds'.
    if (s.events_only && !s.quick) s.burst_runs = 15;
    return s;
}

} // namespace keyecho_bench
