// Why the keys of a group did not arrive exact, and what would help, in terms
// of what keyecho knows about this terminal; where it cannot know, it says so.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/survey_keys.h"
#include "dialogue/survey_verdict.h"
#include "keys/terminal_modes.h"

namespace keyecho {

// What keyecho knows of the terminal at the end of the survey.
struct TerminalFacts {
    std::string_view term; // TERM; empty when unset
    bool in_tmux = false;  // TMUX is set, or TERM names tmux
    KeyProtocol protocol = KeyProtocol::LEGACY;
    std::string kind; // what the terminal answered it is (terminal_identity_text()); empty: nothing
};

struct SurveyedKey {
    const SurveyKey* key = nullptr;
    PressResult result;
};

// One line per group and verdict that is not exact or skipped, without
// newlines: "F1-F12: 2 not sent: ..."; then one per cause of keys a terminal
// is known to send as others, where the survey saw it, naming them: "Ctrl+Up
// arrives as Up: ...". Those keys are left out of their group's line.
std::vector<std::string> advice_lines(std::span<const SurveyedKey> keys, const TerminalFacts& facts);

// "N exact, K arrive as another key, J give nothing, I not sent, S skipped (of M)".
std::string summary_line(std::span<const SurveyedKey> keys);

} // namespace keyecho
