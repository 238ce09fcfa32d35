// Which modes the terminal's answers turn on, and the Escape delay setting.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "keys/terminal_modes.h"

namespace keyecho {
namespace {

constexpr ModeSet NONE = 0;
constexpr ModeSet KITTY = mode_bit(TerminalMode::KITTY_KEYS);
constexpr ModeSet OTHER_KEYS = mode_bit(TerminalMode::MODIFY_OTHER_KEYS);
constexpr ModeSet META = mode_bit(TerminalMode::META_SENDS_ESCAPE);
constexpr ModeSet KEYPAD = mode_bit(TerminalMode::KEYPAD_TRANSMIT);

struct ReplyCase {
    const char* name = nullptr;
    TerminalReply reply;
    ModeSet active = 0;
    ModeSet turned_on = 0;
};

TEST(TerminalModes, AnswersTurnOnTheBestTheTerminalOffers) {
    const ReplyCase cases[] = {
        {"kitty flags answered", {TerminalReply::KEYBOARD_FLAGS, 0, 0}, KEYPAD, KITTY},
        {"kitty flags answered again", {TerminalReply::KEYBOARD_FLAGS, 1, 0}, KEYPAD | KITTY, NONE},
        {"xterm, meta-sends-escape off", {TerminalReply::MODE_STATE, 1036, 2}, KEYPAD, OTHER_KEYS | META},
        {"xterm, meta-sends-escape on", {TerminalReply::MODE_STATE, 1036, 1}, KEYPAD, OTHER_KEYS},
        {"meta-sends-escape always on", {TerminalReply::MODE_STATE, 1036, 3}, KEYPAD, OTHER_KEYS},
        {"meta-sends-escape unknown", {TerminalReply::MODE_STATE, 1036, 0}, KEYPAD, NONE},
        {"meta-sends-escape state out of range", {TerminalReply::MODE_STATE, 1036, 5}, KEYPAD, NONE},
        {"kitty protocol already on", {TerminalReply::MODE_STATE, 1036, 2}, KEYPAD | KITTY, NONE},
        {"another mode", {TerminalReply::MODE_STATE, 1, 2}, KEYPAD, NONE},
        {"device attributes", {TerminalReply::DEVICE_ATTRIBUTES, 62, 0}, KEYPAD, NONE},
        {"secondary attributes", {TerminalReply::SECONDARY_ATTRIBUTES, 41, 379}, KEYPAD, NONE},
        {"key modifier resource", {TerminalReply::KEY_MODIFIER_RESOURCE, 4, 0}, KEYPAD, NONE},
    };
    for (const ReplyCase& c : cases) EXPECT_EQ(modes_for_reply(c.reply, c.active), c.turned_on) << c.name;
}

// Keypad-transmit at start, except on the rxvt family, whose application
// keypad sends the same bytes for keypad Home as for keypad 7.
TEST(TerminalModes, KeypadTransmitAtStartExceptOnRxvt) {
    const struct {
        const char* term;
        ModeSet at_start;
    } cases[] = {
        {"xterm-256color", KEYPAD}, {"st-256color", KEYPAD},
        {"xterm-kitty", KEYPAD},    {"screen", KEYPAD},
        {"linux", KEYPAD},          {"", KEYPAD},
        {nullptr, KEYPAD},          {"rxvt", NONE},
        {"rxvt-unicode", NONE},     {"rxvt-unicode-256color", NONE},
        {"xterm-rxvt", KEYPAD},     {"rxvtx", KEYPAD},
    };
    for (const auto& c : cases) EXPECT_EQ(modes_at_start(c.term), c.at_start) << (c.term ? c.term : "unset");
}

// Every mode has its undo, and no undo is another mode's enable: the table
// is what the signal handlers write from.
TEST(TerminalModes, EveryRowHasItsOwnUndo) {
    std::set<std::string_view> sequences;
    for (const TerminalModeRow& row : TERMINAL_MODES) {
        EXPECT_FALSE(row.enable.empty()) << row.name;
        EXPECT_FALSE(row.undo.empty()) << row.name;
        EXPECT_TRUE(sequences.insert(row.enable).second) << row.name;
        EXPECT_TRUE(sequences.insert(row.undo).second) << row.name;
    }
}

TEST(EscapeDelaySetting, WholeMillisecondsWithinBoundsElseTheDefault) {
    const struct {
        const char* text;
        int delay_ms;
    } cases[] = {
        {nullptr, ESC_DELAY_MS},
        {"", ESC_DELAY_MS},
        {"10", 10},
        {"1", 1},
        {"1000", 1000},
        {"0", ESC_DELAY_MS},
        {"1001", ESC_DELAY_MS},
        {"-5", ESC_DELAY_MS},
        {"25ms", ESC_DELAY_MS},
        {" 5", ESC_DELAY_MS},
        {"99999999999", ESC_DELAY_MS},
    };
    for (const auto& c : cases) EXPECT_EQ(esc_delay_from_setting(c.text), c.delay_ms) << (c.text ? c.text : "unset");
}

} // namespace
} // namespace keyecho
