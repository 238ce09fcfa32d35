// The code-pair lookup over every row and column of both tables. The expected
// pairs are written from the keyboard's published code lists, range by range,
// not copied from the tables, so a wrong table entry shows up here.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "keys/code_pair.h"
#include "keys/key_record.h"

namespace keyecho {
namespace {

// Checks lookup_code_pair against expectations written by hand: expected_scan_code_pair computes
// them for ordinary keys, ENHANCED_CASES lists them for keys with the ENHANCED_KEY flag. Further
// tests go past the table's end, mix modifier flags, and read both tables directly for entries the
// lookup must discard. An empty optional stands for "no pair" throughout. The tests change no
// shared state, so they can run in any order.
std::optional<CodePair> pair(unsigned lead, unsigned second) {
    return CodePair{static_cast<unsigned char>(lead), static_cast<unsigned char>(second)};
}

// Indexed by ModifierColumn, so the order must stay plain, Shift, Ctrl, Alt: index 2 has to hold a
// Ctrl flag, because the tests cast the loop index to the column.
constexpr std::uint32_t STATE_FOR_COLUMN[COLUMN_COUNT] = {0, SHIFT_PRESSED, LEFT_CTRL_PRESSED, LEFT_ALT_PRESSED};

// Keypad keys that move the cursor, with their Ctrl codes.
const std::map<int, int> KEYPAD_CTRL_CODES{{71, 119}, {72, 141}, {73, 132}, {75, 115}, {77, 116},
                                           {79, 117}, {80, 145}, {81, 118}, {82, 146}, {83, 147}};

// F11 and F12 come first because one formula serves them in all four columns; for other keys the
// rule depends on the column.
std::optional<CodePair> expected_scan_code_pair(int scan, ModifierColumn column) {
    const bool f1_to_f10 = scan >= 59 && scan <= 68;
    const int f_index = scan - 59;
    if (scan == 87) return pair(224, 133 + 2 * column); // F11: 133, 135, 137, 139
    if (scan == 88) return pair(224, 134 + 2 * column); // F12: 134, 136, 138, 140
    switch (column) {
    case PLAIN_COLUMN:
        // Only the map's keys matter here. Without a modifier the second byte is the scan code
        // itself, so 71 gives (0, 71).
        if (f1_to_f10 || KEYPAD_CTRL_CODES.count(scan)) return pair(0, scan);
        return std::nullopt;
    case SHIFT_COLUMN:
        if (scan == 15) return pair(0, 15);
        if (f1_to_f10) return pair(0, 84 + f_index);
        return std::nullopt;
    case CTRL_COLUMN:
        if (scan == 3) return pair(0, 3);
        if (scan == 15) return pair(0, 148);
        if (f1_to_f10) return pair(0, 94 + f_index);
        // The count check has to come before at(), which throws for a scan code that is not in the
        // map.
        if (KEYPAD_CTRL_CODES.count(scan)) return pair(0, KEYPAD_CTRL_CODES.at(scan));
        return std::nullopt;
    case ALT_COLUMN:
        if (scan == 1) return pair(0, 1);
        // The twelve keys from 2 to 13 run on without a gap: 2 gives 120 and 13 gives 120 + 13 - 2
        // = 131.
        if (scan >= 2 && scan <= 13) return pair(0, 120 + scan - 2);
        // The gaps are deliberate expectations: with Alt, scan codes 29, 42 and 43 have no pair.
        if ((scan >= 14 && scan <= 28) || (scan >= 30 && scan <= 41) || (scan >= 44 && scan <= 53))
            return pair(0, scan);
        if (f1_to_f10) return pair(0, 104 + f_index);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

TEST(CodePairLookup, EveryScanCodeAndColumn) {
    for (int scan = 0; scan <= 88; ++scan)
        for (int column = 0; column < COLUMN_COUNT; ++column)
            EXPECT_EQ(lookup_code_pair(static_cast<std::uint16_t>(scan), STATE_FOR_COLUMN[column]),
                      expected_scan_code_pair(scan, static_cast<ModifierColumn>(column)))
                << "scan code " << scan << ", column " << column;
}

// 89 is the first scan code past the range tested above and 65535 the largest a 16-bit code can
// hold; each must give no pair in every column.
TEST(CodePairLookup, ScanCodesAboveTheTableHaveNoPair) {
    for (const int scan : {89, 90, 128, 255, 1000, 65535})
        for (const std::uint32_t state : STATE_FOR_COLUMN)
            EXPECT_EQ(lookup_code_pair(static_cast<std::uint16_t>(scan), state), std::nullopt) << scan;
}

struct EnhancedCase {
    const char* key = nullptr;
    int scan = 0;
    std::optional<CodePair> plain, shift, ctrl, alt;
};

// Except for the first two keys, the lead is 224 until Alt turns it into 0. Keypad Enter and /
// have no plain or Shift pair because they give characters there. Page Up with Ctrl is 134, not
// the 132 of the unflagged key, and so equals the pair of plain F12.
const EnhancedCase ENHANCED_CASES[] = {
    {"keypad Enter", 28, std::nullopt, std::nullopt, std::nullopt, pair(0, 166)},
    {"keypad /", 53, std::nullopt, std::nullopt, pair(0, 149), pair(0, 164)},
    {"Home", 71, pair(224, 71), pair(224, 71), pair(224, 119), pair(0, 151)},
    {"Up", 72, pair(224, 72), pair(224, 72), pair(224, 141), pair(0, 152)},
    {"Page Up", 73, pair(224, 73), pair(224, 73), pair(224, 134), pair(0, 153)},
    {"Left", 75, pair(224, 75), pair(224, 75), pair(224, 115), pair(0, 155)},
    {"Right", 77, pair(224, 77), pair(224, 77), pair(224, 116), pair(0, 157)},
    {"End", 79, pair(224, 79), pair(224, 79), pair(224, 117), pair(0, 159)},
    {"Down", 80, pair(224, 80), pair(224, 80), pair(224, 145), pair(0, 160)},
    {"Page Down", 81, pair(224, 81), pair(224, 81), pair(224, 118), pair(0, 161)},
    {"Insert", 82, pair(224, 82), pair(224, 82), pair(224, 146), pair(0, 162)},
    {"Delete", 83, pair(224, 83), pair(224, 83), pair(224, 147), pair(0, 163)},
};

// The flag decides the result: scan code 71 with Ctrl is (224, 119) here but (0, 119) without
// ENHANCED_KEY.
TEST(CodePairLookup, EveryEnhancedKeyAndColumn) {
    for (const EnhancedCase& c : ENHANCED_CASES) {
        const auto scan = static_cast<std::uint16_t>(c.scan);
        EXPECT_EQ(lookup_code_pair(scan, ENHANCED_KEY), c.plain) << c.key;
        EXPECT_EQ(lookup_code_pair(scan, ENHANCED_KEY | SHIFT_PRESSED), c.shift) << c.key;
        EXPECT_EQ(lookup_code_pair(scan, ENHANCED_KEY | LEFT_CTRL_PRESSED), c.ctrl) << c.key;
        EXPECT_EQ(lookup_code_pair(scan, ENHANCED_KEY | LEFT_ALT_PRESSED), c.alt) << c.key;
    }
}

TEST(CodePairLookup, EnhancedKeysNeverFallBackToTheScanCodeTable) {
    // F1's scan code is in the scan-code table but is no enhanced key.
    for (const int scan : {0, 1, 59, 87, 88, 89})
        for (const std::uint32_t state : STATE_FOR_COLUMN)
            EXPECT_EQ(lookup_code_pair(static_cast<std::uint16_t>(scan), state | ENHANCED_KEY), std::nullopt) << scan;
}

TEST(CodePairLookup, ModifierPrecedenceIsAltThenCtrlThenShift) {
    struct Case {
        std::uint32_t state;
        ModifierColumn column;
    };
    const Case cases[] = {
        {0, PLAIN_COLUMN},
        {SHIFT_PRESSED, SHIFT_COLUMN},
        {LEFT_CTRL_PRESSED, CTRL_COLUMN},
        {RIGHT_CTRL_PRESSED, CTRL_COLUMN},
        {LEFT_ALT_PRESSED, ALT_COLUMN},
        {RIGHT_ALT_PRESSED, ALT_COLUMN},
        {LEFT_CTRL_PRESSED | SHIFT_PRESSED, CTRL_COLUMN},
        {RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, ALT_COLUMN},
        {LEFT_ALT_PRESSED | RIGHT_CTRL_PRESSED | SHIFT_PRESSED, ALT_COLUMN},
        // Num Lock (0x20), Scroll Lock (0x40) and Caps Lock (0x80) play no part.
        {0x20 | 0x40 | 0x80, PLAIN_COLUMN},
        {0x80 | SHIFT_PRESSED, SHIFT_COLUMN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modifier_column(c.state), c.column) << std::hex << c.state;
        // And the lookup uses that column: F1 gives 59, 84, 94, 104.
        const int second[] = {59, 84, 94, 104};
        // A column chosen rightly but not used by the lookup would fail here: right Alt with left
        // Ctrl must give (0, 104), not (0, 94).
        EXPECT_EQ(lookup_code_pair(59, c.state), pair(0, second[c.column])) << std::hex << c.state;
    }
}

TEST(CodeTables, DiscardedEntriesAreCharactersOrEmpty) {
    // The tables keep what the keyboard defines; only pairs with a lead of 0
    // or 224 and a real second byte count.
    EXPECT_EQ(SCAN_CODE_TABLE[30][PLAIN_COLUMN], (CodePair{'a', 0}));
    EXPECT_EQ(SCAN_CODE_TABLE[1][PLAIN_COLUMN], (CodePair{27, 0}));
    // Enhanced rows are reached by position, not by scan code: row 0 is keypad Enter and row 1
    // keypad /, so reordering the table breaks these checks.
    EXPECT_EQ(ENHANCED_KEY_TABLE[0].pairs[PLAIN_COLUMN], (CodePair{13, 0}));
    EXPECT_EQ(ENHANCED_KEY_TABLE[0].pairs[SHIFT_COLUMN], (CodePair{13, 0}));
    EXPECT_EQ(ENHANCED_KEY_TABLE[0].pairs[CTRL_COLUMN], (CodePair{10, 0}));
    EXPECT_EQ(ENHANCED_KEY_TABLE[1].pairs[PLAIN_COLUMN], (CodePair{'/', 0}));
    EXPECT_EQ(ENHANCED_KEY_TABLE[1].pairs[SHIFT_COLUMN], (CodePair{'?', 0}));
    for (std::size_t scan = 0; scan < SCAN_CODE_TABLE.size(); ++scan)
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            const CodePair entry = SCAN_CODE_TABLE[scan][column];
            // Entries that should give a pair are skipped, as the lookup tests compare them. Each
            // remaining one must have a second byte of 0, whatever its lead.
            if (expected_scan_code_pair(static_cast<int>(scan), static_cast<ModifierColumn>(column))) continue;
            EXPECT_EQ(entry.second, 0) << "scan " << scan << " column " << column;
        }
}

} // namespace
} // namespace keyecho
