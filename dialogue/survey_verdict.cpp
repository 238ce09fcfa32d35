// Verdicts compare codes, as a program reading keys sees them: a key that
// gives the console's codes is exact even where the console itself gives
// another key the same codes (Ctrl+Enter and Ctrl+J both give 10).
#include "dialogue/survey_verdict.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "dialogue/inspector.h"
#include "dialogue/report_text.h"
#include "keys/key_names.h"
#include "keys/named_keys.h"

namespace keyecho {

namespace {

// Where the verdict, the codes and the bytes start.
constexpr std::size_t VERDICT_COLUMN = 24;
constexpr std::size_t RESULT_CODES_COLUMN = 58;
constexpr std::size_t RESULT_BYTES_COLUMN = 70;

constexpr int SKIP_CODE = ' ';
constexpr int STOP_CODE = 3; // Ctrl+C

// Keys that only modify others: a console reports them pressed alone.
constexpr auto MODIFIER_KEYS = std::to_array<NamedKey>({
    KEY_LEFT_CTRL,
    KEY_RIGHT_CTRL,
    KEY_LEFT_SHIFT,
    KEY_RIGHT_SHIFT,
    KEY_LEFT_ALT,
    KEY_RIGHT_ALT,
    KEY_CAPS_LOCK,
    KEY_NUM_LOCK,
    KEY_SCROLL_LOCK,
});

// Found by scan code, with the enhanced flag or without.
bool is_modifier_key(std::uint16_t scan_code) {
    return std::any_of(MODIFIER_KEYS.begin(), MODIFIER_KEYS.end(),
                       [scan_code](NamedKey key) { return console_key(key).scan_code == scan_code; });
}

std::vector<int> codes_of(std::span<const ConsoleEvent> events) {
    std::vector<int> codes;
    for (const ConsoleEvent& event : events) {
        if (const std::optional<KeyCodes> c = codes_for_record(event.record)) {
            codes.push_back(c->first);
            if (c->second >= 0) codes.push_back(c->second);
        }
    }
    return codes;
}

std::vector<int> expected_codes(const SurveyKey& key) {
    if (!key.codes) return {};
    if (key.codes->second < 0) return {key.codes->first};
    return {key.codes->first, key.codes->second};
}

std::string joined(const std::vector<int>& codes) {
    if (codes.empty()) return "(nothing)";
    std::string text;
    for (const int code : codes) text += (text.empty() ? "" : " ") + std::to_string(code);
    return text;
}

std::string delivered(const ConsoleEvent& event) {
    if (event.source.total > 0) return readable_bytes(event.source);
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "scan %u  flags 0x%04X", static_cast<unsigned>(event.record.scan_code),
                  static_cast<unsigned>(event.record.control_state));
    return text.data();
}

// The keys whose codes came, by the inspector's names.
std::string names_of_codes(std::span<const ConsoleEvent> events) {
    std::string names;
    for (const ConsoleEvent& event : events)
        if (codes_for_record(event.record)) names += (names.empty() ? "" : ", ") + record_key_name(event.record);
    return names;
}

} // namespace

bool is_press_event(const ConsoleEvent& event) {
    if (!event.record.is_key_event) return event.source.total > 0;
    if (!event.record.key_down) return false;
    return !is_modifier_key(event.record.scan_code) || codes_for_record(event.record).has_value();
}

PressRole press_role(std::span<const ConsoleEvent> events) {
    if (events.size() != 1) return PressRole::ANSWER;
    const std::vector<int> codes = codes_of(events);
    if (codes.size() != 1) return PressRole::ANSWER;
    const std::uint32_t held = events[0].record.control_state & ~(CAPSLOCK_ON | ENHANCED_KEY);
    if (codes[0] == SKIP_CODE && (held & ~SHIFT_PRESSED) == 0) return PressRole::SKIP;
    if (codes[0] == STOP_CODE) return PressRole::STOP;
    return PressRole::ANSWER;
}

PressResult skipped_result() {
    PressResult result;
    result.verdict = Verdict::SKIPPED;
    return result;
}

PressResult judge_press(const SurveyKey& key, std::span<const ConsoleEvent> events) {
    PressResult result;
    if (events.empty()) {
        result.codes = "(nothing)";
        return result;
    }
    const std::vector<int> codes = codes_of(events);
    result.codes = joined(codes);
    for (const ConsoleEvent& event : events) {
        result.bytes += (result.bytes.empty() ? "" : " ") + delivered(event);
        result.unknown_sequence = result.unknown_sequence || !event.record.is_key_event;
    }
    if (!codes.empty() && codes == expected_codes(key)) {
        result.verdict = Verdict::EXACT;
    } else if (!codes.empty()) {
        result.verdict = Verdict::ARRIVES_AS;
        result.other = names_of_codes(events);
    } else {
        // No codes: right for a key the console gives none for, unless the
        // bytes were no key at all.
        result.verdict = !key.codes && !result.unknown_sequence ? Verdict::EXACT : Verdict::GIVES_NOTHING;
    }
    std::vector<KeyRecord> keys_with_codes;
    for (const ConsoleEvent& event : events)
        if (codes_for_record(event.record)) keys_with_codes.push_back(event.record);
    if (keys_with_codes.size() == 1) result.arrived = keys_with_codes.front();
    if (events.size() == 1) {
        const std::string told = told_key_name(events[0]);
        if (!told.empty() && told != key.name && told != result.other) result.told = told;
    }
    return result;
}

std::string verdict_text(const PressResult& result) {
    switch (result.verdict) {
    case Verdict::EXACT:
        return "exact";
    case Verdict::ARRIVES_AS:
        return "arrives as " + result.other;
    case Verdict::GIVES_NOTHING:
        return "gives nothing";
    case Verdict::NOT_SENT:
        return "not sent";
    case Verdict::SKIPPED:
        return "skipped";
    }
    return {};
}

std::string result_line(const SurveyKey& key, const PressResult& result) {
    std::string line = key.name;
    pad_to(line, VERDICT_COLUMN);
    line += verdict_text(result);
    if (result.verdict == Verdict::SKIPPED) return line;
    pad_to(line, RESULT_CODES_COLUMN);
    line += result.codes;
    if (result.bytes.empty()) return line;
    pad_to(line, RESULT_BYTES_COLUMN);
    line += result.bytes;
    if (result.unknown_sequence) line += "  (unknown sequence)";
    if (!result.told.empty()) line += "  told as " + result.told;
    return line;
}

} // namespace keyecho
