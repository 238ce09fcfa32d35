// What the command line asks of a run: the counts of each figure (small
// ones with --quick), which figures, and which programs.
#pragma once

#include <string>
#include <vector>

namespace keyecho_bench {

struct Settings {
    bool quick = false;
    bool exits_only = false;  // the exit figures alone, for A/B runs
    bool events_only = false; // the event burst figure alone, for A/B runs
    std::string keyecho_path = KEYECHO_BENCH_KEYECHO;
    std::string reference_path = KEYECHO_BENCH_REFERENCE;
    std::string waiter_path = KEYECHO_BENCH_WAITER;
    int latency_keys = 3000; // per program, the programs taking turns key by key
    int burst_keys = 100000; // key presses per burst
    int burst_runs = 5;      // per program, alternating; the median counts
    int idle_ms = 5000;      // both programs idle at the same time
    int escape_keys = 20;    // per program
    int startups = 30;       // per program, alternating
    int quick_exits = 5;     // per kind of terminal, alternating
    int late_exits = 60;     // rounds of all programs, past the bound on answers
    std::string quick_host_path = KEYECHO_BENCH_QUICK_HOST;
    std::string raw_key_host_path = KEYECHO_BENCH_RAW_KEY_HOST;
    std::string burst_read_host_path = KEYECHO_BENCH_BURST_READ_HOST;
    std::string reference_reader_path = KEYECHO_BENCH_REFERENCE_READER;
    // The burst host on an earlier version's library, and that version's
    // name, when the build was given one (KEYECHO_BENCH_PREVIOUS_SOURCE).
#ifdef KEYECHO_BENCH_PREVIOUS_BURST_READ_HOST
    std::string previous_burst_read_host_path = KEYECHO_BENCH_PREVIOUS_BURST_READ_HOST;
    std::string previous_version = KEYECHO_BENCH_PREVIOUS_VERSION;
#else
    std::string previous_burst_read_host_path;
    std::string previous_version;
#endif
    std::string baseline_path; // another build of keyecho, for --baseline
    // Bursts whose system calls are counted, one run each per program.
    std::vector<int> syscall_burst_keys{1, 10, 100, 1000, 20000, 100000};
};

// The settings the arguments ask for; prints the usage and ends the
// program (status 2) on any other argument.
Settings parse_settings(int argc, char** argv);

} // namespace keyecho_bench
