// The two tables that turn a key press without a character into a code pair.
// Each row holds one pair per modifier column: plain, Shift, Ctrl, Alt.
#pragma once

#include <array>
#include <cstdint>

#include "keys/named_keys.h"

namespace keyecho {

struct CodePair {
    unsigned char lead = 0;
    unsigned char second = 0;

    friend bool operator==(const CodePair&, const CodePair&) = default;
};

enum ModifierColumn { PLAIN_COLUMN, SHIFT_COLUMN, CTRL_COLUMN, ALT_COLUMN, COLUMN_COUNT };

using CodePairRow = std::array<CodePair, COLUMN_COUNT>;

struct EnhancedKeyRow {
    NamedKey key = KEY_NONE;
    CodePairRow pairs;
};

inline constexpr std::size_t ENHANCED_KEY_ROWS = 12;
inline constexpr std::size_t SCAN_CODE_ROWS = 89; // scan codes 0 to 88

extern const std::array<EnhancedKeyRow, ENHANCED_KEY_ROWS> ENHANCED_KEY_TABLE;
extern const std::array<CodePairRow, SCAN_CODE_ROWS> SCAN_CODE_TABLE;

} // namespace keyecho
