// keyecho --check run on a scripted terminal: skip, stop, a kept key, an
// unknown sequence, the report redirected or on the terminal, the console
// missing or going away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "dialogue/survey.h"
#include "support/captured_file.h"
#include "support/survey_keys.h"

namespace keyecho {
namespace {

using namespace std::string_literals;
using testing::events_for;

// A terminal played back, one key press at a time: a press's events are
// all held at once, as a terminal's bytes for one press come in one read; a
// kept key is a wait that times out. After the script the terminal is gone,
// or every wait times out.
class ScriptedTerminal final : public ConsoleDevice {
public:
    std::deque<std::vector<ConsoleEvent>> presses;
    bool gone_at_end = false;
    bool open_succeeds = true;
    bool raw = false;
    int close_calls = 0;
    std::vector<int> waits_ms;

    void press(const std::string& bytes) { presses.push_back(events_for(bytes)); }
    void keep() { presses.emplace_back(); }

    bool open() override { return open_succeeds; }
    void close() override { ++close_calls; }
    bool save_mode_and_set_raw() override { return raw = true; }
    void restore_mode() override { raw = false; }
    bool read_record(KeyRecord& record) override {
        ConsoleEvent event;
        if (!read_event(event)) return false;
        record = event.record;
        return true;
    }
    bool read_event(ConsoleEvent& event) override {
        if (presses.empty() || presses.front().empty()) return false;
        event = presses.front().front();
        presses.front().erase(presses.front().begin());
        if (presses.front().empty()) {
            presses.pop_front();
            press_over_ = true;
        }
        return true;
    }
    Wait wait_for_record(int timeout_ms) override {
        waits_ms.push_back(timeout_ms);
        press_over_ = false;
        if (presses.empty()) return gone_at_end ? Wait::FAILED : Wait::TIMED_OUT;
        if (!presses.front().empty()) return Wait::RECORD;
        presses.pop_front();
        return Wait::TIMED_OUT;
    }
    bool count_held(std::size_t& count) override {
        count = presses.empty() || press_over_ ? 0 : presses.front().size();
        return true;
    }
    bool count_waiting(std::size_t& count) override { return count_held(count); }
    bool peek_waiting(std::span<KeyRecord>, std::size_t& copied) override {
        copied = 0;
        return true;
    }
    int input_descriptor() const override { return -1; }
    int wait_limit_ms() override { return -1; }
    KeyProtocol key_protocol() override { return KeyProtocol::LEGACY; }

private:
    bool press_over_ = true; // the last press read is over: the next one is not held yet
};

struct SurveyRun {
    int status = 0;
    std::string out;
    std::string guide;
    std::string err;
};

SurveyRun run(ScriptedTerminal& terminal, SurveyGroups groups, bool guide_is_out, const char* term = "xterm-256color",
              int kept_after_ms = KEPT_KEY_WAIT_MS) {
    std::FILE* out = std::tmpfile();
    std::FILE* guide = guide_is_out ? out : std::tmpfile();
    std::FILE* err = std::tmpfile();
    SurveySettings settings;
    settings.groups = groups;
    settings.term = term;
    settings.kept_after_ms = kept_after_ms;
    SurveyRun result;
    result.status = run_survey(terminal, settings, out, guide, err);
    result.guide = guide_is_out ? "" : testing::read_back(guide);
    result.out = testing::read_back(out);
    result.err = testing::read_back(err);
    return result;
}

// Redirected: the file has the plain lines and the report; the terminal the
// header, every prompt and each verdict as it comes.
TEST(Survey, SkipKeptUnknownAndStopEarlyStillReport) {
    ScriptedTerminal terminal;
    terminal.press("1");             // Ctrl+1 arrives as 1
    terminal.press(" ");             // Ctrl+2 skipped
    terminal.keep();                 // Ctrl+3 kept
    terminal.press("\x1b[99x");      // Ctrl+4 unknown
    terminal.press("\x1b[27;5;53~"); // Ctrl+5 exact
    terminal.press("\x03");          // stop
    const SurveyRun r = run(terminal, group_bit(SurveyGroup::CTRL), false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Terminal: TERM=xterm-256color\n"
                     "Ctrl+1                 arrives as 1    49         1\n"
                     "Ctrl+2                 skipped\n"
                     "Ctrl+3                 not sent        (nothing)\n"
                     "Ctrl+4                 gives nothing   (nothing)  ESC [ 9 9 x  (unknown sequence)\n"
                     "Ctrl+5                 exact           none, as on the console  ESC [ 2 7 ; 5 ; 5 3 ~\n"
                     "\n"
                     "Stopped after 5 of 21 keys.\n"
                     "Terminal answered as: (it did not say)\n"
                     "Key protocol: legacy sequences\n"
                     "Ctrl with digits and punctuation: 1 arrives as another key (Ctrl+1): the\n"
                     "  terminal sends the same bytes for these as for the keys they arrive as (the\n"
                     "  legacy encoding): keyecho turns on xterm's modifyOtherKeys where the terminal\n"
                     "  answers for it, and this one did not: it may be another terminal under\n"
                     "  xterm's name, or an xterm too old to answer; in xterm the modifyOtherKeys\n"
                     "  resource (xterm -xrm '*modifyOtherKeys: 2') turns it on for every program.\n"
                     "Ctrl with digits and punctuation: 1 gives nothing (Ctrl+4): bytes came that\n"
                     "  keyecho knows no key for (shown above); please report them with the\n"
                     "  terminal's name and version.\n"
                     "Ctrl with digits and punctuation: 1 not sent (Ctrl+3): nothing came in time:\n"
                     "  the terminal sends nothing for these keys (or they were not pressed).\n"
                     "1 exact, 1 arrive as another key, 1 give nothing, 1 not sent, 1 skipped (of 5)\n");
    EXPECT_TRUE(r.guide.starts_with("Press each key as it is asked for. Space skips a key; Ctrl+C stops and "
                                    "reports.\n"))
        << r.guide;
    EXPECT_NE(r.guide.find("Terminal: TERM=xterm-256color, key protocol: legacy sequences\n"), std::string::npos);
    for (const char* prompt : {"Press Ctrl+1  (1 of 21)", "Press Ctrl+5  (5 of 21)", "Press Ctrl+6  (6 of 21)"})
        EXPECT_NE(r.guide.find(prompt), std::string::npos) << prompt;
    EXPECT_NE(r.guide.find("\rCtrl+1                 arrives as 1"), std::string::npos);
    // The end of the terminal's screen has the remedies, naming their keys,
    // and the summary: nothing to scroll back for.
    EXPECT_TRUE(r.guide.ends_with("\n  the terminal sends nothing for these keys (or they were not pressed).\n"
                                  "1 exact, 1 arrive as another key, 1 give nothing, 1 not sent, 1 skipped (of 5)\n"))
        << r.guide;
    EXPECT_NE(r.guide.find("\nCtrl with digits and punctuation: 1 gives nothing (Ctrl+4): "), std::string::npos);
    EXPECT_FALSE(terminal.raw);
    EXPECT_EQ(terminal.close_calls, 1);
    // The kept key was waited for as long as a kept key is, and no longer.
    EXPECT_EQ(std::count(terminal.waits_ms.begin(), terminal.waits_ms.end(), 3000), 6);
}

// On the terminal itself each verdict takes its prompt's place.
TEST(Survey, OnTheTerminalTheVerdictReplacesThePrompt) {
    ScriptedTerminal terminal;
    terminal.press("\x1b[1;5P");
    terminal.press("\x03");
    const SurveyRun r = run(terminal, group_bit(SurveyGroup::FUNCTION), true);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Press F1  (1 of 48)\r"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Stopped after 1 of 48 keys.\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("0 exact, 1 arrive as another key, 0 give nothing, 0 not sent, 0 skipped (of 1)\n"))
        << r.out;
    EXPECT_EQ(r.out.find("Terminal: TERM=xterm-256color\n"), std::string::npos) << "said once, in the header";
}

TEST(Survey, AllKeysAnsweredReportsOfAll) {
    ScriptedTerminal terminal;
    for (const SurveyKey& key : survey_keys(group_bit(SurveyGroup::ALT))) {
        const auto c = static_cast<unsigned char>(key.name.back());
        terminal.press("\x1b"s + static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    const SurveyRun r = run(terminal, group_bit(SurveyGroup::ALT), false);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.ends_with("\nTerminal answered as: (it did not say)\nKey protocol: legacy sequences\n"
                                "36 exact, 0 arrive as another key, 0 give nothing, 0 not sent, 0 skipped (of 36)\n"))
        << r.out;
}

// TERM comes from the environment: a control byte in it is never written.
TEST(Survey, TermIsShownWithoutItsControlBytes) {
    ScriptedTerminal terminal;
    terminal.press("\x03");
    const SurveyRun r = run(terminal, group_bit(SurveyGroup::ALT), false, "xterm\x1b]0;pwned\x07");
    EXPECT_TRUE(r.out.starts_with("Terminal: TERM=xterm?]0;pwned?\n")) << r.out;
    EXPECT_EQ(r.guide.find('\x1b'), std::string::npos);
}

TEST(Survey, WithoutAConsoleSaysSoAndExitsWithOne) {
    ScriptedTerminal terminal;
    terminal.open_succeeds = false;
    const SurveyRun r = run(terminal, ALL_SURVEY_GROUPS, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.guide, "");
    EXPECT_EQ(r.err, "keyecho: no console to read keys from\n");
}

// The terminal goes away in the middle: the report of what was done, the
// terminal's mode given back, status 1.
TEST(Survey, ConsoleGoneMidwayReportsWhatWasDoneAndExitsWithOne) {
    ScriptedTerminal terminal;
    terminal.gone_at_end = true;
    terminal.press("\x1bOP");
    const SurveyRun r = run(terminal, group_bit(SurveyGroup::FUNCTION), false);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("1 exact, 0 arrive as another key, 0 give nothing, 0 not sent, 0 skipped (of 1)\n"))
        << r.out;
    EXPECT_EQ(r.err, "keyecho: no console to read keys from\n");
    EXPECT_FALSE(terminal.raw);
    EXPECT_EQ(terminal.close_calls, 1);
}

// KEYECHO_CHECK_WAIT, read as ESCDELAY is: digits only, within bounds, or
// the 3 seconds a kept key waits when unset.
TEST(SurveyWaitSetting, WholeMillisecondsInRangeElseThreeSeconds) {
    const struct {
        const char* text;
        int wait_ms;
    } cases[] = {
        {nullptr, 3000},
        {"", 3000},
        {"300", 300},
        {"100", 100},
        {"60000", 60000},
        {"99", 3000},
        {"60001", 3000},
        {"0", 3000},
        {"-300", 3000},
        {"+300", 3000},
        {" 300", 3000},
        {"300 ", 3000},
        {"300ms", 3000},
        {"1.5", 3000},
        {"abc", 3000},
        {"0000300", 300},
        {"99999999999999999999", 3000},
    };
    for (const auto& c : cases) EXPECT_EQ(survey_wait_from_setting(c.text), c.wait_ms) << (c.text ? c.text : "unset");
}

// The header tells the wait that was set, and a kept key waits that long.
TEST(SurveyWaitSetting, HeaderSaysTheWaitAndAKeptKeyWaitsIt) {
    const struct {
        int wait_ms;
        const char* said;
    } cases[] = {
        {3000, "3 seconds"},   {1000, "1 second"},     {300, "0.3 seconds"},
        {2500, "2.5 seconds"}, {125, "0.125 seconds"}, {60000, "60 seconds"},
    };
    for (const auto& c : cases) {
        ScriptedTerminal terminal;
        terminal.keep();
        terminal.press("\x03");
        const SurveyRun r = run(terminal, group_bit(SurveyGroup::EDITING), false, "xterm-256color", c.wait_ms);
        EXPECT_NE(r.guide.find("A key that sends nothing for "s + c.said + " is marked not sent."), std::string::npos)
            << r.guide;
        EXPECT_EQ(terminal.waits_ms.front(), c.wait_ms);
    }
}

} // namespace
} // namespace keyecho
