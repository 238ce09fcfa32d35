// The end of a library host that has run past the bound on answers (its
// terminal never answered), from its key to its end: no wait is left to
// pay. Beside it, floors that run as long before their key, since a program
// woken after a long sleep ends more slowly than one typed to at once: the
// reference, and the same host without keyecho (bench/raw_key_host.c). The
// reference is C alone and prints nothing at its end key; the host prints
// its key and, linked with libkeyecho, maps the C++ runtime's shared
// libraries, which any program linked with the runtime pays for at its end,
// keyecho or not. The host without keyecho does both. It runs twice in each
// round, so that its ratio to itself shows this machine's noise, and a
// third time waiting for its key in poll() as keyecho waits for every key:
// what the host spends beyond that one is keyecho's close and exit, which
// the target is held to.
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/figures.h"
#include "bench/proc_figures.h"
#include "bench/statistics.h"
#include "keys/terminal_modes.h"

namespace keyecho_bench {

namespace {

enum LateEnder : std::size_t { HOST, FLOOR, FLOOR_AGAIN, POLLING_FLOOR, REFERENCE, LATE_ENDERS };
using LateFigures = std::array<std::vector<double>, LATE_ENDERS>;

struct LateEnds {
    LateFigures wall_ms;
    LateFigures cpu_us;
    std::array<std::vector<std::string>, LATE_ENDERS> libraries; // the shared libraries each maps
};

// A round is one session of each, their order turning from round to round.
// The sessions of a batch of rounds all start together and sleep together,
// then are typed to one at a time in the order they started, each end over
// before the next key: many ends for one wait past the bound, none of them
// overlapping.
LateEnds run_late_ends(const Bench& bench) {
    const Settings& settings = bench.settings;
    const Program reading_host{"quick host", settings.quick_host_path, false, "", "", "", "read"};
    const Program raw_key_host{"quick host without keyecho", settings.raw_key_host_path, false, "", "", ""};
    const Program polling_raw_key_host{
        "quick host without keyecho, waiting in poll()", settings.raw_key_host_path, false, "", "", "", "poll"};
    const std::array<std::pair<const Program*, std::string_view>, LATE_ENDERS> late_enders{
        std::pair{&reading_host, "q"}, std::pair{&raw_key_host, "q"}, std::pair{&raw_key_host, "q"},
        std::pair{&polling_raw_key_host, "q"}, std::pair{&bench.reference(), "~"}};
    const auto past_the_bound = std::chrono::milliseconds(keyecho::ANSWER_BOUND_MS + 100);
    constexpr int ROUNDS_PER_BATCH = 12;

    LateEnds ends;
    for (int first = 0; first < settings.late_exits; first += ROUNDS_PER_BATCH) {
        const int rounds = std::min(ROUNDS_PER_BATCH, settings.late_exits - first);
        std::vector<std::pair<std::size_t, std::unique_ptr<Session>>> batch;
        for (int i = first; i < first + rounds; ++i)
            for (std::size_t turn = 0; turn < late_enders.size(); ++turn) {
                const std::size_t p = (static_cast<std::size_t>(i) + turn) % late_enders.size();
                batch.emplace_back(p, std::make_unique<Session>(*late_enders[p].first));
            }
        batch.back().second->run_for(past_the_bound);
        for (auto& [p, session] : batch) {
            if (ends.libraries[p].empty()) ends.libraries[p] = mapped_libraries(session->pid());
            // What it wrote while asleep (the host's questions) was read then
            // on a terminal; read here, it would count in its end.
            session->drain();
            const Session::End end = session->key_to_exit(late_enders[p].second);
            ends.wall_ms[p].push_back(to_ms(end.wall));
            ends.cpu_us[p].push_back(end.cpu_us);
        }
    }
    return ends;
}

// Round by round, so that what the machine did in a round divides out.
MedianInterval paired(const LateFigures& figures, std::size_t p, std::size_t against) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < figures[p].size(); ++i)
        if (figures[against][i] > 0) ratios.push_back(figures[p][i] / figures[against][i]);
    return median_interval(ratios);
}

std::string interval_text(const MedianInterval& m) {
    return fixed(m.median, 2) + "x (" + fixed(m.low, 2) + "-" + fixed(m.high, 2) + ")";
}

// The three comparisons with the host, in wall time or in time on a CPU
// (unit), which the scheduling of the terminal's far end leaves out.
void add_comparisons(std::vector<Row>& rows, const LateFigures& figures, const std::string& unit, int decimals) {
    const auto figure = [&](std::size_t p) { return fixed(median(figures[p]), decimals); };
    const MedianInterval close_alone = paired(figures, HOST, POLLING_FLOOR);
    rows.push_back({"  the host against the host without keyecho, round by round (95% interval)", figure(HOST),
                    figure(FLOOR), interval_text(paired(figures, HOST, FLOOR)), "-", "-"});
    rows.push_back({"  the host without keyecho against itself (this machine's noise)", figure(FLOOR_AGAIN),
                    figure(FLOOR), interval_text(paired(figures, FLOOR_AGAIN, FLOOR)), "-", "-"});
    rows.push_back({"  the host against it waiting in poll() as keyecho does: the close alone", figure(HOST),
                    figure(POLLING_FLOOR), interval_text(close_alone), "<= 1.00x " + unit + ", within the interval",
                    verdict(close_alone.low <= 1.0)});
}

} // namespace

Figure measure_late_exits(const Bench& bench) {
    const LateEnds ends = run_late_ends(bench);
    const LateFigures& wall_ms = ends.wall_ms;
    const LateFigures& cpu_us = ends.cpu_us;
    Figure figure;
    std::vector<Row>& rows = figure.rows;
    const std::string runs = std::to_string(wall_ms[HOST].size());
    rows.push_back({"key to end, host past the bound, terminal silent, median (ms, " + runs + " runs)",
                    fixed(median(wall_ms[HOST]), 3), fixed(median(wall_ms[REFERENCE]), 3),
                    ratio_text(median(wall_ms[HOST]), median(wall_ms[REFERENCE])), "-", "-"});
    rows.push_back({"  the same host without keyecho, as the reference (C++ runtime, its key printed)",
                    fixed(median(wall_ms[FLOOR]), 3), fixed(median(wall_ms[REFERENCE]), 3),
                    ratio_text(median(wall_ms[FLOOR]), median(wall_ms[REFERENCE])), "-", "-"});
    add_comparisons(rows, wall_ms, "in time", 3);
    if (cpu_us[HOST].front() > 0) {
        rows.push_back({"key to end, the host's time on a CPU, median (us, schedstat)", fixed(median(cpu_us[HOST]), 1),
                        fixed(median(cpu_us[REFERENCE]), 1),
                        ratio_text(median(cpu_us[HOST]), median(cpu_us[REFERENCE])), "-", "-"});
        add_comparisons(rows, cpu_us, "on a CPU", 1);
    }
    figure.notes.push_back("Shared libraries the host maps and the host without keyecho does not: " +
                           missing_from(ends.libraries[HOST], ends.libraries[FLOOR]) +
                           "; the other way: " + missing_from(ends.libraries[FLOOR], ends.libraries[HOST]) + ".\n");
    return figure;
}

} // namespace keyecho_bench
