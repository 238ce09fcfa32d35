// keyecho --keys on a real terminal, and the command line's answers and exit
// statuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "e2e/pty_session.h"

namespace keyecho::e2e {
namespace {

const std::string FIRST_LINE = "Ctrl+C twice in a row ends. Key protocol: legacy sequences\n";

struct KeyStep {
    std::string keys;
    std::string line;
};

// Each key is typed once the line for the one before has shown, so a lone
// ESC is a key of its own.
TEST(InspectorOnTheTerminal, ShowsEachKeyAsItIsPressedAndEndsOnCtrlCTwice) {
    PtySession session({.argument = "--keys"});
    ASSERT_TRUE(session.wait_until_raw()) << session.screen();
    ASSERT_TRUE(session.wait_for_screen(as_shown(FIRST_LINE))) << session.screen();
    const KeyStep steps[] = {
        {"a", "a                       97          a\n"},
        {"\x1b[1;5P", "Ctrl+F1                 0 94        ESC [ 1 ; 5 P\n"},
        {"\x1b", "Escape                  27          ESC\n"},
        {"\x1b[99x", "(unknown sequence)      (nothing)   ESC [ 9 9 x\n"},
        {"\xc3\xa9", "\xc3\xa9                       195 169     0xC3 0xA9\n"},
        // The start of a character whose rest never comes is shown alone.
        {"\xc3", "byte 0xC3               195         0xC3\n"},
        {"\x03", "Ctrl+C                  3           ETX\n"},
        {"q", "q                       113         q\n"},
        {"\x03", "Ctrl+C                  3           ETX\n"},
    };
    std::string shown = as_shown(FIRST_LINE);
    for (const KeyStep& step : steps) {
        ASSERT_TRUE(session.type(step.keys));
        ASSERT_TRUE(session.wait_for_screen(as_shown(step.line)))
            << "after " << ::testing::PrintToString(step.keys) << ": " << ::testing::PrintToString(session.screen());
        shown += as_shown(step.line);
    }
    // The end may be reported before its last line has been read off the
    // terminal, so the line is waited for first.
    const std::string last_line = as_shown("Ctrl+C                  3           ETX\n");
    ASSERT_TRUE(session.type("\x03"));
    ASSERT_TRUE(session.wait_for_screen(last_line)) << ::testing::PrintToString(session.screen());
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << ::testing::PrintToString(session.screen());
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.screen(), shown + last_line);
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(session.unread_input(), "");
}

// Redirected, the session is plain text, one line per key, fit to diff;
// the terminal still shows how to end it.
TEST(InspectorOnTheTerminal, RecordsASessionAsPlainText) {
    PtySession session({.output = Output::CAPTURED, .argument = "--keys"});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.type("A\x1b[Z\x1bOM\x1b[1;3D\x03\x03"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_EQ(session.captured_output(), FIRST_LINE + "A                       65          A\n"
                                                      "Shift+Tab               0 15        ESC [ Z\n"
                                                      "keypad Enter            13          ESC O M\n"
                                                      "Alt+Left                0 155       ESC [ 1 ; 3 D\n"
                                                      "Ctrl+C                  3           ETX\n"
                                                      "Ctrl+C                  3           ETX\n");
    EXPECT_EQ(session.screen(), as_shown(FIRST_LINE)) << "the terminal is told only how to end";
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

// For programs: a line of JSON per key event on standard output, nothing
// else there; the terminal is told how to end.
TEST(InspectorOnTheTerminal, AsJsonALinePerEvent) {
    PtySession session({.command = {KEYECHO_BINARY, "--keys", "--json"}, .output = Output::CAPTURED});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.type("a\x1b[A\xc3\xa9\x03\x03"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    const std::string ctrl_c =
        R"({"type":"key","kind":"press","name":"Ctrl+C","key":99,"modifiers":4,"text":[],"codes":[3],"bytes":"03"})"
        "\n";
    EXPECT_EQ(session.captured_output(),
              R"({"type":"key","kind":"press","name":"a","key":97,"modifiers":0,"text":[97],"codes":[97],)"
              R"("bytes":"61"})"
              "\n"
              R"({"type":"key","kind":"press","name":"Up","key":1114113,"modifiers":0,"text":[],"codes":[224,72],)"
              R"("bytes":"1b5b41"})"
              "\n"
              "{\"type\":\"key\",\"kind\":\"press\",\"name\":\"\xc3\xa9\",\"key\":233,\"modifiers\":0,"
              "\"text\":[233],\"codes\":[195,169],\"bytes\":\"c3a9\"}\n" +
                  ctrl_c + ctrl_c);
    EXPECT_EQ(session.screen(), as_shown(FIRST_LINE)) << "the terminal is told only how to end";
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

// A change of the window's size is an event of its own, with the new size.
TEST(InspectorOnTheTerminal, AsJsonAResizeWithItsSize) {
    PtySession session({.command = {KEYECHO_BINARY, "--keys", "--json"}});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.wait_for_screen(as_shown(FIRST_LINE))) << session.screen();
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(session.wait_for_screen(R"("name":"a")")) << session.screen();
    ASSERT_TRUE(session.resize_window(100, 30));
    ASSERT_TRUE(session.wait_for_screen(as_shown("{\"type\":\"resize\",\"columns\":100,\"rows\":30}\n")))
        << session.screen();
    ASSERT_TRUE(session.type("\x03\x03"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

TEST(InspectorOnTheTerminal, WithoutATerminalSaysSoAndExitsWithOne) {
    PtySession session({.launch = Launch::WITHOUT_TERMINAL,
                        .output = Output::CAPTURED,
                        .errors = Output::CAPTURED,
                        .argument = "--keys"});
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(1)) << *ending;
    EXPECT_EQ(session.captured_output(), FIRST_LINE);
    EXPECT_EQ(session.captured_errors(), "keyecho: no console to read keys from\n");
}

struct OptionCase {
    const char* argument;
    int status;
    std::string output_starts;
    std::string errors_start;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.argument; }

class CommandLineAnswers : public ::testing::TestWithParam<OptionCase> {};

// None of these touches the terminal: they answer and end at once.
TEST_P(CommandLineAnswers, OnTheRightStreamWithTheRightStatus) {
    const OptionCase& c = GetParam();
    PtySession session({.output = Output::CAPTURED, .errors = Output::CAPTURED, .argument = c.argument});
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(c.status)) << *ending;
    EXPECT_TRUE(session.captured_output().starts_with(c.output_starts)) << session.captured_output();
    EXPECT_TRUE(session.captured_errors().starts_with(c.errors_start)) << session.captured_errors();
    if (c.output_starts.empty()) {
        EXPECT_EQ(session.captured_output(), "");
    }
    if (c.errors_start.empty() || c.status == 2) {
        EXPECT_EQ(session.captured_errors(), c.errors_start); // a usage error is one line and a pointer
    }
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

const std::string USAGE_LINE = "Usage: keyecho [--keys [--json] | --check[=GROUPS] | --help | --version]\n";
const std::string TRY_HELP = "Try 'keyecho --help'.\n";

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineAnswers,
    ::testing::Values(OptionCase{"--help", 0, USAGE_LINE, ""},
                      OptionCase{"--version", 0, "keyecho " KEYECHO_VERSION "\n", ""},
                      OptionCase{"-h", 0, USAGE_LINE, ""},
                      OptionCase{"--bogus", 2, "", "keyecho: unknown option '--bogus'\n" + TRY_HELP},
                      OptionCase{"text", 2, "", "keyecho: unexpected argument 'text'\n" + TRY_HELP},
                      OptionCase{"--json", 2, "", "keyecho: --json goes with --keys only\n" + TRY_HELP}));

// A code page the program does not know is refused before a key is read, as
// a bad option is: the keys would otherwise come in another code page than
// the one asked for.
TEST(CommandLineAnswers, AnUnknownCodePageIsRefused) {
    PtySession session(
        {.output = Output::CAPTURED, .errors = Output::CAPTURED, .environment = {"KEYECHO_CODE_PAGE=cp437"}});
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(2)) << *ending;
    EXPECT_EQ(session.captured_output(), "");
    EXPECT_EQ(session.captured_errors(),
              "keyecho: KEYECHO_CODE_PAGE: unknown code page 'cp437' (code pages: 437, 850, 1252)\n" + TRY_HELP);
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

TEST(CommandLineAnswers, VersionIsTheWholeOutput) {
    PtySession session({.output = Output::CAPTURED, .argument = "--version"});
    ASSERT_TRUE(session.wait_for_end());
    EXPECT_EQ(session.captured_output(), "keyecho " KEYECHO_VERSION "\n");
}

} // namespace
} // namespace keyecho::e2e
