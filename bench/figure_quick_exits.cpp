// The end of a library host that asks once whether a key waits and returns
// from main() at once (the end-to-end tests' quick host), from its start to
// its exit: on a terminal that answers at once, and on one that never
// answers (keyecho then waits out its bound for late answers); beside the
// reference started and ended with its end key at once.
#include <array>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/statistics.h"
#include "keys/terminal_modes.h"

namespace keyecho_bench {

Figure measure_quick_exits(const Bench& bench) {
    const Program quick_host{"quick host", bench.settings.quick_host_path, false, "", "", ""};
    enum Ender : std::size_t { ANSWERING, SILENT, REFERENCE, ENDERS };
    std::array<std::vector<double>, ENDERS> exit_ms;
    for (int i = 0; i < bench.settings.quick_exits; ++i) {
        exit_ms[ANSWERING].push_back(to_ms(Session(quick_host).time_to_exit(PLAIN_ANSWERS)));
        exit_ms[SILENT].push_back(to_ms(Session(quick_host).time_to_exit({})));
        Session reference(bench.reference());
        reference.wait_until_ready();
        reference.send("~");
        exit_ms[REFERENCE].push_back(to_ms(reference.time_to_exit({})));
    }

    const double reference_ms = median(exit_ms[REFERENCE]);
    const double answering_ms = median(exit_ms[ANSWERING]);
    const double silent_ms = median(exit_ms[SILENT]);
    Figure figure;
    figure.rows.push_back({"start to end, host that ends at once, terminal answering, median (ms)",
                           fixed(answering_ms, 2), fixed(reference_ms, 2), ratio_text(answering_ms, reference_ms), "-",
                           "-"});
    // A terminal that never answers costs the host the bound, on top of
    // the whole run of a host whose terminal answered.
    figure.rows.push_back({"start to end, host that ends at once, terminal silent, median (ms)", fixed(silent_ms, 2),
                           fixed(reference_ms, 2), ratio_text(silent_ms, reference_ms),
                           "<= " + std::to_string(keyecho::ANSWER_BOUND_MS) + " ms + start-up",
                           verdict(silent_ms <= keyecho::ANSWER_BOUND_MS + answering_ms)});
    return figure;
}

} // namespace keyecho_bench
