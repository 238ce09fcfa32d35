// keyecho --check on a pseudo-terminal whose far end plays a real terminal:
// it answers keyecho's questions as xterm, kitty or rxvt-unicode does, then
// watches each prompt and presses the key asked for with the bytes that
// terminal sends for it (far_end_keyboards.h). The report's verdicts must
// agree with the marks the real-terminal job keeps for that terminal
// (tests/real_terminal/key_presses.tsv): "y" exact, "x" not sent.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/survey_keys.h"
#include "dialogue/utf8.h"
#include "e2e/dialogue_texts.h"
#include "e2e/far_end_keyboards.h"
#include "e2e/pty_session.h"
#include "e2e/rendered_screen.h"

namespace keyecho::e2e {
namespace {

// The conversations of modes_e2e_test.cpp, as measured.
struct Exchange {
    std::string asked;
    std::string answers;
    std::string modes_on;
};
const std::string XTERM_FENCE = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::vector<Exchange> XTERM = {
    {"\x1b[?u\x1b[>c\x1b[c", "\x1b[>41;379;0c" + XTERM_FENCE, "\x1b[?1h\x1b="},
    {"\x1b[?1036$p\x1b[?4m\x1b[c", "\x1b[?1036;2$y\x1b[>4;0m" + XTERM_FENCE, "\x1b[>4;2m\x1b[?1036h"},
    {"\x1b[?4m\x1b[c", "\x1b[>4;2m" + XTERM_FENCE, ""},
};
const std::vector<Exchange> KITTY = {
    {"\x1b[?u\x1b[>c\x1b[c", "\x1b[?0u\x1b[>1;4000;29c\x1b[?62;c", "\x1b[>5u"},
    {"\x1b[?u\x1b[c", "\x1b[?1u\x1b[?62;c", ""},
};
const std::vector<Exchange> RXVT = {{"\x1b[?u\x1b[>c\x1b[c", "\x1b[>85;95;0c\x1b[?1;2c", ""}};
const std::vector<Exchange> TMUX = {
    {"\x1b[?u\x1b[>c\x1b[c", "\x1b[>84;0;0c\x1b[?1;2c", "\x1b[?1h\x1b="},
    {"\x1b[?1036$p\x1b[?4m\x1b[c", "\x1b[?1;2c", ""},
};

// The far end presses each key within milliseconds of its prompt (under 6 ms
// with both cores of a small machine kept busy), so the survey need not wait
// its default 3 seconds for the keys the far end keeps back. Half a second
// leaves a wide margin: a press that came after the wait would be judged
// "not sent" and fail the run, not pass it.
const std::string SHORT_SURVEY_WAIT = "KEYECHO_CHECK_WAIT=500";

void answer_questions(PtySession& session, const std::vector<Exchange>& conversation) {
    for (const Exchange& exchange : conversation) {
        ASSERT_TRUE(session.wait_for_control(exchange.asked)) << ::testing::PrintToString(session.controls());
        ASSERT_TRUE(session.type(exchange.answers));
        if (!exchange.modes_on.empty()) {
            ASSERT_TRUE(session.wait_for_control(exchange.modes_on)) << ::testing::PrintToString(session.controls());
        }
    }
}

// The survey's name for a key press as the real-terminal table writes it
// (xdotool's names); empty for presses the survey does not ask for.
std::string survey_name(const std::string& press) {
    static const std::map<std::string, std::string> KEYS = {
        {"Prior", "Page Up"},
        {"Next", "Page Down"},
        {"Return", "Enter"},
        {"BackSpace", "Backspace"},
        {"space", "Space"},
        {"minus", "-"},
        {"equal", "="},
        {"bracketleft", "["},
        {"bracketright", "]"},
        {"backslash", "\\"},
        {"semicolon", ";"},
        {"apostrophe", "'"},
        {"grave", "`"},
        {"comma", ","},
        {"period", "."},
        {"slash", "/"},
        {"KP_Home", "keypad Home"},
        {"KP_Up", "keypad Up"},
        {"KP_Prior", "keypad Page Up"},
        {"KP_Left", "keypad Left"},
        {"KP_Right", "keypad Right"},
        {"KP_End", "keypad End"},
        {"KP_Down", "keypad Down"},
        {"KP_Next", "keypad Page Down"},
        {"KP_Insert", "keypad Insert"},
        {"KP_Delete", "keypad Delete"},
        {"KP_Begin", "keypad 5"},
        {"KP_Enter", "keypad Enter"},
        {"KP_Divide", "keypad /"},
        {"KP_Multiply", "keypad *"},
        {"KP_Subtract", "keypad -"},
        {"KP_Add", "keypad +"},
    };
    bool ctrl = false, alt = false, shift = false;
    std::string rest = press;
    for (std::size_t plus = rest.find('+'); plus != std::string::npos && plus > 0; plus = rest.find('+')) {
        const std::string modifier = rest.substr(0, plus);
        if (modifier == "ctrl")
            ctrl = true;
        else if (modifier == "alt")
            alt = true;
        else if (modifier == "shift")
            shift = true;
        else
            return {};
        rest = rest.substr(plus + 1);
    }
    std::string base;
    if (const auto known = KEYS.find(rest); known != KEYS.end())
        base = known->second;
    else if (rest.size() == 1 && rest[0] >= 'a' && rest[0] <= 'z')
        base = std::string(1, static_cast<char>(rest[0] - 32));
    else
        base = rest;
    return std::string(ctrl ? "Ctrl+" : "") + (alt ? "Alt+" : "") + (shift ? "Shift+" : "") + base;
}

// The marks of one terminal's column: survey name to mark.
std::map<std::string, char> marks_for(const std::string& terminal) {
    std::ifstream table(KEYECHO_KEY_PRESSES);
    std::map<std::string, char> marks;
    std::vector<std::string> columns;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string field; fields >> field;) row.push_back(field);
        if (row.size() < 2) continue;
        if (row[0] == "#" && row[1] == "group") {
            columns.assign(row.begin() + 1, row.end());
            continue;
        }
        if (row[0].starts_with("#") || row.size() != columns.size()) continue;
        const auto at = std::find(columns.begin(), columns.end(), terminal);
        if (at == columns.end()) continue;
        marks[survey_name(row[1])] = row[static_cast<std::size_t>(at - columns.begin())][0];
    }
    return marks;
}

// A line of the report: the key's name and its verdict.
struct ReportLine {
    std::string name;
    std::string verdict;
};

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<ReportLine> key_lines(const std::string& report) {
    std::vector<ReportLine> lines;
    std::istringstream text(report);
    std::string line;
    std::getline(text, line); // the terminal's name
    // The fields stand two spaces apart at least; a name or a verdict has
    // single spaces only.
    while (std::getline(text, line) && !line.empty()) {
        const std::size_t name_end = line.find("  ");
        const std::size_t verdict = line.find_first_not_of(' ', name_end);
        lines.push_back({line.substr(0, name_end), trimmed(line.substr(verdict, line.find("  ", verdict) - verdict))});
    }
    return lines;
}

struct TerminalCase {
    const char* name;
    FarEndTerminal terminal;
    const std::vector<Exchange>* conversation;
    const char* term;
    const char* column; // of key_presses.tsv
    const char* protocol;
    const char* answered; // what the terminal said it is, as the report gives it
    // The summary keyecho --check gave in the real terminal, in the
    // real-terminal job (xterm 379, kitty 0.26.5); null where it was not run.
    const char* real_summary;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class SurveyAgainstRealTerminalMarks : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(SurveyAgainstRealTerminalMarks, EveryKeyAskedForAndJudgedAsTheMarksSay) {
    const TerminalCase& c = GetParam();
    PtySession session({.answers = Answers::SCRIPTED,
                        .output = Output::CAPTURED,
                        .argument = "--check",
                        .term = c.term,
                        .environment = {SHORT_SURVEY_WAIT}});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_NO_FATAL_FAILURE(answer_questions(session, *c.conversation));
    const std::vector<SurveyKey> keys = survey_keys(ALL_SURVEY_GROUPS);
    const std::string total = std::to_string(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string counter = "  (" + std::to_string(i + 1) + " of " + total + ")";
        ASSERT_TRUE(session.wait_for_screen(counter)) << ::testing::PrintToString(session.screen());
        const std::string& screen = session.screen();
        const std::size_t prompt = screen.rfind("Press ");
        ASSERT_NE(prompt, std::string::npos);
        const std::string name = screen.substr(prompt + 6, screen.rfind(counter) - prompt - 6);
        ASSERT_EQ(name, keys[i].name);
        if (const std::optional<std::string> bytes = far_end_bytes(c.terminal, name)) {
            ASSERT_TRUE(session.type(*bytes));
        }
    }
    const auto ending = session.wait_for_end(std::chrono::seconds(30));
    ASSERT_TRUE(ending) << ::testing::PrintToString(session.screen());
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_EQ(session.unread_input(), "");

    const std::string report = session.captured_output();
    EXPECT_TRUE(report.starts_with("Terminal: TERM=" + std::string(c.term) + "\n")) << report;
    EXPECT_NE(report.find("\nTerminal answered as: " + std::string(c.answered) +
                          "\nKey protocol: " + std::string(c.protocol) + "\n"),
              std::string::npos)
        << report;
    const std::vector<ReportLine> lines = key_lines(report);
    ASSERT_EQ(lines.size(), keys.size()) << report;
    const std::map<std::string, char> marks = marks_for(c.column);
    int compared = 0;
    for (const ReportLine& line : lines) {
        const auto mark = marks.find(line.name);
        if (mark == marks.end()) continue;
        ++compared;
        if (mark->second == 'y') {
            EXPECT_EQ(line.verdict, "exact") << line.name;
        }
        if (mark->second == 'x') {
            EXPECT_EQ(line.verdict, "not sent") << line.name;
        }
    }
    EXPECT_GE(compared, 80) << "keys the survey and the real-terminal table share";
    // The summary counts the lines, and the prompts showed on the terminal
    // while the report went to the file.
    std::map<std::string, int> counts;
    for (const ReportLine& line : lines) ++counts[line.verdict.starts_with("arrives as") ? "arrives" : line.verdict];
    const std::string summary = std::to_string(counts["exact"]) + " exact, " + std::to_string(counts["arrives"]) +
                                " arrive as another key, " + std::to_string(counts["gives nothing"]) +
                                " give nothing, " + std::to_string(counts["not sent"]) + " not sent, 0 skipped (of " +
                                total + ")\n";
    EXPECT_TRUE(report.ends_with(summary)) << report;
    if (c.real_summary != nullptr) {
        EXPECT_EQ(summary, std::string(c.real_summary) + "\n");
    }
    // The summary ends the screen too, wrapped to fit it.
    const std::string shown_summary = as_shown(summary.substr(0, summary.find(" 0 skipped")));
    EXPECT_NE(session.screen().find(shown_summary), std::string::npos) << session.screen();
    EXPECT_NE(session.screen().find("Space skips a key; Ctrl+C stops and reports."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, SurveyAgainstRealTerminalMarks,
    ::testing::Values(
        TerminalCase{"Xterm", FarEndTerminal::XTERM, &XTERM, "xterm-256color", "xterm", "xterm modifyOtherKeys",
                     "xterm", "170 exact, 21 arrive as another key, 0 give nothing, 4 not sent, 0 skipped (of 195)"},
        TerminalCase{"Kitty", FarEndTerminal::KITTY, &KITTY, "xterm-kitty", "kitty", "kitty keyboard protocol",
                     "a terminal that speaks the kitty keyboard protocol",
                     "195 exact, 0 arrive as another key, 0 give nothing, 0 not sent, 0 skipped (of 195)"},
        TerminalCase{"RxvtUnicode", FarEndTerminal::RXVT, &RXVT, "rxvt-unicode-256color", "urxvt", "legacy sequences",
                     "rxvt-unicode", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Presses every key the survey asks for as terminal sends it, prompt by
// prompt, until the survey ends.
void answer_every_prompt(PtySession& session, FarEndTerminal terminal) {
    const std::vector<SurveyKey> keys = survey_keys(ALL_SURVEY_GROUPS);
    const std::string total = std::to_string(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string counter = "  (" + std::to_string(i + 1) + " of " + total + ")";
        ASSERT_TRUE(session.wait_for_screen(counter)) << ::testing::PrintToString(session.screen());
        if (const std::optional<std::string> bytes = far_end_bytes(terminal, keys[i].name)) {
            ASSERT_TRUE(session.type(*bytes));
        }
    }
}

struct WidthCase {
    const char* name;
    FarEndTerminal terminal;
    const std::vector<Exchange>* conversation;
    const char* term;
    std::vector<std::string> environment;
    const char* remedy_says; // on the screen, in a remedy; empty: nothing to look for
};

void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class SurveyOnEightyColumns : public ::testing::TestWithParam<WidthCase> {};

// The whole survey on an 80-column terminal, report and all: no line reaches
// the last column, where it would wrap, as libvterm draws it.
TEST_P(SurveyOnEightyColumns, NoLineWraps) {
    const WidthCase& c = GetParam();
    std::vector<std::string> environment = c.environment;
    environment.push_back(SHORT_SURVEY_WAIT);
    PtySession session(
        {.answers = Answers::SCRIPTED, .argument = "--check", .term = c.term, .environment = environment});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_NO_FATAL_FAILURE(answer_questions(session, *c.conversation));
    ASSERT_NO_FATAL_FAILURE(answer_every_prompt(session, c.terminal));
    const auto ending = session.wait_for_end(std::chrono::seconds(30));
    ASSERT_TRUE(ending) << ::testing::PrintToString(session.screen());
    EXPECT_TRUE(ending->exited_with(0)) << *ending;

    // Tall enough that nothing scrolls away, wide enough to show a line that
    // wraps at 80 columns as one longer than that.
    const RenderedScreen screen(session.screen(), 1000, 400);
    const std::vector<std::string> rows = screen.rows();
    for (const std::string& row : rows) EXPECT_LT(utf8_characters(row), 80U) << row;
    // The remedies, their lines joined again.
    std::string text;
    for (const std::string& row : rows) text += (row.starts_with("  ") ? row.substr(1) : "\n" + row);
    EXPECT_NE(text.find(c.remedy_says), std::string::npos) << text;
    EXPECT_NE(text.find(" skipped (of\n195)\n"), std::string::npos) << "the summary, wrapped";
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, SurveyOnEightyColumns,
    ::testing::Values(
        WidthCase{"Xterm", FarEndTerminal::XTERM, &XTERM, "xterm-256color", {}, "it cannot send them apart"},
        WidthCase{"Kitty", FarEndTerminal::KITTY, &KITTY, "xterm-kitty", {}, "195 exact"},
        WidthCase{"TmuxInXterm",
                  FarEndTerminal::TMUX_IN_XTERM,
                  &TMUX,
                  "tmux-256color",
                  {"TMUX=/tmp/tmux-1000/default,1,0"},
                  "xterm -xrm '*metaSendsEscape: true'"}),
    [](const auto& info) { return std::string(info.param.name); });

// On the terminal itself: each verdict takes its prompt's place; Space
// skips, a kept key is marked after the wait, Ctrl+C stops with the report.
TEST(SurveyOnTheTerminal, SkipKeptAndStopEarly) {
    PtySession session({.answers = Answers::SCRIPTED,
                        .argument = "--check=editing",
                        .term = "rxvt-unicode-256color",
                        .environment = {SHORT_SURVEY_WAIT}});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_NO_FATAL_FAILURE(answer_questions(session, RXVT));
    ASSERT_TRUE(session.wait_for_screen("Press Enter  (1 of 18)"));
    ASSERT_TRUE(session.type("\r"));
    ASSERT_TRUE(session.wait_for_screen(as_shown("\rEnter                  exact           13         CR\n")))
        << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_screen("Press Tab  (2 of 18)"));
    ASSERT_TRUE(session.type(" "));
    ASSERT_TRUE(session.wait_for_screen(as_shown("\rTab                    skipped\n")))
        << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_screen("Press Backspace  (3 of 18)"));
    // Nothing pressed: the key counts as kept once the wait is over.
    ASSERT_TRUE(session.wait_for_screen(as_shown("\rBackspace              not sent        (nothing)\n")))
        << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_screen("Press Escape  (4 of 18)"));
    ASSERT_TRUE(session.type("\x1b[99x"));
    ASSERT_TRUE(session.wait_for_screen("(unknown sequence)")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.wait_for_screen("Press Shift+Enter  (5 of 18)"));
    ASSERT_TRUE(session.type("\x03"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    const std::string& screen = session.screen();
    EXPECT_NE(screen.find(as_shown("Stopped after 4 of 18 keys.\n")), std::string::npos) << screen;
    EXPECT_TRUE(screen.ends_with(as_shown("1 exact, 0 arrive as another key, 1 give nothing, 1 not sent, 1 skipped "
                                          "(of 4)\n")))
        << ::testing::PrintToString(screen);
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

// Output that cannot be written: the prompts still show on the terminal and
// the survey ends as asked, the terminal as it was, failing for the output.
TEST(SurveyOnTheTerminal, OutputToAFullDiskStillPromptsAndEnds) {
    PtySession session({.output = Output::DEV_FULL, .argument = "--check=editing"});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.wait_for_screen("Press Enter  (1 of 18)")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\r"));
    ASSERT_TRUE(session.wait_for_screen("Press Tab  (2 of 18)")) << ::testing::PrintToString(session.screen());
    ASSERT_TRUE(session.type("\x03"));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(1)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

// Into a pipe no one reads, it dies of SIGPIPE at its first line, as the
// dialogue does, the terminal put back first.
TEST(SurveyOnTheTerminal, OutputToABrokenPipeDiesOfSigpipeWithTheTerminalPutBack) {
    PtySession session({.output = Output::BROKEN_PIPE, .argument = "--check"});
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->killed_by(SIGPIPE)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

// The terminal hangs up in the middle, with nobody to pass SIGHUP on: the
// report of the keys done, one line on standard error, status 1, and no
// spinning on the dead terminal.
TEST(SurveyOnTheTerminal, HangUpMidwayReportsWhatWasDone) {
    PtySession session({.output = Output::CAPTURED,
                        .errors = Output::CAPTURED,
                        .on_hangup = ShellOnHangup::KEEPS,
                        .argument = "--check=function"});
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_TRUE(session.wait_for_screen("Press F1  (1 of 48)"));
    ASSERT_TRUE(session.type("\x1bOP"));
    ASSERT_TRUE(session.wait_for_screen("Press F2  (2 of 48)"));
    session.hang_up();
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "still running after the hang-up";
    EXPECT_TRUE(ending->exited_with(1)) << *ending;
    EXPECT_LT(ending->cpu_seconds, 1.0);
    EXPECT_EQ(session.captured_errors(), "keyecho: no console to read keys from\n");
    EXPECT_TRUE(session.captured_output().ends_with(
        "1 exact, 0 arrive as another key, 0 give nothing, 0 not sent, 0 skipped (of 1)\n"))
        << session.captured_output();
}

TEST(SurveyOnTheTerminal, WithoutATerminalSaysSoAndExitsWithOne) {
    PtySession session({.launch = Launch::WITHOUT_TERMINAL,
                        .output = Output::CAPTURED,
                        .errors = Output::CAPTURED,
                        .argument = "--check"});
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(1)) << *ending;
    EXPECT_EQ(session.captured_output(), "");
    EXPECT_EQ(session.captured_errors(), "keyecho: no console to read keys from\n");
}

TEST(SurveyOnTheTerminal, UnknownGroupIsAUsageError) {
    PtySession session({.output = Output::CAPTURED, .errors = Output::CAPTURED, .argument = "--check=function,pedals"});
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->exited_with(2)) << *ending;
    EXPECT_EQ(session.captured_output(), "");
    EXPECT_TRUE(session.captured_errors().starts_with("keyecho: unknown key group 'pedals'"))
        << session.captured_errors();
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

} // namespace
} // namespace keyecho::e2e
