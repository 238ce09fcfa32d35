// Key events read by a C program (tests/e2e/event_host.c) on a
// pseudo-terminal whose far end answers as kitty, as xterm, or as a plain
// terminal that tells nothing of itself: each key's event as the program
// gets it, and as keyecho --keys --json shows it, the byte reads in a code
// page and by code point, kitty's releases, and the terminal put back.
#include <gtest/gtest.h>

#include <keyecho/console.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/pty_session.h"

namespace keyecho::e2e {
namespace {

using namespace std::string_literals;

// One stage of the far end's side: the questions it waits for, what it
// answers, and the modes the answers turn on.
struct Exchange {
    std::string asked;
    std::string answers;
    std::string modes_on;
};

struct FarEnd {
    const char* name;
    std::vector<Exchange> conversation;
    std::string modes_off; // the undo written at the end
    std::string ctrl_q;    // how it sends Ctrl+Q
    std::string ctrl_c;
};

const std::string IDENTIFY = "\x1b[?u\x1b[>c\x1b[c";
const std::string KITTY_FENCE = "\x1b[?62;c";
const std::string KITTY_IDENTIFIED = "\x1b[?0u\x1b[>1;4000;29c" + KITTY_FENCE;
const std::string KITTY_CHECK = "\x1b[?u\x1b[c";
const std::string XTERM_FENCE = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string KEYPAD_ON = "\x1b[?1h\x1b=";
const std::string KEYPAD_OFF = "\x1b[?1l\x1b>";

// kitty with its protocol pushed: flags 1 and 4, and 2 (event types) for a
// host that wants releases.
FarEnd kitty(bool with_event_types) {
    const std::string flags = with_event_types ? "7" : "5";
    return {
        "Kitty",
        {{IDENTIFY, KITTY_IDENTIFIED, "\x1b[>" + flags + "u"}, {KITTY_CHECK, "\x1b[?" + flags + "u" + KITTY_FENCE, ""}},
        "\x1b[<u",
        "\x1b[113;5u",
        "\x1b[99;5u"};
}
// xterm with modifyOtherKeys, meta-sends-escape and keypad-transmit turned on.
const FarEnd XTERM = {
    "Xterm",
    {{IDENTIFY, "\x1b[>41;379;0c" + XTERM_FENCE, KEYPAD_ON},
     {"\x1b[?1036$p\x1b[?4m\x1b[c", "\x1b[?1036;2$y\x1b[>4;0m" + XTERM_FENCE, "\x1b[>4;2m\x1b[?1036h"},
     {"\x1b[?4m\x1b[c", "\x1b[>4;2m" + XTERM_FENCE, ""}},
    "\x1b[?1036l\x1b[>4m" + KEYPAD_OFF,
    "\x1b[27;5;113~",
    "\x1b[27;5;99~"};
// A terminal that answers the fence alone: nothing is turned on for it.
const FarEnd PLAIN = {"Plain", {{IDENTIFY, "\x1b[?62;c", ""}}, "", "\x11", "\x03"};

std::string controls_of(const FarEnd& far_end) {
    std::string controls;
    for (const Exchange& exchange : far_end.conversation) controls += exchange.asked + exchange.modes_on;
    return controls + far_end.modes_off;
}

// Plays the far end: answers each stage's questions once they have come.
void play(PtySession& session, const FarEnd& far_end) {
    ASSERT_TRUE(session.wait_until_raw());
    for (const Exchange& exchange : far_end.conversation) {
        ASSERT_TRUE(session.wait_for_control(exchange.asked)) << ::testing::PrintToString(session.controls());
        ASSERT_TRUE(session.type(exchange.answers));
        if (!exchange.modes_on.empty()) {
            ASSERT_TRUE(session.wait_for_control(exchange.modes_on)) << ::testing::PrintToString(session.controls());
        }
    }
}

// An event as event_host prints it.
struct Event {
    std::string name;
    unsigned long key;
    unsigned long modifiers = 0;
    std::vector<unsigned long> text = {};
    std::vector<int> codes = {};
    std::string type = "key";
    std::string kind = "press";
};

template <typename T> std::string listed(const std::vector<T>& values) {
    std::string list = "[";
    for (std::size_t i = 0; i < values.size(); ++i) list += (i == 0 ? "" : ",") + std::to_string(values[i]);
    return list + "]";
}

std::string line_of(const Event& e) {
    return e.type + " " + e.kind + " [" + e.name + "] key " + std::to_string(e.key) + " modifiers " +
           std::to_string(e.modifiers) + " text " + listed(e.text) + " codes " + listed(e.codes) + "\r\n";
}

// The same event as keyecho --keys --json shows it, with the bytes it came as.
std::string json_line_of(const Event& e, std::string_view bytes) {
    std::string hex;
    for (const unsigned char byte : bytes) {
        constexpr std::string_view DIGITS = "0123456789abcdef";
        (hex += DIGITS[byte >> 4]) += DIGITS[byte & 0xF];
    }
    const std::string kind = e.kind == "none" ? "null" : "\"" + e.kind + "\"";
    return R"({"type":")" + e.type + R"(","kind":)" + kind + R"(,"name":")" + e.name + R"(","key":)" +
           std::to_string(e.key) + R"(,"modifiers":)" + std::to_string(e.modifiers) + R"(,"text":)" + listed(e.text) +
           R"(,"codes":)" + listed(e.codes) + R"(,"bytes":")" + hex + "\"}\n";
}

// The next line the host printed after what earlier waits matched.
std::string next_line(PtySession& session, std::size_t& from) {
    if (!session.wait_for_screen("\r\n")) return "(nothing) after " + ::testing::PrintToString(session.screen());
    const std::size_t end = session.screen().find("\r\n", from) + 2;
    std::string line = session.screen().substr(from, end - from);
    from = end;
    return line;
}

// Ends the host with the far end's Ctrl+Q and checks that it ended normally,
// the terminal's mode and every mode its answers turned on put back.
void quit_and_check_terminal(PtySession& session, const FarEnd& far_end, std::size_t& from) {
    ASSERT_TRUE(session.type(far_end.ctrl_q));
    EXPECT_TRUE(next_line(session, from).starts_with("key press [Ctrl+Q] key 113 modifiers 4 "));
    EXPECT_EQ(next_line(session, from), "closed\r\n");
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(session.controls(), controls_of(far_end));
}

std::vector<std::string> event_host(std::vector<std::string> options) {
    options.insert(options.begin(), KEYECHO_EVENT_HOST_BINARY);
    return options;
}

// --- A key as each terminal sends it, and the event it is.

struct KeyCase {
    const char* name;
    const FarEnd* far_end;
    std::string bytes;
    Event event;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

constexpr unsigned long CTRL = KEYECHO_MOD_CTRL;
constexpr unsigned long SHIFT = KEYECHO_MOD_SHIFT;
constexpr unsigned long ALT = KEYECHO_MOD_ALT;
constexpr unsigned long SUPER = KEYECHO_MOD_SUPER;
const FarEnd KITTY = kitty(false);

const KeyCase KEY_CASES[] = {
    // kitty tells every modifier, Super too, and the keypad's keys apart.
    {"KittyCtrlShiftA", &KITTY, "\x1b[97;6u", {"Ctrl+Shift+A", 'a', CTRL | SHIFT, {}, {1}}},
    {"KittySuperA", &KITTY, "\x1b[97;9u", {"Super+A", 'a', SUPER, {'a'}, {'a'}}},
    {"KittyKeypad0", &KITTY, "\x1b[57399u", {"keypad 0", KEYECHO_KEY_KEYPAD_0, 0, {'0'}, {'0'}}},
    {"KittyShiftA", &KITTY, "\x1b[97:65;2u", {"A", 'a', SHIFT, {'A'}, {'A'}}},
    {"KittyEscape", &KITTY, "\x1b[27u", {"Escape", KEYECHO_KEY_ESCAPE, 0, {}, {27}}},
    {"KittyShiftedColon", &KITTY, "\x1b[59:58;2u", {":", ';', SHIFT, {':'}, {':'}}},
    {"KittyEAcuteAsText", &KITTY, "\xc3\xa9", {"\xc3\xa9", 0xE9, 0, {0xE9}, {0xC3, 0xA9}}},
    // xterm: modifyOtherKeys (Ctrl with any key), Alt as ESC first, the application keypad.
    {"XtermCtrl1", &XTERM, "\x1b[27;5;49~", {"Ctrl+1", '1', CTRL, {}, {}}},
    {"XtermCtrlShiftA", &XTERM, "\x1b[27;6;65~", {"Ctrl+Shift+A", 'a', CTRL | SHIFT, {}, {1}}},
    {"XtermAltA",
     &XTERM,
     "\x1b"
     "a",
     {"Alt+A", 'a', ALT, {}, {0, 30}}},
    {"XtermKeypad0", &XTERM, "\x1bOp", {"keypad 0", KEYECHO_KEY_KEYPAD_0, 0, {'0'}, {'0'}}},
    {"XtermUp", &XTERM, "\x1bOA", {"Up", KEYECHO_KEY_UP, 0, {}, {224, 72}}},
    // A terminal that tells nothing: what the bytes show.
    {"PlainCtrlA", &PLAIN, "\x01", {"Ctrl+A", 'a', CTRL, {}, {1}}},
    {"PlainEAcute", &PLAIN, "\xc3\xa9", {"\xc3\xa9", 0xE9, 0, {0xE9}, {0xC3, 0xA9}}},
    {"PlainEuroSign", &PLAIN, "\xe2\x82\xac", {"\xe2\x82\xac", 0x20AC, 0, {0x20AC}, {0xE2, 0x82, 0xAC}}},
    {"PlainKeypad0", &PLAIN, "\x1bOp", {"keypad 0", KEYECHO_KEY_KEYPAD_0, 0, {'0'}, {'0'}}},
    {"PlainF5", &PLAIN, "\x1b[15~", {"F5", KEYECHO_KEY_F1 + 4, 0, {}, {0, 63}}},
    {"PlainShiftA", &PLAIN, "A", {"A", 'a', SHIFT, {'A'}, {'A'}}},
    {"PlainUnknownSequence", &PLAIN, "\x1b[99x", {"unknown sequence", 0, 0, {}, {}, "unknown", "none"}},
};

class EventOnTerminal : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EventOnTerminal, KeyGivesItsEvent) {
    const KeyCase& c = GetParam();
    PtySession session({.answers = Answers::SCRIPTED, .command = event_host({})});
    ASSERT_NO_FATAL_FAILURE(play(session, *c.far_end));
    std::size_t from = 0;
    ASSERT_TRUE(session.type(c.bytes));
    EXPECT_EQ(next_line(session, from), line_of(c.event));
    quit_and_check_terminal(session, *c.far_end, from);
}

// keyecho --keys --json reads the same bytes from the same terminal as the
// same event, with the same name: the program and the library agree.
TEST_P(EventOnTerminal, KeyechoKeysShowsTheSameEvent) {
    const KeyCase& c = GetParam();
    PtySession session(
        {.answers = Answers::SCRIPTED, .command = {KEYECHO_BINARY, "--keys", "--json"}, .output = Output::CAPTURED});
    ASSERT_NO_FATAL_FAILURE(play(session, *c.far_end));
    ASSERT_TRUE(session.type(c.bytes));
    ASSERT_TRUE(session.type(c.far_end->ctrl_c + c.far_end->ctrl_c));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    const std::string& output = session.captured_output();
    EXPECT_EQ(output.substr(0, output.find('\n') + 1), json_line_of(c.event, c.bytes)) << output;
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EventOnTerminal, ::testing::ValuesIn(KEY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal writes a character's bytes together, but they may still come
// in two reads (a long paste is cut where the terminal's buffer fills): the
// character is one event all the same, never two broken ones.
TEST(EventHostSplitCharacter, ACharacterInTwoWritesIsOneEvent) {
    PtySession session({.answers = Answers::SCRIPTED, .command = event_host({})});
    ASSERT_NO_FATAL_FAILURE(play(session, PLAIN));
    std::size_t from = 0;
    ASSERT_TRUE(session.type("\xc3"));
    // Well inside the time the rest of a character is waited for.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(session.type("\xa9"));
    EXPECT_EQ(next_line(session, from), line_of({"\xc3\xa9", 0xE9, 0, {0xE9}, {0xC3, 0xA9}}));
    quit_and_check_terminal(session, PLAIN, from);
}

// --- The byte reads beside the event read.

// In code page 437, é is its one byte there, 130; the euro sign, which the
// page lacks, the substitute '?'.
TEST(EventHostCodePage, CharactersAreTheirCodePageBytes) {
    PtySession session({.answers = Answers::SCRIPTED, .command = event_host({"page:437"})});
    ASSERT_NO_FATAL_FAILURE(play(session, PLAIN));
    std::size_t from = 0;
    ASSERT_TRUE(session.type("\xc3\xa9"));
    EXPECT_EQ(next_line(session, from), line_of({"\xc3\xa9", 0xE9, 0, {0xE9}, {130}}));
    ASSERT_TRUE(session.type("\xe2\x82\xac"));
    EXPECT_EQ(next_line(session, from), line_of({"\xe2\x82\xac", 0x20AC, 0, {0x20AC}, {'?'}}));
    quit_and_check_terminal(session, PLAIN, from);
}

// One code point per read for text, a key without text as its two codes.
TEST(EventHostChars, TextAsCodePointsAndKeysAsTheirTwoCodes) {
    PtySession session({.answers = Answers::SCRIPTED, .command = event_host({"chars"})});
    ASSERT_NO_FATAL_FAILURE(play(session, PLAIN));
    ASSERT_TRUE(session.type("\xc3\xa9"));
    ASSERT_TRUE(session.wait_for_screen("char 233\r\n")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\x1b[A"));
    ASSERT_TRUE(session.wait_for_screen("char 224\r\nchar 72\r\n")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\xe2\x82\xac\x11"));
    ASSERT_TRUE(session.wait_for_screen("char 8364\r\nchar 17\r\nclosed\r\n"))
        << ::testing::PrintToString(session.screen());
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.screen(), "char 233\r\nchar 224\r\nchar 72\r\nchar 8364\r\nchar 17\r\nclosed\r\n");
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(session.controls(), controls_of(PLAIN));
}

// --- Releases, asked for: kitty is asked for its event types with the rest.

TEST(EventHostReleases, KittyReleaseIsAnEventWithoutCodes) {
    const FarEnd kitty_with_events = kitty(true);
    PtySession session({.answers = Answers::SCRIPTED, .command = event_host({"releases"})});
    ASSERT_NO_FATAL_FAILURE(play(session, kitty_with_events));
    std::size_t from = 0;
    ASSERT_TRUE(session.type("a"));
    EXPECT_EQ(next_line(session, from), line_of({"a", 'a', 0, {'a'}, {'a'}}));
    ASSERT_TRUE(session.type("\x1b[97;1:3u"));
    EXPECT_EQ(next_line(session, from), line_of({"a released", 'a', 0, {}, {}, "key", "release"}));
    ASSERT_TRUE(session.type("\x1b[97;5:2u"));
    EXPECT_EQ(next_line(session, from), line_of({"Ctrl+A", 'a', CTRL, {}, {1}, "key", "repeat"}));
    quit_and_check_terminal(session, kitty_with_events, from);
}

} // namespace
} // namespace keyecho::e2e
