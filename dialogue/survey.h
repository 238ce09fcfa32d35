// keyecho --check: asks for the keys of the chosen groups one at a time,
// judges what each press gives, and ends with a report of every key, why
// those that were not exact were not, and a summary.
#pragma once

#include <cstdio>
#include <string>

#include "dialogue/survey_advice.h"
#include "dialogue/survey_keys.h"
#include "keys/console_device.h"
#include "keys/terminal_modes.h"

namespace keyecho {

// How long a key asked for may send nothing before it counts as kept by the
// terminal or the desktop: long enough to find the key and press it, short
// enough not to make anyone wait for a key that never comes.
inline constexpr int KEPT_KEY_WAIT_MS = 3000;

// The range KEYECHO_CHECK_WAIT may set it in: shorter leaves no time to
// press anything, longer makes a kept key a long wait.
inline constexpr int MIN_SURVEY_WAIT_MS = 100;
inline constexpr int MAX_SURVEY_WAIT_MS = 60000;

// The wait for a key set by the KEYECHO_CHECK_WAIT environment variable
// (milliseconds): a whole number from MIN_SURVEY_WAIT_MS to MAX_SURVEY_WAIT_MS,
// or KEPT_KEY_WAIT_MS for an unset or unusable setting.
int survey_wait_from_setting(const char* text);

// A wait as the header says it: "3 seconds", "1 second", "0.25 seconds".
std::string seconds_text(int ms);

struct SurveySettings {
    SurveyGroups groups = ALL_SURVEY_GROUPS;
    const char* term = nullptr; // TERM, null when unset
    bool in_tmux = false;
    int kept_after_ms = KEPT_KEY_WAIT_MS;
    // The width of the terminal the person is typing at; 0 where it cannot
    // be told, and then DEFAULT_COLUMNS.
    std::size_t columns = 0;
};

// The width a report is written to where the terminal's is not known, and
// for a file.
inline constexpr std::size_t DEFAULT_COLUMNS = 80;
// Narrower than this, no key's line fits at all: it is written as if this wide.
inline constexpr std::size_t MIN_COLUMNS = 40;

// Runs the survey on device, which also tells the key protocol and what the
// terminal says it is (shown as they change). out gets one line per key as
// it is judged, whole, then the report; guide, the terminal the person is typing
// at, gets the header and each prompt (null: there is none to write to; out
// itself when out is that terminal, and then each key's line takes its
// prompt's place). Every line written to the terminal fits its width; the
// report's remedies are wrapped at it, and at DEFAULT_COLUMNS in a file.
// Where out is not the terminal, the terminal also gets the remedies and the
// summary at the end, so that no one has to scroll back for them.
// Returns 0 when the survey ran, whatever the verdicts (stopped early too);
// 1 when there was no console to read keys from, or it went away (reported
// on err, after the report of what was done).
int run_survey(ConsoleDevice& device, const SurveySettings& settings, std::FILE* out, std::FILE* guide, std::FILE* err);

} // namespace keyecho
