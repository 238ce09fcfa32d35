// Start-up: from the start to the first prompt line, before the terminal has
// answered anything (the questions go out after the prompt and nothing waits
// for them), and the CPU time until the program waits for its first key:
// what it costs to start, whatever the load on the machine.
#include <array>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/proc_figures.h"
#include "bench/statistics.h"

namespace keyecho_bench {

// The programs alternate; each run notes its peak memory too.
Figure measure_start_up(Bench& bench) {
    std::array<std::vector<double>, 2> startup_ms;
    std::array<std::vector<double>, 2> startup_cpu_ms;
    bool have_startup_cpu = true;
    for (int i = 0; i < bench.settings.startups; ++i) {
        for (std::size_t p = 0; p < bench.programs.size(); ++p) {
            Session session(bench.programs[p]);
            startup_ms[p].push_back(to_ms(session.wait_until_ready()));
            const CpuSample cpu = sample_cpu(session.pid());
            have_startup_cpu = have_startup_cpu && cpu.have_run_ns;
            startup_cpu_ms[p].push_back(cpu.run_ns / 1e6);
            bench.note_peak(p, session.finish());
        }
    }

    Figure figure;
    const double start_k = median(startup_ms[0]);
    const double start_r = median(startup_ms[1]);
    figure.rows.push_back({"start-up to first prompt line, before any answer, median (ms, " +
                               std::to_string(startup_ms[0].size()) + " runs)",
                           fixed(start_k, 2), fixed(start_r, 2), ratio_text(start_k, start_r), "< 5 ms",
                           verdict(start_k < 5.0)});
    if (have_startup_cpu) {
        const double cpu_k = median(startup_cpu_ms[0]);
        const double cpu_r = median(startup_cpu_ms[1]);
        figure.rows.push_back({"start-up CPU time until waiting for a key, median (ms)", fixed(cpu_k, 2),
                               fixed(cpu_r, 2), ratio_text(cpu_k, cpu_r), "-", "-"});
    }
    return figure;
}

} // namespace keyecho_bench
