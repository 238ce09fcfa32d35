// Verdicts compare codes, as a program reading keys sees them: a key that
// gives the console's codes is exact even where the console itself gives
// another key the same codes (Ctrl+Enter and Ctrl+J both give 10). The codes,
// their names and the key as told all come from the library's key events,
// named as keyecho --keys names them (event_line.h).
#include "dialogue/survey_verdict.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "dialogue/event_line.h"
#include "dialogue/report_text.h"
#include "dialogue/utf8.h"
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

// Keys that only modify others: a console (and kitty) reports them pressed
// alone.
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

// Held or not, the locks steer nothing.
constexpr unsigned long LOCKS = KEYECHO_MOD_CAPS_LOCK | KEYECHO_MOD_NUM_LOCK;
constexpr unsigned long TOLD_ONLY_BY_EVENTS = KEYECHO_MOD_SUPER | KEYECHO_MOD_HYPER | KEYECHO_MOD_META;

bool is_modifier_key(unsigned long key) {
    return std::any_of(MODIFIER_KEYS.begin(), MODIFIER_KEYS.end(),
                       [key](NamedKey k) { return key == KEYECHO_KEY_BASE + static_cast<unsigned long>(k); });
}

std::span<const int> codes_of(const keyecho_event& event) {
    return std::span(event.codes).first(static_cast<std::size_t>(std::clamp(event.code_count, 0, 4)));
}

std::vector<int> codes_of(std::span<const keyecho_event> events) {
    std::vector<int> codes;
    for (const keyecho_event& event : events) std::ranges::copy(codes_of(event), std::back_inserter(codes));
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

// The keys whose codes came, as --keys names them: a character of several
// bytes by the character ("á", "U+0089").
std::string names_of_codes(std::span<const keyecho_event> events) {
    std::string names;
    for (const keyecho_event& event : events)
        if (const std::string name = codes_name(event); !name.empty()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

// The key an event gave codes for, as a console's record of it: what the
// causes compare keys by (scan code, control-key flags, the byte it gives,
// the character it types).
KeyRecord arrived_record(const keyecho_event& event) {
    KeyRecord record;
    record.scan_code = static_cast<std::uint16_t>(event.scan_code);
    record.control_state = static_cast<std::uint32_t>(event.control_state);
    if (event.code_count == 1) record.character = static_cast<unsigned char>(event.codes[0]);
    if (event.text_count == 1) record.unicode = static_cast<char32_t>(event.text[0]);
    record.told_modifiers = static_cast<std::uint32_t>(event.modifiers & TOLD_ONLY_BY_EVENTS);
    record.virtual_key = static_cast<std::uint16_t>(event.virtual_key);
    return record;
}

} // namespace

bool is_press_event(const keyecho_event& event) {
    if (event.type == KEYECHO_EVENT_UNKNOWN) return true;
    if (event.type != KEYECHO_EVENT_KEY || event.kind == KEYECHO_RELEASE) return false;
    return !is_modifier_key(event.key) || event.code_count > 0;
}

PressRole press_role(std::span<const keyecho_event> events) {
    if (events.size() != 1 || events[0].code_count != 1) return PressRole::ANSWER;
    const int code = events[0].codes[0];
    const unsigned long held = events[0].modifiers & ~LOCKS;
    if (code == SKIP_CODE && (held & ~KEYECHO_MOD_SHIFT) == 0) return PressRole::SKIP;
    if (code == STOP_CODE) return PressRole::STOP;
    return PressRole::ANSWER;
}

PressResult skipped_result() {
    PressResult result;
    result.verdict = Verdict::SKIPPED;
    return result;
}

PressResult judge_press(const SurveyKey& key, std::span<const keyecho_event> events) {
    PressResult result;
    if (events.empty()) {
        result.codes = "(nothing)";
        return result;
    }
    const std::vector<int> codes = codes_of(events);
    result.codes = joined(codes);
    for (const keyecho_event& event : events) {
        result.bytes += (result.bytes.empty() ? "" : " ") + delivered_text(event);
        result.raw.append(event.bytes, event.bytes + std::min(event.byte_count, sizeof event.bytes));
        result.unknown_sequence = result.unknown_sequence || event.type == KEYECHO_EVENT_UNKNOWN;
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
    const auto with_codes = [](const keyecho_event& event) { return event.code_count > 0; };
    if (std::ranges::count_if(events, with_codes) == 1)
        result.arrived = arrived_record(*std::ranges::find_if(events, with_codes));
    if (events.size() == 1) {
        const std::string told = told_name(events[0]);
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
