// What one key press of keyecho --check came to: a verdict against the codes
// the key has on the console, and the line that reports it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dialogue/survey_keys.h"
#include "keyecho/console.h"
#include "keys/key_record.h"

namespace keyecho {

enum class Verdict {
    EXACT,         // the codes the key has on the console
    ARRIVES_AS,    // the codes of another key
    GIVES_NOTHING, // bytes came, but no codes (where the key has some), or a sequence keyecho does not know
    NOT_SENT,      // nothing came: the terminal or the desktop keeps the key
    SKIPPED,       // the skip key was pressed instead
};

struct PressResult {
    Verdict verdict = Verdict::NOT_SENT;
    std::string other; // ARRIVES_AS: the keys whose codes came, as the inspector names them
    std::string codes; // the codes that came, as the inspector writes them
    std::string bytes; // what the console delivered: the bytes, or a record's scan code and flags
    std::string raw;   // the bytes themselves, as far as they were kept; empty from a console's records
    // The key as the terminal told it (the event's name), where that is
    // neither the key asked for nor the one named as arrived.
    std::string told;
    bool unknown_sequence = false; // bytes keyecho has no key for
    // The key whose codes came, where one event gave codes: the one asked
    // for or another, as its event tells the console's record of it (scan
    // code, control-key flags, character).
    std::optional<KeyRecord> arrived;
};

// Which key presses steer the survey instead of answering it: Space skips
// the key asked for (a press that arrives as a plain space is taken for it),
// Ctrl+C stops. No key of the survey gives either.
enum class PressRole { ANSWER, SKIP, STOP };
PressRole press_role(std::span<const keyecho_event> events);

// Whether a key event is part of a key press: a key going down (or
// repeating), or bytes that came to nothing. Releases, resizes and the
// modifier keys pressed alone (which a console reports) are not.
bool is_press_event(const keyecho_event& event);

// The verdict on the key events of one key press (none: nothing came) for
// key.
PressResult judge_press(const SurveyKey& key, std::span<const keyecho_event> events);
PressResult skipped_result();

// "exact", "arrives as Backspace", "gives nothing", "not sent", "skipped".
std::string verdict_text(const PressResult& result);

// The report's line for a key, without its newline: name, verdict, codes,
// bytes, and the key as the terminal told it where that says more.
std::string result_line(const SurveyKey& key, const PressResult& result);

// The same on a terminal of that many columns, every line shorter than that:
// the line itself where it fits; else the key, its verdict and its codes,
// then the bytes on a line of their own under the verdict, each shortened
// with "..." where it is still too long.
std::vector<std::string> result_lines_within(const SurveyKey& key, const PressResult& result, std::size_t columns);

} // namespace keyecho
