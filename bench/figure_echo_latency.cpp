// Echo latency: the time from a letter to its echo, one key at a time, as
// a user types. keyecho against the reference; with --baseline, against
// another build of keyecho too.
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/statistics.h"
#include "bench/typing.h"

namespace keyecho_bench {

// One session each. The programs take turns key by key, each going first
// every other time, so both meet the same load on a shared machine.
Figure measure_echo_latency(Bench& bench) {
    std::array<std::vector<double>, 2> latency_us;
    {
        Session k(bench.keyecho());
        Session r(bench.reference());
        k.wait_until_ready();
        r.wait_until_ready();
        for (int i = 0; i < bench.settings.latency_keys; ++i) {
            const bool keyecho_first = i % 2 == 0;
            type_letters(keyecho_first ? k : r, 1, i, latency_us[keyecho_first ? 0 : 1]);
            type_letters(keyecho_first ? r : k, 1, i, latency_us[keyecho_first ? 1 : 0]);
        }
        bench.note_peak(0, k.finish());
        bench.note_peak(1, r.finish());
    }

    const double median_k = median(latency_us[0]);
    const double median_r = median(latency_us[1]);
    const double p99_k = percentile(latency_us[0], 0.99);
    const double p99_r = percentile(latency_us[1], 0.99);
    Figure figure;
    figure.rows.push_back({"echo latency, median (us, " + std::to_string(latency_us[0].size()) + " keys)",
                           fixed(median_k, 1), fixed(median_r, 1), ratio_text(median_k, median_r), "<= 1.25x",
                           verdict(median_k <= 1.25 * median_r)});
    figure.rows.push_back({"echo latency, p99 (us)", fixed(p99_k, 1), fixed(p99_r, 1), ratio_text(p99_k, p99_r),
                           "<= 1.25x", verdict(p99_k <= 1.25 * p99_r)});
    return figure;
}

// keyecho, the baseline build and the reference, in one session each,
// taking turns key by key with each going first in its turn, so all three
// meet the same load.
void compare_with_baseline(const Bench& bench) {
    Program baseline = bench.keyecho();
    baseline.name = "baseline";
    baseline.path = bench.settings.baseline_path;
    const std::array<const Program*, 3> programs{&bench.keyecho(), &baseline, &bench.reference()};
    std::array<std::vector<double>, 3> latency_us;
    {
        std::vector<std::unique_ptr<Session>> sessions;
        sessions.reserve(programs.size());
        for (const Program* program : programs) sessions.push_back(std::make_unique<Session>(*program));
        for (const auto& session : sessions) session->wait_until_ready();
        for (int i = 0; i < bench.settings.latency_keys; ++i)
            for (std::size_t turn = 0; turn < programs.size(); ++turn) {
                const std::size_t p = (static_cast<std::size_t>(i) + turn) % programs.size();
                type_letters(*sessions[p], 1, i, latency_us[p]);
            }
        for (const auto& session : sessions) session->finish();
    }
    std::printf("| figure | keyecho | baseline | reference | keyecho/reference | baseline/reference |\n");
    std::printf("|:--|--:|--:|--:|--:|--:|\n");
    const auto row = [&](const std::string& figure, double share) {
        const double k = percentile(latency_us[0], share);
        const double b = percentile(latency_us[1], share);
        const double r = percentile(latency_us[2], share);
        std::printf("| %s | %s | %s | %s | %s | %s |\n", figure.c_str(), fixed(k, 1).c_str(), fixed(b, 1).c_str(),
                    fixed(r, 1).c_str(), ratio_text(k, r).c_str(), ratio_text(b, r).c_str());
    };
    row("echo latency, median (us, " + std::to_string(latency_us[0].size()) + " keys)", 0.5);
    row("echo latency, p90 (us)", 0.9);
    row("echo latency, p99 (us)", 0.99);
    // Key by key against the reference's key of the same turn: the load the
    // three met together divides out.
    std::array<std::vector<double>, 2> paired;
    for (std::size_t i = 0; i < latency_us[2].size(); ++i)
        for (std::size_t p = 0; p < paired.size(); ++p) paired[p].push_back(latency_us[p][i] / latency_us[2][i]);
    std::printf("| echo latency / the reference's of the same turn, median | | | | %s | %s |\n",
                (fixed(median(paired[0]), 2) + "x").c_str(), (fixed(median(paired[1]), 2) + "x").c_str());
}

} // namespace keyecho_bench
