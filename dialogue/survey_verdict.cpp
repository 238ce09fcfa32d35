// Verdicts compare codes, as a program reading keys sees them: a key that
// gives the console's codes is exact even where the console itself gives
// another key the same codes (Ctrl+Enter and Ctrl+J both give 10).
#include "dialogue/survey_verdict.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "dialogue/event_line.h"
#include "dialogue/report_text.h"
#include "dialogue/utf8.h"
#include "keys/key_names.h"
#include "keys/named_keys.h"

namespace keyecho {

namespace {

// Where the verdict, the codes and the bytes start: the longest key name
// ("Ctrl+keypad Page Down") and the commonest lines fit in 80 columns.
constexpr std::size_t VERDICT_COLUMN = 23;
constexpr std::size_t RESULT_CODES_COLUMN = 39;
constexpr std::size_t RESULT_BYTES_COLUMN = 50;

// The codes of an exact key the console has no code for either.
constexpr std::string_view NO_CODE_EITHER = "none, as on the console";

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
    if (event.source.total > 0) return readable_bytes(event.source.bytes.data(), event.source.kept, event.source.total);
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "scan %u  flags 0x%04X", static_cast<unsigned>(event.record.scan_code),
                  static_cast<unsigned>(event.record.control_state));
    return text.data();
}

std::string character_name(std::span<const ConsoleEvent> events) {
    std::string text;
    for (const ConsoleEvent& event : events) text += static_cast<char>(event.source.bytes[0]);
    const bool c1_control = events.size() == 2 && events[0].source.bytes[0] == 0xC2 && events[1].source.bytes[0] < 0xA0;
    std::array<char, 16> code{};
    std::snprintf(code.data(), code.size(), "U+%04X", static_cast<unsigned>(events[1].source.bytes[0]));
    return c1_control ? code.data() : text;
}

std::string told_key_name(const ConsoleEvent& event) {
    if (event.source.total == 1) return {};
    std::string told = reported_key_name(event.record);
    const KeyRecord& record = event.record;
    const bool printing =
        record.character > ' ' && record.character < 127 &&
        (record.control_state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED | LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) == 0;
    std::string name = record.is_key_event ? record_key_name(record) : "(unknown sequence)";
    if (name.empty()) name = "(unknown key)";
    if (told == name || (printing && !told.starts_with("keypad "))) return {};
    return told;
}

// The bytes of a terminal event that stands for one byte, as each byte of a
// UTF-8 character does; -1 for any other event.
int single_byte(const ConsoleEvent& event) {
    return event.record.is_key_event && event.source.total == 1 ? event.source.bytes[0] : -1;
}

// How many events from first make a whole UTF-8 character of several bytes;
// 0 where they do not.
std::size_t character_events(std::span<const ConsoleEvent> events, std::size_t first) {
    const int lead = single_byte(events[first]);
    const int length = lead >= 0 ? utf8_length(static_cast<unsigned char>(lead)) : 0;
    if (length == 0 || first + static_cast<std::size_t>(length) > events.size()) return 0;
    for (std::size_t held = 1; held < static_cast<std::size_t>(length); ++held) {
        const int byte = single_byte(events[first + held]);
        if (byte < 0 || !utf8_continues(static_cast<unsigned char>(lead), held, static_cast<unsigned char>(byte)))
            return 0;
    }
    return static_cast<std::size_t>(length);
}

// The keys whose codes came, by the inspector's names: a character of
// several bytes by the character ("á", "U+0089"), as --keys names it.
std::string names_of_codes(std::span<const ConsoleEvent> events) {
    std::string names;
    for (std::size_t i = 0; i < events.size();) {
        std::string name;
        if (const std::size_t length = character_events(events, i); length > 0) {
            name = character_name(events.subspan(i, length));
            i += length;
        } else {
            if (codes_for_record(events[i].record)) name = record_key_name(events[i].record);
            ++i;
        }
        if (!name.empty()) names += (names.empty() ? "" : ", ") + name;
    }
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
        result.raw.append(event.source.bytes.begin(), event.source.bytes.begin() + event.source.kept);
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
        if (result.verdict == Verdict::EXACT) result.codes = NO_CODE_EITHER;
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

namespace {

// The key, its verdict and its codes.
std::string verdict_part(const SurveyKey& key, const PressResult& result) {
    std::string line = key.name;
    pad_apart(line, VERDICT_COLUMN);
    line += verdict_text(result);
    if (result.verdict == Verdict::SKIPPED) return line;
    pad_apart(line, RESULT_CODES_COLUMN);
    return line + result.codes;
}

// The bytes, and what keyecho or the terminal says of them.
std::string bytes_part(const PressResult& result) {
    std::string text = result.bytes;
    if (result.unknown_sequence) text += "  (unknown sequence)";
    if (!result.told.empty()) text += "  told as " + result.told;
    return text;
}

} // namespace

std::string result_line(const SurveyKey& key, const PressResult& result) {
    std::string line = verdict_part(key, result);
    if (result.verdict == Verdict::SKIPPED || result.bytes.empty()) return line;
    pad_apart(line, RESULT_BYTES_COLUMN);
    return line + bytes_part(result);
}

std::vector<std::string> result_lines_within(const SurveyKey& key, const PressResult& result, std::size_t columns) {
    std::string whole = result_line(key, result);
    if (utf8_characters(whole) < columns) return {std::move(whole)};
    std::vector<std::string> lines{shortened(verdict_part(key, result), columns - 1)};
    if (result.verdict != Verdict::SKIPPED && !result.bytes.empty())
        lines.push_back(shortened(std::string(VERDICT_COLUMN, ' ') + bytes_part(result), columns - 1));
    return lines;
}

} // namespace keyecho
