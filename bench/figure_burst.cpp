// Burst throughput: keys per second through a burst typed ahead, as a paste
// or very fast typing brings them, to the end key.
#include <array>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/statistics.h"
#include "bench/typing.h"

namespace keyecho_bench {

// The programs alternate run by run; the median run counts.
Figure measure_burst_throughput(Bench& bench) {
    const Settings& settings = bench.settings;
    const std::string burst = make_burst(settings.burst_keys);
    std::array<std::vector<double>, 2> keys_per_s;
    for (int run = 0; run < settings.burst_runs; ++run) {
        for (std::size_t p = 0; p < bench.programs.size(); ++p) {
            Session session(bench.programs[p]);
            session.wait_until_ready();
            keys_per_s[p].push_back(type_burst(session, burst, settings.burst_keys));
            bench.note_peak(p, session.finish(true));
        }
    }

    const double kps_k = median(keys_per_s[0]);
    const double kps_r = median(keys_per_s[1]);
    Figure figure;
    figure.rows.push_back({"burst, " + std::to_string(settings.burst_keys) + " keys (keys/s, median of " +
                               std::to_string(settings.burst_runs) + ")",
                           fixed(kps_k, 0), fixed(kps_r, 0), ratio_text(kps_k, kps_r), ">= 0.80x (1.25x slower)",
                           verdict(kps_k * 1.25 >= kps_r)});
    return figure;
}

} // namespace keyecho_bench
