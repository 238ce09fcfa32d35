// Which modes the terminal's answers turn on and which questions follow,
// and the Escape delay setting.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keys/key_input.h"
#include "keys/terminal_modes.h"

namespace keyecho {
namespace {

using Reply = TerminalReply;

// What a conversation writes: the enables of the modes it turns on, then the
// questions it asks next.
std::string written_for(const TerminalConversation::Step& step) {
    std::string written;
    for (const TerminalModeRow& row : TERMINAL_MODES)
        if (step.turn_on & mode_bit(row.mode)) written += row.enable;
    return written + std::string(step.ask);
}

const std::string KEYPAD_ON = "\x1b[?1h\x1b=";
const std::string KITTY_PUSH = "\x1b[>5u";
const std::string OTHER_KEYS_ON = "\x1b[>4;2m";
const std::string META_ON = "\x1b[?1036h";
const std::string NORMAL_CURSOR_KEYS = "\x1b[?1l";
const std::string MODES_ASKED(MODE_QUESTIONS);

const Reply FENCE = {Reply::DEVICE_ATTRIBUTES, 62, 0};
Reply kind(int number, int version = 0) { return {Reply::SECONDARY_ATTRIBUTES, number, version}; }
// The terminal that sends Ctrl with the arrows in the other cursor-key mode.
const Reply CTRL_FLIPS_ARROWS_KIND = kind(0, 136);
const Reply CTRL_FLIPS_ARROWS_FENCE = {Reply::DEVICE_ATTRIBUTES, 6, 0};
Reply kitty_flags(int flags) { return {Reply::KEYBOARD_FLAGS, flags, 0}; }
Reply other_keys_level(int level) { return {Reply::KEY_MODIFIER_RESOURCE, 4, level}; }
Reply meta_state(int state) { return {Reply::MODE_STATE, 1036, state}; }

struct FarEndCase {
    const char* name;
    const char* term;
    std::vector<Reply> answers;
    std::string written; // after the opening questions
    KeyProtocol protocol;
};

// Far ends that answer as the terminals named do (as measured), and some
// that answer less. Each check of a key protocol is answered as a terminal
// with the protocol in effect would, unless the case says otherwise.
TEST(TerminalConversation, ModesAndQuestionsFollowTheAnswers) {
    const FarEndCase cases[] = {
        {"xterm",
         "xterm-256color",
         {kind(41), FENCE, meta_state(2), other_keys_level(0), FENCE, other_keys_level(2), FENCE},
         KEYPAD_ON + MODES_ASKED + OTHER_KEYS_ON + META_ON + std::string(OTHER_KEYS_CHECK),
         KeyProtocol::MODIFY_OTHER_KEYS},
        {"xterm with meta-sends-escape on",
         "xterm",
         {kind(41), FENCE, meta_state(1), other_keys_level(0), FENCE, other_keys_level(2), FENCE},
         KEYPAD_ON + MODES_ASKED + OTHER_KEYS_ON + std::string(OTHER_KEYS_CHECK),
         KeyProtocol::MODIFY_OTHER_KEYS},
        {"xterm that keeps modifyOtherKeys off",
         "xterm",
         {kind(41), FENCE, other_keys_level(0), FENCE, other_keys_level(0), FENCE},
         KEYPAD_ON + MODES_ASKED + OTHER_KEYS_ON + std::string(OTHER_KEYS_CHECK),
         KeyProtocol::LEGACY},
        // VTE reports meta-sends-escape set and ignores modifyOtherKeys.
        {"VTE",
         "xterm-256color",
         {kind(65), FENCE, meta_state(1), FENCE},
         KEYPAD_ON + MODES_ASKED,
         KeyProtocol::LEGACY},
        // mlterm's application keypad sends keypad 7's bytes for keypad Home;
        // it takes modifyOtherKeys without answering for it, so the protocol
        // is not claimed before a key shows it (below).
        {"mlterm",
         "xterm",
         {kind(24), FENCE, meta_state(2), FENCE},
         MODES_ASKED + OTHER_KEYS_ON + META_ON,
         KeyProtocol::LEGACY},
        {"tmux", "tmux-256color", {kind(84), FENCE, FENCE}, KEYPAD_ON + MODES_ASKED, KeyProtocol::LEGACY},
        {"rxvt-unicode", "rxvt-unicode-256color", {kind(85), FENCE}, "", KeyProtocol::LEGACY},
        {"rxvt-unicode named xterm", "xterm", {kind(85), FENCE}, "", KeyProtocol::LEGACY},
        {"kitty",
         "xterm-kitty",
         {kitty_flags(0), kind(1), FENCE, kitty_flags(1), FENCE},
         KITTY_PUSH + std::string(KITTY_CHECK),
         KeyProtocol::KITTY},
        {"kitty flags that do not take",
         "xterm-kitty",
         {kitty_flags(0), kind(1), FENCE, kitty_flags(0), FENCE},
         KITTY_PUSH + std::string(KITTY_CHECK),
         KeyProtocol::LEGACY},
        // A kind that parses less: no question with an intermediate byte.
        {"device attributes only",
         "xterm",
         {{Reply::DEVICE_ATTRIBUTES, 1, 2}, kind(1), FENCE},
         "",
         KeyProtocol::LEGACY},
        {"primary device attributes only", "xterm-256color", {FENCE}, "", KeyProtocol::LEGACY},
        // st does not say its kind: its name decides.
        {"st", "st-256color", {FENCE}, KEYPAD_ON, KeyProtocol::LEGACY},
        {"st that says a kind",
         "st-256color",
         {kind(24), FENCE, FENCE},
         MODES_ASKED + OTHER_KEYS_ON,
         KeyProtocol::LEGACY},
        {"unset TERM", nullptr, {FENCE}, "", KeyProtocol::LEGACY},
        // Sends Ctrl with the arrows in the other cursor-key mode: normal
        // cursor keys set, nothing asked with an intermediate byte. Kind 0
        // of another version is another terminal.
        {"kind 0 version 136",
         "xterm",
         {CTRL_FLIPS_ARROWS_KIND, CTRL_FLIPS_ARROWS_FENCE},
         NORMAL_CURSOR_KEYS,
         KeyProtocol::LEGACY},
        {"kind 0 of another version", "xterm", {kind(0, 95), CTRL_FLIPS_ARROWS_FENCE}, "", KeyProtocol::LEGACY},
        // Sends F1-F4 with modifiers as "CSI O m P": nothing to turn on.
        {"kind 61", "xterm-256color", {kind(61, 337), {Reply::DEVICE_ATTRIBUTES, 64, 1}}, "", KeyProtocol::LEGACY},
        // Answers out of their stage change nothing.
        {"late kind", "xterm", {FENCE, kind(41), meta_state(2), other_keys_level(2), FENCE}, "", KeyProtocol::LEGACY},
    };
    for (const FarEndCase& c : cases) {
        TerminalConversation conversation(c.term);
        EXPECT_TRUE(conversation.awaiting_answers()) << c.name;
        EXPECT_EQ(conversation.asking(), IDENTIFY_QUESTIONS) << c.name;
        std::string written;
        for (const Reply& answer : c.answers) {
            const TerminalConversation::Step step = conversation.on_reply(answer);
            written += written_for(step);
            // What a later open asks, were the terminal let go now.
            if (!step.ask.empty()) {
                EXPECT_EQ(conversation.asking(), step.ask) << c.name;
            }
        }
        EXPECT_EQ(written, c.written) << c.name;
        EXPECT_EQ(conversation.protocol(), c.protocol) << c.name;
        EXPECT_FALSE(conversation.awaiting_answers()) << c.name;
        EXPECT_EQ(conversation.asking(), "") << c.name;
    }
}

// kitty's flags: alternate keys always, event types only for a program that
// wants releases; the same pop undoes either push. A later open for another
// program's wish pushes the other.
TEST(TerminalConversation, KittyPushCarriesEventTypesOnlyWhenWanted) {
    const std::string KITTY_PUSH_WITH_EVENTS = "\x1b[>7u";
    for (const bool key_events : {false, true}) {
        SCOPED_TRACE(key_events ? "releases wanted" : "releases not wanted");
        const std::string push = key_events ? KITTY_PUSH_WITH_EVENTS : KITTY_PUSH;
        TerminalConversation conversation("xterm-kitty", key_events);
        conversation.on_reply(kitty_flags(0));
        conversation.on_reply(kind(1, 4000));
        const TerminalConversation::Step step = conversation.on_reply(FENCE);
        EXPECT_EQ(written_for(step), push + std::string(KITTY_CHECK));
        conversation.on_reply(kitty_flags(key_events ? 7 : 5));
        conversation.on_reply(FENCE);
        EXPECT_EQ(conversation.protocol(), KeyProtocol::KITTY);
        for (const TerminalModeRow& row : TERMINAL_MODES) {
            if (step.turn_on & mode_bit(row.mode)) {
                EXPECT_EQ(row.undo, "\x1b[<u");
            }
        }
        const ModeSet again = with_kitty_push(step.turn_on, !key_events);
        EXPECT_EQ(written_for({again, {}}), key_events ? KITTY_PUSH : KITTY_PUSH_WITH_EVENTS);
        const ModeSet keypad = mode_bit(TerminalMode::KEYPAD_TRANSMIT);
        EXPECT_EQ(with_kitty_push(keypad, key_events), keypad);
    }
}

// A key in modifyOtherKeys' form shows the protocol in effect only where it
// was turned on without a check; elsewhere the answers alone decide.
TEST(TerminalConversation, AKeyInModifyOtherKeysFormShowsOnlyAnUncheckedMode) {
    struct Case {
        const char* name;
        std::vector<Reply> answers;
        KeyProtocol after_key;
    };
    const Case cases[] = {
        {"mlterm", {kind(24), FENCE, meta_state(2), FENCE}, KeyProtocol::MODIFY_OTHER_KEYS},
        {"VTE, which ignores the mode", {kind(65), FENCE, meta_state(1), FENCE}, KeyProtocol::LEGACY},
        {"xterm that keeps it off",
         {kind(41), FENCE, other_keys_level(0), FENCE, other_keys_level(0), FENCE},
         KeyProtocol::LEGACY},
        {"a terminal that never answered", {}, KeyProtocol::LEGACY},
    };
    for (const Case& c : cases) {
        TerminalConversation conversation("xterm");
        for (const Reply& answer : c.answers) conversation.on_reply(answer);
        conversation.on_other_keys_form();
        EXPECT_EQ(conversation.protocol(), c.after_key) << c.name;
    }
}

// What a terminal said it is, from its answers, as people are shown it.
TEST(TerminalConversation, TheIdentityTheAnswersGive) {
    struct Case {
        const char* name;
        std::vector<Reply> answers;
        const char* text;
    };
    const Case cases[] = {
        {"xterm", {kind(41), FENCE}, "xterm"},
        {"rxvt-unicode", {kind(85), FENCE}, "rxvt-unicode"},
        {"kitty", {kitty_flags(0), kind(1), FENCE}, "a terminal that speaks the kitty keyboard protocol"},
        {"a kind not in the table", {kind(7), FENCE}, "a terminal keyecho does not know"},
        {"kind 0 version 136",
         {CTRL_FLIPS_ARROWS_KIND, CTRL_FLIPS_ARROWS_FENCE},
         "a terminal that sends Ctrl with the arrows in the other cursor-key mode"},
        {"kind 0 of another version", {kind(0, 95), FENCE}, "a terminal keyecho does not know"},
        {"no answer yet", {}, ""},
        {"a fence alone", {FENCE}, ""},
    };
    for (const Case& c : cases) {
        TerminalConversation conversation("xterm");
        for (const Reply& answer : c.answers) conversation.on_reply(answer);
        EXPECT_EQ(terminal_identity_text(
                      {conversation.kind_number(), conversation.answered_kitty_flags(), conversation.version_number()}),
                  c.text)
            << c.name;
    }
}

// "ESC O A" is Up in application cursor mode everywhere but on a terminal
// whose answers name it as one that sends Ctrl with the arrows in the other
// cursor-key mode, once normal cursor keys are set: there it is Ctrl+Up.
TEST(TerminalConversation, SsThreeArrowsAreCtrlOnlyWhereTheAnswersTellTheFlip) {
    struct Case {
        const char* name;
        const char* term;
        std::vector<Reply> answers;
        std::pair<int, int> up; // the codes "ESC O A" gives
    };
    const std::pair UP = {224, 72};
    const std::pair CTRL_UP = {224, 141};
    const Case cases[] = {
        {"named and normal cursor keys set", "xterm", {CTRL_FLIPS_ARROWS_KIND, CTRL_FLIPS_ARROWS_FENCE}, CTRL_UP},
        {"named, the mode not set before the fence", "xterm", {CTRL_FLIPS_ARROWS_KIND}, UP},
        {"kind 0 of another version", "xterm", {kind(0, 95), CTRL_FLIPS_ARROWS_FENCE}, UP},
        {"kind 136 of version 0", "xterm", {kind(136, 0), FENCE}, UP},
        {"a terminal that says no kind", "xterm", {CTRL_FLIPS_ARROWS_FENCE}, UP},
        {"a terminal that has not answered", "xterm", {}, UP},
        {"xterm", "xterm", {kind(41), FENCE}, UP},
        {"st, by its name", "st-256color", {FENCE}, UP},
        {"the kind's answers after the fence", "xterm", {FENCE, CTRL_FLIPS_ARROWS_KIND, CTRL_FLIPS_ARROWS_FENCE}, UP},
    };
    const unsigned char ss3_up[] = {0x1b, 'O', 'A'};
    for (const Case& c : cases) {
        TerminalConversation conversation(c.term);
        ModeSet modes = 0;
        for (const Reply& answer : c.answers) modes |= conversation.on_reply(answer).turn_on;
        KeyDecoder decoder(127, ESC_DELAY_MS, conversation.key_family());
        const DecodeResult result = decoder.decode(ss3_up, ESC_DELAY_MS);
        ASSERT_EQ(result.status, DecodeResult::KEY) << c.name;
        const std::optional<KeyCodes> codes = codes_for_record(result.record);
        ASSERT_TRUE(codes) << c.name;
        EXPECT_EQ(std::pair(codes->first, codes->second), c.up) << c.name;
        // The rows are read only with the mode that makes them true.
        EXPECT_EQ((modes & mode_bit(TerminalMode::NORMAL_CURSOR_KEYS)) != 0, c.up == CTRL_UP) << c.name;
    }
}

// The questions with an intermediate byte are never in the first stage,
// and every stage ends with the fence.
TEST(TerminalConversation, EveryStageEndsWithTheFence) {
    for (const std::string_view stage : {IDENTIFY_QUESTIONS, MODE_QUESTIONS, KITTY_CHECK, OTHER_KEYS_CHECK})
        EXPECT_TRUE(stage.ends_with("\x1b[c")) << stage.substr(1);
    EXPECT_EQ(IDENTIFY_QUESTIONS.find('$'), std::string_view::npos);
}

// Every mode has its undo, and no undo is another mode's enable: the table
// is what the signal handlers write from. A mode whose off state is the one
// it sets (normal cursor keys) undoes itself with its own enable. The kitty
// pushes, of which one at most is on, share the pop.
TEST(TerminalModes, EveryRowHasItsOwnUndo) {
    std::set<std::string_view> sequences;
    std::set<std::string_view> kitty_pops;
    for (const TerminalModeRow& row : TERMINAL_MODES) {
        EXPECT_FALSE(row.enable.empty()) << row.name;
        EXPECT_FALSE(row.undo.empty()) << row.name;
        EXPECT_TRUE(sequences.insert(row.enable).second) << row.name;
        if (pushes_kitty_flags(row.mode)) {
            kitty_pops.insert(row.undo);
        } else if (row.undo != row.enable) {
            EXPECT_TRUE(sequences.insert(row.undo).second) << row.name;
        }
    }
    ASSERT_EQ(kitty_pops.size(), 1U);
    EXPECT_TRUE(sequences.insert(*kitty_pops.begin()).second);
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
