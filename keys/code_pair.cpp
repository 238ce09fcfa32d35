// Code pair lookup over the two code tables.
#include "keys/code_pair.h"

#include <algorithm>

#include "keys/key_record.h"

namespace keyecho {

ModifierColumn modifier_column(std::uint32_t control_state) {
    if (control_state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) return ALT_COLUMN;
    if (control_state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) return CTRL_COLUMN;
    if (control_state & SHIFT_PRESSED) return SHIFT_COLUMN;
    return PLAIN_COLUMN;
}

const CodePairRow* find_code_pair_row(std::uint16_t scan_code, bool enhanced) {
    if (enhanced) {
        const auto row =
            std::find_if(ENHANCED_KEY_TABLE.begin(), ENHANCED_KEY_TABLE.end(),
                         [scan_code](const EnhancedKeyRow& r) { return console_key(r.key).scan_code == scan_code; });
        return row == ENHANCED_KEY_TABLE.end() ? nullptr : &row->pairs;
    }
    return scan_code < SCAN_CODE_TABLE.size() ? &SCAN_CODE_TABLE[scan_code] : nullptr;
}

namespace {

// The tables also hold the character a key types, with a second byte 0, and
// empty entries; only a lead of 0 or 224 with a real second byte is a pair.
bool is_code_pair(CodePair pair) { return (pair.lead == 0 || pair.lead == 224) && pair.second != 0; }

} // namespace

std::optional<CodePair> lookup_code_pair(std::uint16_t scan_code, std::uint32_t control_state) {
    const CodePairRow* row = find_code_pair_row(scan_code, (control_state & ENHANCED_KEY) != 0);
    if (row == nullptr) return std::nullopt;
    const CodePair pair = (*row)[modifier_column(control_state)];
    if (!is_code_pair(pair)) return std::nullopt;
    return pair;
}

} // namespace keyecho
