// Key events through a burst typed ahead: a library host reading it with
// keyecho_read_event(), beside the same host reading the same keys with
// keyecho_read_key(); and that byte read beside readers without keyecho
// that decode nothing: one reading a byte per read(), as a program reading
// its keys from the terminal itself a byte at a time does, and one reading
// 4 KiB at a time, the floor for any reader. The byte read goes through the
// events too, so these show what the events cost a program that never asks
// for one. Where the build was given an earlier version's source, the byte
// read is also timed on that version's library, the same host on the same
// keys, round by round with the others: what the events cost the byte read
// against the version before them.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bench/failure.h"
#include "bench/figures.h"
#include "bench/statistics.h"
#include "bench/typing.h"

namespace keyecho_bench {

namespace {

// One key of the burst: the bytes a terminal sends for it, the codes the
// byte read gives for it, and the characters it types.
struct BurstKey {
    std::string_view bytes;
    int codes;
    int characters;
};

// Letters, a character of two UTF-8 bytes and arrow keys, in turn. None of
// them holds the end key '~'.
constexpr std::array<BurstKey, 8> EVENT_BURST_KEYS{{
    {"a", 1, 1},
    {"b", 1, 1},
    {"\xc3\xa9", 2, 1}, // é
    {"c", 1, 1},
    {"\x1b[A", 2, 0}, // Up: 224 72
    {"d", 1, 1},
    {"\xc3\xa9", 2, 1},
    {"\x1b[D", 2, 0}, // Left: 224 75
}};

struct EventBurst {
    std::string bytes; // the keys, then the end key
    long codes = 0;
    long characters = 0;
};

EventBurst make_event_burst(int keys) {
    EventBurst burst;
    for (int i = 0; i < keys; ++i) {
        const BurstKey& key = EVENT_BURST_KEYS[static_cast<std::size_t>(i) % EVENT_BURST_KEYS.size()];
        burst.bytes += key.bytes;
        burst.codes += key.codes;
        burst.characters += key.characters;
    }
    burst.bytes += '~';
    return burst;
}

enum Reader : std::size_t { EVENT_READ, BYTE_READ, BYTE_BY_BYTE, FLOOR, PREVIOUS_BYTE_READ, READERS };

// What each reader prints once it has read the whole burst.
std::array<std::string, READERS> expected_lines(const EventBurst& burst, int keys) {
    return {std::to_string(keys) + " events, " + std::to_string(burst.codes) + " codes, " +
                std::to_string(burst.characters) + " characters",
            std::to_string(burst.codes) + " codes", std::to_string(burst.bytes.size() - 1) + " bytes",
            std::to_string(burst.bytes.size() - 1) + " bytes", std::to_string(burst.codes) + " codes"};
}

// Each round's ratio of one reader's keys/s to another's, for the median:
// the two ran in the same round, so under the same load.
std::vector<double> round_ratios(const std::vector<double>& readers, const std::vector<double>& others) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < readers.size() && i < others.size(); ++i) ratios.push_back(readers[i] / others[i]);
    return ratios;
}

// The byte read against the earlier version's, or a row saying that was
// not measured.
Row previous_version_row(const Settings& settings, const std::vector<double>& bytes,
                         const std::vector<double>& previous) {
    const std::string name = "  byte read against " +
                             (settings.previous_version.empty() ? "the previous version" : settings.previous_version) +
                             "'s, the same keys (keys/s; ratio the median of the rounds')";
    if (previous.empty()) return {name, "-", "-", "-", ">= 0.95x", "not measured: no KEYECHO_BENCH_PREVIOUS_SOURCE"};
    const double ratio = median(round_ratios(bytes, previous));
    return {name,       fixed(median(bytes), 0), fixed(median(previous), 0), fixed(ratio, 2) + "x",
            ">= 0.95x", verdict(ratio >= 0.95)};
}

} // namespace

// The readers alternate run by run; the median run counts.
Figure measure_event_burst(const Bench& bench) {
    const Settings& settings = bench.settings;
    const int keys = settings.burst_keys;
    const EventBurst burst = make_event_burst(keys);
    const std::array<Program, READERS> readers{
        Program{"event read", settings.burst_read_host_path, true, "", "", "", "events"},
        Program{"byte read", settings.burst_read_host_path, true, "", "", "", "keys"},
        Program{"reader without keyecho, a byte per read()", settings.reference_reader_path, false, "", "", "", "one"},
        Program{"reader without keyecho, 4 KiB per read()", settings.reference_reader_path, false, "", "", ""},
        Program{"byte read, the previous version", settings.previous_burst_read_host_path, true, "", "", "", "keys"},
    };
    const bool previous = !settings.previous_burst_read_host_path.empty();
    const std::array<std::string, READERS> expected = expected_lines(burst, keys);
    std::array<std::vector<double>, READERS> keys_per_s;
    for (int run = 0; run < settings.burst_runs; ++run) {
        for (std::size_t r = 0; r < READERS; ++r) {
            if (r == PREVIOUS_BYTE_READ && !previous) continue;
            Session session(readers[r]);
            session.wait_until_ready();
            std::string line;
            keys_per_s[r].push_back(type_burst_to_line(session, burst.bytes, keys, line));
            if (line != expected[r])
                fail(std::string(readers[r].name) + ": read \"" + line + "\", not \"" + expected[r] + "\"");
            session.time_to_exit({});
        }
    }

    const double events = median(keys_per_s[EVENT_READ]);
    const double bytes = median(keys_per_s[BYTE_READ]);
    const double byte_by_byte = median(keys_per_s[BYTE_BY_BYTE]);
    const double floor = median(keys_per_s[FLOOR]);
    Figure figure;
    figure.rows.push_back({"event read, " + std::to_string(keys) + " keys: letters, é, arrows (events/s, median of " +
                               std::to_string(settings.burst_runs) + "; beside it the byte read's keys/s)",
                           fixed(events, 0), fixed(bytes, 0), ratio_text(events, bytes), ">= 0.50x the byte read",
                           verdict(events * 2 >= bytes)});
    figure.rows.push_back({"  byte read, the same keys (keys/s; beside it read() a byte at a time)", fixed(bytes, 0),
                           fixed(byte_by_byte, 0), ratio_text(bytes, byte_by_byte), ">= 0.80x (1.25x slower)",
                           verdict(bytes * 1.25 >= byte_by_byte)});
    // For scale: what reading the terminal costs with nothing decoded.
    figure.rows.push_back({"  byte read, the same keys (keys/s; beside it read() 4 KiB at a time)", fixed(bytes, 0),
                           fixed(floor, 0), ratio_text(bytes, floor), "-", "-"});
    figure.rows.push_back(previous_version_row(settings, keys_per_s[BYTE_READ], keys_per_s[PREVIOUS_BYTE_READ]));
    return figure;
}

} // namespace keyecho_bench
