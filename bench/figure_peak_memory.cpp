// Peak resident memory: the highest VmHWM of either program's sessions in
// the figures before it, each read just before the program's last key.
#include "bench/figures.h"

namespace keyecho_bench {

Figure peak_memory(const Bench& bench) {
    const double mib_k = static_cast<double>(bench.peak_kib[0]) / 1024.0;
    const double mib_r = static_cast<double>(bench.peak_kib[1]) / 1024.0;
    Figure figure;
    figure.rows.push_back({"peak resident memory (MiB, VmHWM)", fixed(mib_k, 2), fixed(mib_r, 2),
                           ratio_text(mib_k, mib_r), "< 4 MiB", verdict(mib_k < 4.0)});
    return figure;
}

} // namespace keyecho_bench
