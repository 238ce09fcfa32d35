// The code pair for a key press that carries no character.
#pragma once

#include <cstdint>
#include <optional>

#include "keys/code_tables.h"

namespace keyecho {

// The modifier column for a control-key state: Alt before Ctrl before Shift.
// Num Lock, Caps Lock and Scroll Lock play no part.
ModifierColumn modifier_column(std::uint32_t control_state);

// The row of the code tables for a key, or null for a scan code they lack.
// Enhanced keys have rows of their own.
const CodePairRow* find_code_pair_row(std::uint16_t scan_code, bool enhanced);

// The pair for a key press without a character, or nothing when the key has
// no pair in the chosen column (Shift alone, for instance). Enhanced keys are
// looked up only in the enhanced-key table.
std::optional<CodePair> lookup_code_pair(std::uint16_t scan_code, std::uint32_t control_state);

} // namespace keyecho
