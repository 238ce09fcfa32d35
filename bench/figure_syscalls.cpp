// System calls per key in a burst: keyecho, its key inspector and the
// reference, each run under strace with the burst and its end key typed
// ahead at once. A run with the end key alone is taken from each count,
// leaving what the keys cost. Where strace is missing or may not trace
// here, the figure says so and has no rows.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/failure.h"
#include "bench/figures.h"
#include "bench/strace_counts.h"
#include "bench/typing.h"

namespace keyecho_bench {

namespace {

enum Counted : std::size_t { KEYECHO, INSPECTOR, REFERENCE, COUNTED };

struct SyscallsPerKey {
    int keys = 0;
    std::array<SyscallCount, COUNTED> calls{}; // beyond a run with no key typed
    double per_key(std::size_t program) const {
        return static_cast<double>(calls[program].total()) / static_cast<double>(keys);
    }
};

// The system calls of one run on a pseudo-terminal with keys typed ahead,
// all sent at once, then the end key, counted by strace from the start to
// the end of the program.
SyscallCount traced_burst(const Program& program, int keys, const std::string& trace_path) {
    Session session(program, trace_path);
    session.wait_until_ready();
    if (program.argument == "--keys") {
        type_until_end(session, inspector_burst(keys));
    } else {
        type_burst(session, make_burst(keys), keys);
    }
    session.finish(true);
    return read_strace_summary(trace_path);
}

std::vector<SyscallsPerKey> count_bursts(const Settings& settings, const std::array<const Program*, COUNTED>& counted) {
    char trace_path[] = "/tmp/keyecho_bench_strace_XXXXXX";
    const int trace_fd = mkstemp(trace_path);
    if (trace_fd < 0) fail("cannot make a file for strace's counts");
    close(trace_fd);
    std::array<SyscallCount, COUNTED> end_key_alone;
    for (std::size_t p = 0; p < counted.size(); ++p) end_key_alone[p] = traced_burst(*counted[p], 0, trace_path);
    std::vector<SyscallsPerKey> bursts;
    for (const int keys : settings.syscall_burst_keys) {
        SyscallsPerKey burst;
        burst.keys = keys;
        for (std::size_t p = 0; p < counted.size(); ++p)
            burst.calls[p] = traced_burst(*counted[p], keys, trace_path) - end_key_alone[p];
        bursts.push_back(burst);
    }
    unlink(trace_path);
    return bursts;
}

} // namespace

// At most 0.05 calls per key for 20,000 keys, and never more than the
// reference for any burst.
Figure count_syscalls_per_key(const Bench& bench) {
    Figure figure;
    if (!strace_works()) {
        figure.notes.emplace_back("System calls per key: not counted, strace is missing or may not trace here.\n");
        return figure;
    }
    const Program inspector{"keyecho --keys", bench.settings.keyecho_path, false, "", "", "", "--keys"};
    const std::array<const Program*, COUNTED> counted{&bench.keyecho(), &inspector, &bench.reference()};
    const std::vector<SyscallsPerKey> bursts = count_bursts(bench.settings, counted);

    for (const SyscallsPerKey& burst : bursts) {
        const double reference_per_key = burst.per_key(REFERENCE);
        const bool capped = burst.keys == 20000;
        const std::string target = capped ? "<= 0.05 and <= reference" : "<= reference";
        for (const std::size_t p : {std::size_t{KEYECHO}, std::size_t{INSPECTOR}}) {
            const double per_key = burst.per_key(p);
            const std::string keys = std::to_string(burst.keys) + (burst.keys == 1 ? " key" : " keys");
            const std::string name =
                p == KEYECHO ? "system calls per key, burst of " + keys + " (strace)" : "  the same, keyecho --keys";
            figure.rows.push_back({name, fixed(per_key, 3), fixed(reference_per_key, 3),
                                   ratio_text(per_key, reference_per_key), target,
                                   verdict(per_key <= reference_per_key && (!capped || per_key <= 0.05))});
        }
    }

    std::string note = "System calls of each burst, beyond a run with the end key alone (reads/writes/waits/other):\n";
    for (const SyscallsPerKey& burst : bursts) {
        note += printed("  %6d keys:", burst.keys);
        for (std::size_t p = 0; p < counted.size(); ++p) {
            const SyscallCount& c = burst.calls[p];
            note += printed("%s %s %ld/%ld/%ld/%ld", p == 0 ? "" : ",", counted[p]->name, c.reads, c.writes, c.waits,
                            c.other);
        }
        note += "\n";
    }
    figure.notes.push_back(note);
    return figure;
}

} // namespace keyecho_bench
