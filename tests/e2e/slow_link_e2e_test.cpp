// The terminal's replies as a slow or odd link delivers them, through the
// library (tests/e2e/key_host.c): answers a byte at a time, paused, split
// right after their ESC and late; string replies to a host's own queries; a
// far end that echoes the questions; Alt with a non-ASCII character and a
// mouse report. None of it is a key: the host reads only the keys typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/host_session.h"
#include "e2e/pty_session.h"
#include "keys/terminal_modes.h"

namespace keyecho::e2e {
namespace {

const std::string IDENTIFY(IDENTIFY_QUESTIONS);
const std::string MODES_ASKED(MODE_QUESTIONS);
// xterm's answers to the first questions: its kind, then the fence.
const std::string XTERM_IDENTIFIED = "\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

// The answers a byte at a time, each gap_ms after the one before.
std::vector<Sent> byte_by_byte(const std::string& bytes, int start_ms, int gap_ms) {
    std::vector<Sent> pieces;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        pieces.push_back({start_ms + static_cast<int>(i) * gap_ms, bytes.substr(i, 1)});
    return pieces;
}

struct ReplyCase {
    const char* name;
    std::vector<Sent> sent;  // after the first questions
    std::vector<int> codes;  // what the host reads before q
    bool asks_modes = false; // the answers were taken: the next questions go out
};

std::vector<Sent> with(std::vector<Sent> pieces, const std::vector<Sent>& more) {
    pieces.insert(pieces.end(), more.begin(), more.end());
    return pieces;
}

const ReplyCase REPLY_CASES[] = {
    {"AnswerBytes19msApart", byte_by_byte(XTERM_IDENTIFIED, 0, 19), {}, true},
    {"AnswerBytes22msApart", byte_by_byte(XTERM_IDENTIFIED, 0, 22), {}, true},
    {"AnswerPaused600ms", {{0, "\x1b[>41;379;0c\x1b[?64;1"}, {600, ";2;6c"}}, {}, true},
    // Past the bound the ESC has settled as the Escape key by the time the
    // rest comes; the rest is still the answer awaited, never typed.
    {"AnswerSplitAfterItsEscArrivingLate", {{1500, "\x1b"}, {1650, XTERM_IDENTIFIED.substr(1)}}, {27}, true},
    // A host's own queries answered with strings: dropped whole.
    {"ColourReplyEndedByBel", {{0, "\x1b]11;rgb:0000/0000/0000\x07"}}, {}},
    {"SettingReplyEndedBySt", {{0, "\x1bP1$r0m\x1b\\"}}, {}},
    {"StringRepliesOfEveryKind", {{0, "\x1b_a\x07\x1b^b\x1b\\\x1bXc\x07"}}, {}},
    {"LoneOscIntroducerIsAltBracket", {{0, "\x1b]"}}, {0, 27}},
    // A far end that echoes what it is sent, and answers nothing.
    {"EchoedQuestions", {{0, IDENTIFY}}, {}},
    // Alt with a non-ASCII character gives the character, never Escape.
    {"AltWithNonAsciiCharacter", {{0, "\x1b\xc3\xa9"}}, {0xc3, 0xa9}},
    {"X10MouseReport", {{0, "\x1b[M !!"}}, {}},
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class RepliesOverASlowLink : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(RepliesOverASlowLink, AreNoKeys) {
    const ReplyCase& c = GetParam();
    PtySession session({.answers = Answers::SCRIPTED, .command = {KEYECHO_HOST_BINARY, "read", "return"}});
    ASSERT_TRUE(session.wait_until_raw()) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_control(IDENTIFY)) << ::testing::PrintToString(session.controls());
    // q comes well after the rest, typed apart from it.
    const int last_ms = std::ranges::max(c.sent, {}, &Sent::at_ms).at_ms;
    ASSERT_NO_FATAL_FAILURE(send_on_time(session, with(c.sent, {{last_ms + 300, "q"}})));
    ASSERT_TRUE(session.wait_for_screen("key 113\r\n")) << ::testing::PrintToString(session.screen());
    if (c.asks_modes) {
        EXPECT_TRUE(session.wait_for_control(MODES_ASKED)) << ::testing::PrintToString(session.controls());
        ASSERT_TRUE(session.type("\x1b[?1036;2$y\x1b[>4;0m\x1b[?6c"));
    }
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";

    std::vector<int> expected = c.codes;
    expected.push_back('q');
    EXPECT_EQ(codes_shown(session.screen()), expected);
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.unread_input(), "");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, RepliesOverASlowLink, ::testing::ValuesIn(REPLY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// One long unknown sequence is one line in the inspector, however many
// reads it took.
TEST(LongUnknownSequence, IsOneInspectorLine) {
    PtySession session({.argument = "--keys"});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.wait_for_screen("legacy sequences\r\n"));
    ASSERT_TRUE(session.type("\x1b[" + std::string(10000, '1') + "x"));
    ASSERT_TRUE(session.type("b"));
    ASSERT_TRUE(session.wait_for_screen("98")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\x03\x03"));
    ASSERT_TRUE(session.wait_for_end());
    const std::string& screen = session.screen();
    std::size_t lines = 0;
    for (std::size_t at = screen.find("(unknown sequence)"); at != std::string::npos;
         at = screen.find("(unknown sequence)", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1U) << ::testing::PrintToString(screen);
    EXPECT_NE(screen.find("(10003 bytes)"), std::string::npos) << ::testing::PrintToString(screen);
}

} // namespace
} // namespace keyecho::e2e
