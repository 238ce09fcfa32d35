// Key names over every cell of both code tables. The names themselves are not
// written out again here; what is checked is what makes them usable: every
// key that gives a pair has a name, one key keeps one name across its
// modifier columns, the column shows as the right prefix, and no two keys
// share a name. A few spot checks pin the spelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "keyecho/console.h"
#include "keys/code_pair.h"
#include "keys/code_tables.h"
#include "keys/key_decoder.h"
#include "keys/key_names.h"

namespace keyecho {
namespace {

constexpr std::uint32_t STATE_FOR_COLUMN[COLUMN_COUNT] = {0, SHIFT_PRESSED, LEFT_CTRL_PRESSED, LEFT_ALT_PRESSED};
const std::string PREFIX_FOR_COLUMN[COLUMN_COUNT] = {"", "Shift+", "Ctrl+", "Alt+"};

bool has_modifier_prefix(const std::string& name) {
    return name.starts_with("Shift+") || name.starts_with("Ctrl+") || name.starts_with("Alt+");
}

bool is_plain_text(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// One key of either table, by the control state its records carry.
struct TableKey {
    std::uint16_t scan_code;
    std::uint32_t enhanced; // ENHANCED_KEY or 0
};

std::vector<TableKey> every_table_key() {
    std::vector<TableKey> keys;
    keys.reserve(ENHANCED_KEY_TABLE.size() + SCAN_CODE_TABLE.size());
    for (const EnhancedKeyRow& row : ENHANCED_KEY_TABLE) keys.push_back({console_key(row.key).scan_code, ENHANCED_KEY});
    for (std::size_t scan = 0; scan < SCAN_CODE_TABLE.size(); ++scan)
        keys.push_back({static_cast<std::uint16_t>(scan), 0});
    return keys;
}

TEST(KeyNames, EveryPairOfBothTablesNamesItsKeyWithItsModifier) {
    std::map<std::string, std::string> key_of_stem; // stem -> the key it was first seen for
    std::set<std::string> names;
    int pairs_named = 0;
    for (const TableKey& key : every_table_key()) {
        const std::string where = "scan code " + std::to_string(key.scan_code) + (key.enhanced ? " (enhanced)" : "");
        std::set<std::string> stems_of_this_key;
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            const std::uint32_t state = STATE_FOR_COLUMN[column] | key.enhanced;
            const std::optional<CodePair> pair = lookup_code_pair(key.scan_code, state);
            if (!pair) continue; // a character, or nothing: not a pair that counts
            const std::string name = key_name(pair->lead, pair->second, state);
            std::string cell = where;
            cell += ", column " + std::to_string(column) + ": \"" + name + "\"";
            SCOPED_TRACE(cell);
            ++pairs_named;
            ASSERT_TRUE(name.starts_with(PREFIX_FOR_COLUMN[column]));
            const std::string stem = name.substr(PREFIX_FOR_COLUMN[column].size());
            EXPECT_FALSE(stem.empty());
            EXPECT_FALSE(has_modifier_prefix(stem));
            EXPECT_TRUE(is_plain_text(name));
            EXPECT_TRUE(names.insert(name).second) << "two cells share the name";
            stems_of_this_key.insert(stem);
        }
        EXPECT_LE(stems_of_this_key.size(), 1U) << where << ": one key, several names";
        if (stems_of_this_key.empty()) continue;
        const auto [seen, first_time] = key_of_stem.emplace(*stems_of_this_key.begin(), where);
        EXPECT_TRUE(first_time) << where << " and " << seen->second << " share a name";
    }
    EXPECT_GT(pairs_named, 0);
}

TEST(KeyNames, PairsWithoutModifiersKnownStillGetTheNameOfAKeyGivingThem) {
    std::map<std::pair<int, int>, std::set<std::string>> names_of_pair;
    for (const TableKey& key : every_table_key())
        for (const std::uint32_t column_state : STATE_FOR_COLUMN) {
            const std::uint32_t state = column_state | key.enhanced;
            if (const std::optional<CodePair> pair = lookup_code_pair(key.scan_code, state))
                names_of_pair[{pair->lead, pair->second}].insert(key_name(pair->lead, pair->second, state));
        }
    for (const auto& [pair, names] : names_of_pair)
        EXPECT_EQ(names.count(key_name(pair.first, pair.second, 0)), 1U) << pair.first << " " << pair.second;
}

TEST(KeyNames, CharacterCellsOfTheKeypadCarryTheKeypadKeysName) {
    // The keypad's Enter and '/' type characters; their records are flagged
    // enhanced, which is what tells them from Enter and '/'.
    for (const EnhancedKeyRow& row : ENHANCED_KEY_TABLE) {
        const std::optional<CodePair> alt =
            lookup_code_pair(console_key(row.key).scan_code, ENHANCED_KEY | LEFT_ALT_PRESSED);
        ASSERT_TRUE(alt);
        const std::string stem = key_name(alt->lead, alt->second, LEFT_ALT_PRESSED).substr(4);
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            const CodePair cell = row.pairs[column];
            if (cell.second != 0 || cell.lead == 0) continue;
            const std::string name = key_name(cell.lead, -1, STATE_FOR_COLUMN[column] | ENHANCED_KEY);
            EXPECT_TRUE(name.ends_with(stem)) << name << " for " << stem;
            EXPECT_TRUE(name.starts_with(PREFIX_FOR_COLUMN[column])) << name;
        }
    }
}

TEST(KeyNames, EveryCharacterHasItsOwnPrintableName) {
    std::set<std::string> names;
    for (int character = 0; character <= 255; ++character) {
        const std::string name = key_name(character, -1, 0);
        EXPECT_FALSE(name.empty()) << character;
        EXPECT_TRUE(is_plain_text(name)) << character;
        EXPECT_TRUE(names.insert(name).second) << character << " shares the name " << name;
    }
}

struct NameCase {
    int first;
    int second;
    std::uint32_t state;
    const char* name;
};

TEST(KeyNames, SpotChecks) {
    const NameCase cases[] = {
        {'a', -1, 0, "a"},
        {'A', -1, SHIFT_PRESSED, "A"},
        {27, -1, 0, "Escape"},
        {3, -1, LEFT_CTRL_PRESSED, "Ctrl+C"},
        {13, -1, ENHANCED_KEY, "keypad Enter"},
        {13, -1, 0, "Enter"},
        {233, -1, 0, "byte 0xE9"},
        {0, 94, LEFT_CTRL_PRESSED, "Ctrl+F1"},
        {0, 94, LEFT_CTRL_PRESSED | SHIFT_PRESSED, "Ctrl+Shift+F1"},
        {0, 30, LEFT_ALT_PRESSED, "Alt+A"},
        {0, 15, SHIFT_PRESSED, "Shift+Tab"},
        {0, 15, LEFT_ALT_PRESSED, "Alt+Tab"},
        {224, 134, 0, "F12"},
        {224, 134, RIGHT_CTRL_PRESSED | ENHANCED_KEY, "Ctrl+Page Up"},
        {0, 72, 0, "keypad Up"},
        {224, 72, ENHANCED_KEY, "Up"},
        // No key gives these.
        {224, 200, 0, ""},
        {0, 0, 0, ""},
        {'a', 30, 0, ""},
        {300, -1, 0, ""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(key_name(c.first, c.second, c.state), c.name) << c.first << " " << c.second;
}

TEST(KeyNames, RecordsThatGiveNoCodesAreNamedToo) {
    struct Case {
        KeyRecord record;
        const char* name = nullptr;
    };
    const Case cases[] = {
        {{true, true, 42, 0, SHIFT_PRESSED}, "left Shift"},
        {{true, true, 29, 0, RIGHT_CTRL_PRESSED | ENHANCED_KEY}, "right Ctrl"},
        {{true, true, 56, 0, LEFT_ALT_PRESSED | SHIFT_PRESSED}, "Shift+Alt"},
        {{true, false, 30, 'a', 0}, "a released"},
        {{true, false, 59, 0, LEFT_CTRL_PRESSED}, "Ctrl+F1 released"},
        {{true, true, 57, 0, LEFT_ALT_PRESSED}, "Alt+Space"},
        {{true, true, 200, 0, 0}, ""},
        {{false, false, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(record_key_name(c.record), c.name) << c.name;
}

// The key as the terminal told it: where the bytes name a key the codes
// cannot (the keypad, Enter with Ctrl, Shift with Ctrl and a letter), the
// record's own name keeps it; where the codes already say it all, both names
// agree.
TEST(KeyNames, TheKeyAsTheTerminalToldIt) {
    struct Case {
        std::string bytes;
        const char* codes_name;
        const char* reported;
    };
    const Case cases[] = {
        {"\x1b[97;6u", "Ctrl+A", "Ctrl+Shift+A"},
        {"\x1b[13;5u", "Ctrl+J", "Ctrl+Enter"},
        {"\x1b[57399u", "0", "keypad 0"},
        {"\x1bOp", "0", "keypad 0"},
        {"\x1bOn", ".", "keypad ."},
        {"\x1b[57417;5u", "Ctrl+keypad Left", "Ctrl+keypad Left"},
        {"\x1b[1;5A", "Ctrl+Up", "Ctrl+Up"},
        {"\x1b[27;5;49~", "Ctrl+1", "Ctrl+1"},
        {"\x1b"
         "a",
         "Alt+A", "Alt+A"},
        {"\r", "Enter", "Enter"},
        {"\x7f", "Backspace", "Backspace"},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder(127);
        const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const DecodeResult result = decoder.decode({data, c.bytes.size()}, ESC_DELAY_MS);
        ASSERT_EQ(result.status, DecodeResult::KEY) << c.reported;
        EXPECT_EQ(record_key_name(result.record), c.codes_name) << c.reported;
        EXPECT_EQ(reported_key_name(result.record), c.reported);
    }
    EXPECT_EQ(reported_key_name({false, false, 0, 0, 0}), "");
    EXPECT_EQ(reported_key_name({true, false, 30, 'a', 0}), "A released");
}

} // namespace
} // namespace keyecho

namespace keyecho {
namespace {

// The C interface writes into the caller's buffer: never past its size,
// always ended by a 0 byte, and says how long the whole name is.
TEST(KeyNamesForC, CutsToTheBufferAndGivesTheWholeLength) {
    const std::string whole = key_name(0, 94, 0); // Ctrl+F1
    ASSERT_FALSE(whole.empty());
    struct Case {
        std::size_t size;
        std::string written;
    };
    for (const Case& c : {Case{64, whole}, Case{whole.size() + 1, whole},
                          Case{whole.size(), whole.substr(0, whole.size() - 1)}, Case{1, ""}}) {
        std::string buffer(c.size + 1, '#'); // one guard byte beyond the size given
        EXPECT_EQ(keyecho_key_name(0, 94, 0, buffer.data(), c.size), whole.size()) << c.size;
        EXPECT_EQ(buffer.substr(0, buffer.find('\0')), c.written) << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "written past a buffer of " << c.size;
    }
    EXPECT_EQ(keyecho_key_name(0, 94, 0, nullptr, 0), whole.size());
    char untouched[4] = "abc";
    EXPECT_EQ(keyecho_key_name(224, 0, 0, untouched, sizeof untouched), 0U) << "no key gives 224 0";
    EXPECT_STREQ(untouched, "");
}

} // namespace
} // namespace keyecho
