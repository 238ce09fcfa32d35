// Escape delay: the time from the Escape key to its echo. Alone, the byte
// ESC may be the start of a key's sequence, and keyecho waits its delay
// for the rest; on a terminal that speaks the kitty keyboard protocol the
// Escape key comes as a sequence of its own, with nothing to wait for. The
// reference decodes nothing and echoes ESC at once.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bench/figures.h"
#include "bench/statistics.h"
#include "bench/typing.h"
#include "keys/key_decoder.h"
#include "keys/terminal_modes.h"

namespace keyecho_bench {

namespace {

// How a kitty-protocol terminal answers keyecho's first questions (its
// flags, its kind, and device attributes), and keyecho's check that the
// protocol is on once it has turned it on.
constexpr std::string_view KITTY_ANSWERS = "\x1b[?0u\x1b[>1;4000;29c\x1b[?62;c";
constexpr std::string_view KITTY_CHECK_ANSWERS = "\x1b[?1u\x1b[?62;c";
// The Escape key on a terminal with the kitty protocol on.
constexpr std::string_view KITTY_ESCAPE = "\x1b[27u";

// What keyecho writes to turn mode on.
std::string_view enable_sequence(keyecho::TerminalMode mode) {
    const auto& modes = keyecho::TERMINAL_MODES;
    return std::find_if(modes.begin(), modes.end(), [&](const auto& row) { return row.mode == mode; })->enable;
}

} // namespace

// The programs alternate key by key.
Figure measure_escape_delay(Bench& bench) {
    std::array<std::vector<double>, 2> escape_ms;
    {
        Session k(bench.keyecho());
        Session r(bench.reference());
        k.wait_until_ready();
        r.wait_until_ready();
        for (int i = 0; i < bench.settings.escape_keys; ++i) {
            type_escape(k, escape_ms[0]);
            type_escape(r, escape_ms[1]);
        }
        bench.note_peak(0, k.finish());
        bench.note_peak(1, r.finish());
    }

    const double median_k = median(escape_ms[0]);
    const double median_r = median(escape_ms[1]);
    const double longest_k = percentile(escape_ms[0], 1.0);
    const double longest_r = percentile(escape_ms[1], 1.0);
    Figure figure;
    figure.rows.push_back({"Escape delay, median (ms, " + std::to_string(escape_ms[0].size()) + " keys)",
                           fixed(median_k, 2), fixed(median_r, 3), ratio_text(median_k, median_r),
                           "<= " + std::to_string(keyecho::ESC_DELAY_MS) + " + 5 ms",
                           verdict(median_k <= keyecho::ESC_DELAY_MS + 5.0)});
    figure.rows.push_back({"Escape delay, longest (ms)", fixed(longest_k, 2), fixed(longest_r, 3),
                           ratio_text(longest_k, longest_r), "-", "-"});
    figure.notes.push_back(printed("keyecho's Escape delay (ESC_DELAY_MS): %d ms; the reference decodes nothing and "
                                   "echoes ESC at once,\nso its Escape figure is for scale only.\n",
                                   keyecho::ESC_DELAY_MS));
    return figure;
}

// keyecho's terminal answers as a kitty-protocol one, and keyecho turns the
// protocol on. A letter's echo in the same session, key for key in turn,
// is what the Escape key is held against: no wait, so it takes as long as
// any key's echo.
Figure measure_kitty_escape_delay(Bench& bench) {
    std::array<std::vector<double>, 2> escape_ms;
    std::vector<double> letter_us;
    {
        Session k(bench.keyecho());
        Session r(bench.reference());
        k.wait_until_ready(KITTY_ANSWERS);
        r.wait_until_ready();
        k.expect(enable_sequence(keyecho::TerminalMode::KITTY_KEYS), Clock::now() + WAIT_LIMIT,
                 "kitty protocol turned on");
        k.expect(keyecho::KITTY_CHECK, Clock::now() + WAIT_LIMIT, "check of the kitty protocol");
        k.send(KITTY_CHECK_ANSWERS);
        // Each goes first every other time: the first key after the other
        // program's turn meets a colder machine.
        for (int i = 0; i < bench.settings.escape_keys; ++i) {
            if (i % 2 == 0) type_escape(k, escape_ms[0], KITTY_ESCAPE);
            type_letters(k, 1, i, letter_us);
            if (i % 2 == 1) type_escape(k, escape_ms[0], KITTY_ESCAPE);
            type_escape(r, escape_ms[1]);
        }
        bench.note_peak(0, k.finish());
        bench.note_peak(1, r.finish());
    }

    const double median_k = median(escape_ms[0]);
    const double median_r = median(escape_ms[1]);
    const double letter_k = median(letter_us) / 1000.0;
    Figure figure;
    figure.rows.push_back({"Escape delay, kitty-protocol terminal, median (ms)", fixed(median_k, 3), fixed(median_r, 3),
                           ratio_text(median_k, median_r), "<= 1.25x a letter's echo",
                           verdict(median_k <= 1.25 * letter_k)});
    figure.rows.push_back({"  a letter's echo in that session, median (ms)", fixed(letter_k, 3), "-", "-", "-", "-"});
    return figure;
}

} // namespace keyecho_bench
