// Why the keys of a group did not arrive exact, and what would help, in terms
// of what keyecho knows about this terminal; where it cannot know, it says so.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/survey_causes.h"

namespace keyecho {

// One line per group, verdict that is not exact or skipped, and cause,
// without newlines, naming its keys (the first few and a count where there
// are many): "F1-F12: 2 not sent (Alt+F1, Alt+F2): why, and what would
// help."; then one per cause of keys a terminal is known to send as others,
// where the survey saw it, naming them: "Ctrl+Up arrives as Up: ...". Those
// keys are left out of their group's line.
std::vector<std::string> advice_lines(std::span<const SurveyedKey> keys, const TerminalFacts& facts);

// "N exact, K arrive as another key, J give nothing, I not sent, S skipped (of M)".
std::string summary_line(std::span<const SurveyedKey> keys);

} // namespace keyecho
