// keyecho --check: the key list, the verdict on what a terminal sends for a
// key, the reasons given, and the survey run on a scripted terminal (skip,
// stop, a kept key, an unknown sequence, the console going away).
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "dialogue/check_advice.h"
#include "dialogue/check_keys.h"
#include "dialogue/check_survey.h"
#include "dialogue/check_verdict.h"
#include "keys/key_decoder.h"
#include "keys/key_names.h"
#include "support/captured_file.h"

namespace keyecho {
namespace {

using namespace std::string_literals;

// The events a terminal device makes of the bytes of one key press.
std::vector<ConsoleEvent> events_for(const std::string& bytes) {
    // The 127 is the erase byte, the same one the stream feeder uses by default. It is fixed here
    // so that the Backspace rows in the verdict table do not depend on the terminal the tests run
    // on.
    KeyDecoder decoder(127);
    std::vector<ConsoleEvent> events;
    std::span<const unsigned char> pending(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // There is no branch for a result that wants more input, so each call has to consume at least
    // one byte or the loop would never end. ESC_DELAY_MS is passed with the bytes so that a lone
    // \x1b comes out as a key of its own, which the Ctrl+[ row expects as code 27.
    while (!pending.empty()) {
        const DecodeResult result = decoder.decode(pending, ESC_DELAY_MS);
        ConsoleEvent event;
        // A sequence that is no key still becomes an event, with an all-zero record. Only its
        // source bytes then show that something arrived, and both is_press_event and the "gives
        // nothing" verdict depend on that.
        event.record = result.status == DecodeResult::KEY ? result.record : KeyRecord{false, false, 0, 0, 0};
        // The event's byte array has a fixed size, so a longer sequence is cut to fit, while total
        // keeps the real length. Both have to be set before pending moves on, because the copy
        // reads from its front.
        event.source.kept = std::min(result.consumed, event.source.bytes.size());
        event.source.total = result.consumed;
        std::copy_n(pending.begin(), event.source.kept, event.source.bytes.begin());
        events.push_back(event);
        pending = pending.subspan(result.consumed);
    }
    return events;
}

// The list is built on first use and never changes afterwards. SurveyedKey holds pointers into it
// and key_named returns references into it, so it has to stay in place until the tests end.
const std::vector<CheckKey>& all_keys() {
    static const std::vector<CheckKey> keys = check_keys(ALL_CHECK_GROUPS);
    return keys;
}

const CheckKey& key_named(const std::string& name) {
    const auto& keys = all_keys();
    const auto key = std::find_if(keys.begin(), keys.end(), [&name](const CheckKey& k) { return k.name == name; });
    // A misspelt name in a test table throws here instead of dereferencing the end iterator, and
    // the message says which name it was.
    if (key == keys.end()) throw std::invalid_argument("no key " + name);
    return *key;
}

TEST(CheckKeys, EveryGroupIsAskedForEachKeyOnce) {
    const auto& keys = all_keys();
    EXPECT_GE(keys.size(), 80u);
    std::set<std::string> names;
    for (const CheckKey& key : keys) {
        EXPECT_FALSE(key.name.empty());
        // insert gives false in second when the name is already there. A duplicate would make
        // key_named ambiguous, since it returns the first match.
        EXPECT_TRUE(names.insert(key.name).second) << key.name << " twice";
    }
    for (const CheckGroupInfo& info : CHECK_GROUPS) {
        // Each group is counted in the full list and then asked for alone. The two numbers must
        // agree, so a key can neither be lost nor picked up when only some groups are chosen.
        const auto in_group =
            std::count_if(keys.begin(), keys.end(), [&](const CheckKey& k) { return k.group == info.group; });
        EXPECT_EQ(static_cast<std::size_t>(in_group), check_keys(group_bit(info.group)).size()) << info.name;
        EXPECT_GT(in_group, 0) << info.name;
    }
    for (const char* name : {"Ctrl+Enter", "Shift+F1", "Ctrl+Backspace", "Ctrl+Tab", "Alt+A", "Ctrl+1",
                             "Ctrl+keypad Home", "keypad Enter", "Alt+Page Down", "Shift+Escape", "Ctrl+Space"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

// A key pressed exactly as the console has it gives its own codes and is
// named by the inspector as the prompt names it; and it can be neither the
// skip key nor the stop key.
TEST(CheckKeys, EachKeyAsTheConsoleHasItIsExactAndNeitherSkipNorStop) {
    // The event is given no source bytes, so name, role and verdict have to come from the record
    // alone, as they would on a console that delivers records and not byte sequences.
    for (const CheckKey& key : all_keys()) {
        const ConsoleEvent event{key.record, {}};
        EXPECT_EQ(reported_key_name(key.record), key.name);
        EXPECT_EQ(press_role({&event, 1}), PressRole::ANSWER) << key.name;
        EXPECT_EQ(judge_press(key, {&event, 1}).verdict, Verdict::EXACT) << key.name;
    }
}

TEST(CheckKeys, CodesAreTheConsolesForASample) {
    struct Case {
        const char* name = nullptr;
        std::optional<KeyCodes> codes;
    };
    // A second code of -1 means the key gives a single code, as Ctrl+Enter gives 10. nullopt means
    // the console gives no code for the key at all, as with Ctrl+1, which is still a key the
    // survey asks for.
    const Case cases[] = {
        {"Ctrl+F1", KeyCodes{0, 94}},
        {"Alt+F12", KeyCodes{224, 140}},
        {"Ctrl+Enter", KeyCodes{10, -1}},
        {"Ctrl+Tab", KeyCodes{0, 148}},
        {"Ctrl+Backspace", KeyCodes{127, -1}},
        {"Alt+Escape", KeyCodes{0, 1}},
        {"Ctrl+2", KeyCodes{0, 3}},
        {"Ctrl+1", std::nullopt},
        {"Alt+7", KeyCodes{0, 126}},
        {"keypad Up", KeyCodes{0, 72}},
        {"Ctrl+keypad Page Up", KeyCodes{0, 132}},
        {"Alt+Space", std::nullopt},
        {"keypad 5", std::nullopt},
        {"Ctrl+keypad /", KeyCodes{0, 149}},
    };
    for (const Case& c : cases) {
        const CheckKey& key = key_named(c.name);
        // This has to be an ASSERT: the lines below dereference key.codes whenever the table
        // expects codes, and that is only valid if both sides hold a value.
        ASSERT_EQ(key.codes.has_value(), c.codes.has_value()) << c.name;
        if (c.codes) {
            EXPECT_EQ(key.codes->first, c.codes->first) << c.name;
            EXPECT_EQ(key.codes->second, c.codes->second) << c.name;
        }
    }
}

TEST(CheckGroupsList, NamesGroupsAndRefusesTheRest) {
    std::string unknown;
    EXPECT_EQ(parse_check_groups("function,keypad", unknown),
              group_bit(CheckGroup::FUNCTION) | group_bit(CheckGroup::KEYPAD));
    // Groups are bits in a mask, so naming one twice gives the same set as naming it once.
    EXPECT_EQ(parse_check_groups("alt,alt", unknown), group_bit(CheckGroup::ALT));
    // An empty item is refused wherever it stands, at the start, at the end or as the whole list,
    // and names are case-sensitive. The check after the loop sees what the last call left in
    // unknown, so "function,pedals" has to stay last.
    for (const char* bad : {"", "function,", ",alt", "Function", "function,pedals"}) {
        EXPECT_FALSE(parse_check_groups(bad, unknown)) << bad;
    }
    EXPECT_EQ(unknown, "pedals");
}

// One row: the key asked for, the bytes that came, and the verdict and codes as the report prints
// them.
struct VerdictCase {
    const char* key;
    std::string bytes;
    const char* verdict;
    const char* codes;
    // Set only where the verdict is exact but the inspector would name the key otherwise. ESC [ 2
    // 7 ; 5 u answers Ctrl+[ with the right code, 27, yet is told as Ctrl+Escape.
    const char* told = "";
};

// What terminals send for keys, and what keyecho makes of it.
TEST(CheckVerdict, ForWhatTerminalsSend) {
    // Giving no codes is not a failure in itself. Ctrl+1 sent as ESC [ 4 9 ; 5 u is exact with
    // "(nothing)", because the console has no code for that key either, while ESC [ 9 9 x shows
    // the same "(nothing)" but is "gives nothing", because no key was recognised. The Ctrl+Space
    // row needs the s suffix: without it the string would end at its NUL and hold no byte.
    const VerdictCase cases[] = {
        {"Ctrl+Enter", "\x1b[13;5u", "exact", "10"},
        {"Ctrl+Enter", "\r", "arrives as Enter", "13"},
        {"Ctrl+Backspace", "\x7f", "arrives as Backspace", "8"},
        {"Ctrl+Backspace", "\x08", "arrives as Backspace", "8"},
        {"Ctrl+Backspace", "\x1b[127;5u", "exact", "127"},
        {"Ctrl+Tab", "\t", "arrives as Tab", "9"},
        {"Ctrl+Tab", "\x1b[27;5;9~", "exact", "0 148"},
        {"Ctrl+1", "1", "arrives as 1", "49"},
        {"Ctrl+1", "\x1b[49;5u", "exact", "(nothing)"},
        {"Ctrl+Space", "\0"s, "arrives as Ctrl+2", "0 3"},
        {"Alt+Space", "\x1b ", "exact", "(nothing)"},
        {"Shift+F1", "\x1b[23~", "arrives as F11", "224 133"},
        {"Ctrl+F1", "\x1b[1;5P", "exact", "0 94"},
        {"keypad Up", "\x1bOA", "arrives as Up", "224 72"},
        {"keypad Up", "\x1b[57419u", "exact", "0 72"},
        {"Ctrl+keypad Enter", "\x1b[57414;5u", "exact", "10"},
        {"keypad Enter", "\r", "exact", "13"},
        {"keypad Enter", "\x1bOM", "exact", "13"},
        {"keypad Up", "\x1b[1;2A", "arrives as Shift+Up", "224 72"},
        {"keypad 5", "\x1b[E", "exact", "(nothing)"},
        {"Alt+A",
         "\x1b"
         "a",
         "exact", "0 30"},
        {"Ctrl+[", "\x1b", "exact", "27"},
        {"Ctrl+[", "\x1b[27;5u", "exact", "27", "Ctrl+Escape"},
        {"F1", "\x1b[99x", "gives nothing", "(nothing)"},
        {"Ctrl+1", "\x1b[99x", "gives nothing", "(nothing)"},
        // Two keys for one press: both named.
        {"Alt+O", "\x1bO\x1b[A", "arrives as Alt+Shift+O, Up", "0 24 224 72"},
    };
    for (const VerdictCase& c : cases) {
        const std::vector<ConsoleEvent> events = events_for(c.bytes);
        const CheckResult result = judge_press(key_named(c.key), events);
        EXPECT_EQ(verdict_text(result), c.verdict) << c.key << " " << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(result.codes, c.codes) << c.key;
        EXPECT_EQ(result.told, c.told) << c.key << " " << ::testing::PrintToString(c.bytes);
    }
}

TEST(CheckVerdict, LineHasNameVerdictCodesAndBytes) {
    const CheckKey& key = key_named("Ctrl+Backspace");
    // The columns are padded to 24, 34 and 12 characters, so a new verdict text or a longer key
    // name has to fit these widths or the report loses its alignment.
    EXPECT_EQ(result_line(key, judge_press(key, events_for("\x7f"))),
              "Ctrl+Backspace          arrives as Backspace              8           DEL");
    const CheckKey& f1 = key_named("F1");
    EXPECT_EQ(result_line(f1, judge_press(f1, events_for("\x1b[99x"))),
              "F1                      gives nothing                     (nothing)   ESC [ 9 9 x  (unknown sequence)");
    // No events at all reads "not sent", unlike the unknown sequence above, where bytes did
    // arrive. The line ends after the codes, with no padding for the missing bytes.
    EXPECT_EQ(result_line(f1, judge_press(f1, {})),
              "F1                      not sent                          (nothing)");
    EXPECT_EQ(result_line(f1, skipped_result()), "F1                      skipped");
    const CheckKey& bracket = key_named("Ctrl+[");
    EXPECT_EQ(
        result_line(bracket, judge_press(bracket, events_for("\x1b[27;5u"))),
        "Ctrl+[                  exact                             27          ESC [ 2 7 ; 5 u  told as Ctrl+Escape");
}

TEST(CheckVerdict, SpaceSkipsAndCtrlCStops) {
    struct Case {
        std::string bytes;
        PressRole role;
    };
    // Only a single press of Space, plain or with Shift, skips. Ctrl+Space and Alt+Space are keys
    // the survey asks for, so they have to count as answers. Two spaces in one press make two
    // events and are an answer too. Ctrl+C stops in either encoding, as the byte 3 or as ESC [ 9 9
    // ; 5 u.
    const Case cases[] = {
        {" ", PressRole::SKIP},          {"\x1b[32;2u", PressRole::SKIP},   {"\x03", PressRole::STOP},
        {"\x1b[99;5u", PressRole::STOP}, {"\x1b[32;5u", PressRole::ANSWER}, {"\x1b ", PressRole::ANSWER},
        {"  ", PressRole::ANSWER},       {"a", PressRole::ANSWER},
    };
    for (const Case& c : cases) EXPECT_EQ(press_role(events_for(c.bytes)), c.role) << ::testing::PrintToString(c.bytes);
}

// A console of records: its releases and modifier keys alone are no part of
// a press.
TEST(CheckVerdict, ReleasesAndModifiersAloneAreNoPress) {
    EXPECT_TRUE(is_press_event({{true, true, 59, 0, LEFT_CTRL_PRESSED}, {}}));
    EXPECT_FALSE(is_press_event({{true, false, 59, 0, LEFT_CTRL_PRESSED}, {}}));
    EXPECT_FALSE(is_press_event({{true, true, 29, 0, LEFT_CTRL_PRESSED}, {}}));
    EXPECT_FALSE(is_press_event({{true, true, 42, 0, SHIFT_PRESSED}, {}}));
    // This record is all zeros, and so is the one in the next check. The difference is the source:
    // here no bytes came with it, there the bytes of an unknown sequence did, and these make it a
    // press.
    EXPECT_FALSE(is_press_event({{false, false, 0, 0, 0}, {}}));
    EXPECT_TRUE(is_press_event(events_for("\x1b[99x")[0]));
}

std::vector<SurveyedKey> surveyed(const std::vector<std::pair<const char*, std::string>>& presses) {
    std::vector<SurveyedKey> keys;
    for (const auto& [name, bytes] : presses) {
        const CheckKey& key = key_named(name);
        // The events are a temporary that is gone at the end of this statement, so a result has to
        // own whatever it reports about them. The key is kept as a pointer, which stays valid
        // because it points into the static list.
        keys.push_back({&key, bytes.empty() ? judge_press(key, {}) : judge_press(key, events_for(bytes))});
    }
    return keys;
}

struct AdviceCase {
    const char* name;
    TerminalFacts facts;
    std::vector<std::pair<const char*, std::string>> presses;
    // The number of entries matters as well as their text: the advice must have exactly this many
    // lines, in this order.
    std::vector<std::string> starts; // each line's start
    // Looked for in all the lines joined together, so it may stand in whichever of them carries
    // the remedy.
    const char* says;                // something the advice must say
};

TEST(CheckAdvice, OneLinePerGroupAndVerdictTrueToTheTerminal) {
    // Keys are grouped before they are counted. In the first row Ctrl+Enter and Ctrl+Tab share a
    // group and give one line with 2, while Ctrl+1 gives a line of its own. An exact key adds no
    // line, as F2 shows. The remedy follows the name the terminal answered with, even against
    // TERM: xterm-256color answering as tmux still gets the advice on extended-keys.
    const AdviceCase cases[] = {
        {"xterm without answers",
         {"xterm-256color", false, KeyProtocol::LEGACY, ""},
         {{"Ctrl+Enter", "\r"}, {"Ctrl+Tab", "\t"}, {"Ctrl+1", "1"}},
         {"Enter, Tab, Backspace, Escape, Space: 2 arrive as another key: ",
          "Ctrl with digits and punctuation: 1 arrives as another key: "},
         "modifyOtherKeys: 2"},
        {"tmux",
         {"tmux-256color", true, KeyProtocol::LEGACY, "tmux"},
         {{"Ctrl+Enter", "\r"}},
         {"Enter, Tab, Backspace, Escape, Space: 1 arrives as another key: "},
         "extended-keys"},
        {"keypad under modifyOtherKeys",
         {"xterm", false, KeyProtocol::MODIFY_OTHER_KEYS, "xterm"},
         {{"keypad Up", "\x1bOA"}, {"keypad Down", "\x1bOB"}},
         {"keypad: 2 arrive as another key: "},
         "only the kitty keyboard protocol"},
        {"kept and unknown",
         {"rxvt-unicode-256color", false, KeyProtocol::LEGACY, "rxvt-unicode"},
         {{"Shift+Insert", ""}, {"F1", "\x1b[99x"}, {"F2", "\x1b[12~"}},
         {"F1-F12: 1 gives nothing: ", "cursor and editing block: 1 not sent: "},
         "report them"},
        {"tmux by its answer only",
         {"xterm-256color", false, KeyProtocol::LEGACY, "tmux"},
         {{"Ctrl+Tab", "\t"}},
         {"Enter, Tab, Backspace, Escape, Space: 1 arrives as another key: "},
         "extended-keys"},
        {"VTE under xterm's name",
         {"xterm-256color", false, KeyProtocol::LEGACY, "VTE"},
         {{"Ctrl+Tab", "\t"}},
         {"Enter, Tab, Backspace, Escape, Space: 1 arrives as another key: "},
         "no setting of VTE"},
        {"all exact", {"xterm", false, KeyProtocol::LEGACY, "xterm"}, {{"F2", "\x1b[12~"}}, {}, ""},
    };
    for (const AdviceCase& c : cases) {
        const std::vector<SurveyedKey> keys = surveyed(c.presses);
        const std::vector<std::string> lines = advice_lines(keys, c.facts);
        // Stops the test on a wrong count, since the loop below indexes starts by the position of
        // the line.
        ASSERT_EQ(lines.size(), c.starts.size()) << c.name << ": " << ::testing::PrintToString(lines);
        std::string all;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].starts_with(c.starts[i])) << c.name << ": " << lines[i];
            all += lines[i];
        }
        EXPECT_NE(all.find(c.says), std::string::npos) << c.name << ": " << all;
    }
}

TEST(CheckAdvice, SummaryCountsEveryVerdict) {
    std::vector<SurveyedKey> keys =
        surveyed({{"F1", "\x1bOP"}, {"F2", "\x1b[12~"}, {"Ctrl+Enter", "\r"}, {"F3", "\x1b[99x"}, {"F4", ""}});
    // A skip is a decision of the survey and not a verdict on bytes, so surveyed() cannot produce
    // it and it is added by hand. It still counts in the total, which makes 6.
    keys.push_back({&key_named("F5"), skipped_result()});
    EXPECT_EQ(summary_line(keys), "2 exact, 1 arrive as another key, 1 give nothing, 1 not sent, 1 skipped (of 6)");
}

// A terminal played back, one key press at a time: a press's events are
// all held at once, as a terminal's bytes for one press come in one read; a
// kept key is a wait that times out. After the script the terminal is gone,
// or every wait times out.
class ScriptedTerminal final : public ConsoleDevice {
public:
    // The script, front first. Each inner vector is what is left of one press, and one that is
    // empty from the start stands for a kept key.
    std::deque<std::vector<ConsoleEvent>> presses;
    bool gone_at_end = false;
    bool open_succeeds = true;
    bool raw = false;
    int close_calls = 0;
    // Every timeout asked for, in order, whatever the wait gave back. In the redirected run below,
    // 3000 must turn up six times: once for each of the five keys judged or skipped, and once for
    // the press that stops the survey.
    std::vector<int> waits_ms;

    void press(const std::string& bytes) { presses.push_back(events_for(bytes)); }
    void keep() { presses.emplace_back(); }

    bool open() override { return open_succeeds; }
    void close() override { ++close_calls; }
    // Assigns and returns true in one step. The tests read raw afterwards to see that restore_mode
    // was called on the way out.
    bool save_mode_and_set_raw() override { return raw = true; }
    void restore_mode() override { raw = false; }
    // Goes through read_event, so both ways of reading take from the same script. On failure the
    // caller's record is left as it was.
    bool read_record(KeyRecord& record) override {
        ConsoleEvent event;
        if (!read_event(event)) return false;
        record = event.record;
        return true;
    }
    bool read_event(ConsoleEvent& event) override {
        // Never waits. A kept key at the front gives false and stays there, because only
        // wait_for_record may take it off, as the timeout it stands for.
        if (presses.empty() || presses.front().empty()) return false;
        event = presses.front().front();
        presses.front().erase(presses.front().begin());
        // A finished press is removed at once. Left in place, its empty vector would look like a
        // kept key and the next wait would time out for nothing.
        if (presses.front().empty()) {
            presses.pop_front();
            press_over_ = true;
        }
        return true;
    }
    Wait wait_for_record(int timeout_ms) override {
        waits_ms.push_back(timeout_ms);
        // A wait is what opens the next press: from here on count_held reports its events.
        press_over_ = false;
        if (presses.empty()) return gone_at_end ? Wait::FAILED : Wait::TIMED_OUT;
        if (!presses.front().empty()) return Wait::RECORD;
        // A kept key uses up exactly one wait, so the wait after it already belongs to the next
        // key in the script.
        presses.pop_front();
        return Wait::TIMED_OUT;
    }
    bool count_held(std::size_t& count) override {
        // Without press_over_, the press behind the one just read would count as held. After the
        // "1" for Ctrl+1, the space meant to skip Ctrl+2 would show as one more event, and a
        // caller collecting a press until nothing is held would join the two.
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

private:
    // Starts true, so even the first press is not held until something has waited for it.
    bool press_over_ = true; // the last press read is over: the next one is not held yet
};

// Stands in for asking the terminal which protocol it speaks. It is passed to run_check as a
// function, and its answer shows up in the report as "legacy sequences".
KeyProtocol legacy() { return KeyProtocol::LEGACY; }

struct SurveyRun {
    int status = 0;
    std::string out;
    std::string guide;
    std::string err;
};

// With guide_is_out, one stream serves as both report and guide, as when output goes to the
// terminal itself. Otherwise they are separate files, as when output is redirected.
SurveyRun run(ScriptedTerminal& terminal, CheckGroups groups, bool guide_is_out, const char* term = "xterm-256color") {
    std::FILE* out = std::tmpfile();
    std::FILE* guide = guide_is_out ? out : std::tmpfile();
    std::FILE* err = std::tmpfile();
    CheckSettings settings;
    settings.groups = groups;
    settings.term = term;
    settings.kept_after_ms = 3000;
    SurveyRun result;
    result.status = run_check(terminal, legacy, settings, out, guide, err);
    // When the two are one stream it is read back once, as out, and guide stays empty. Tests that
    // pass true therefore have to look for the prompts in out.
    result.guide = guide_is_out ? "" : testing::read_back(guide);
    result.out = testing::read_back(out);
    result.err = testing::read_back(err);
    return result;
}

// Redirected: the file has the plain lines and the report; the terminal the
// header, every prompt and each verdict as it comes.
TEST(CheckSurvey, SkipKeptUnknownAndStopEarlyStillReport) {
    ScriptedTerminal terminal;
    terminal.press("1");             // Ctrl+1 arrives as 1
    terminal.press(" ");             // Ctrl+2 skipped
    terminal.keep();                 // Ctrl+3 kept
    terminal.press("\x1b[99x");      // Ctrl+4 unknown
    terminal.press("\x1b[27;5;53~"); // Ctrl+5 exact
    terminal.press("\x03");          // stop
    const SurveyRun r = run(terminal, group_bit(CheckGroup::CTRL), false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The Ctrl+C press is not an answer, so Ctrl+6, which was being asked for, appears in no line
    // and the total is 5. Each advice line covers one group and one verdict, and the exact and
    // skipped keys get none.
    EXPECT_EQ(r.out,
              "Terminal: TERM=xterm-256color\n"
              "Ctrl+1                  arrives as 1                      49          1\n"
              "Ctrl+2                  skipped\n"
              "Ctrl+3                  not sent                          (nothing)\n"
              "Ctrl+4                  gives nothing                     (nothing)   ESC [ 9 9 x  (unknown sequence)\n"
              "Ctrl+5                  exact                             (nothing)   ESC [ 2 7 ; 5 ; 5 3 ~\n"
              "\n"
              "Stopped after 5 of 21 keys.\n"
              "Terminal answered as: (it did not say)\n"
              "Key protocol: legacy sequences\n"
              "Ctrl with digits and punctuation: 1 arrives as another key: the terminal sends the same "
              "bytes for these as for the keys named (the legacy encoding): keyecho turns on xterm's "
              "modifyOtherKeys where the terminal answers for it, and this one did not: it may be "
              "another terminal under xterm's name, or an xterm too old to answer; in xterm the "
              "modifyOtherKeys resource (xterm -xrm '*modifyOtherKeys: 2') turns it on for every "
              "program.\n"
              "Ctrl with digits and punctuation: 1 gives nothing: bytes came that keyecho knows no key "
              "for (shown above); please report them with the terminal's name and version.\n"
              "Ctrl with digits and punctuation: 1 not sent: nothing arrived in time: the terminal or "
              "the desktop keeps these keys for itself (a shortcut of the window manager, or the "
              "terminal's own, such as scrolling or pasting), or they were not pressed; keyecho cannot "
              "tell which, and where a shortcut keeps them, freeing it lets them through.\n"
              "1 exact, 1 arrive as another key, 1 give nothing, 1 not sent, 1 skipped (of 5)\n");
    EXPECT_TRUE(r.guide.starts_with("Press each key as it is asked for. Space skips a key; Ctrl+C stops and "
                                    "reports.\n"))
        << r.guide;
    EXPECT_NE(r.guide.find("Terminal: TERM=xterm-256color, key protocol: legacy sequences\n"), std::string::npos);
    for (const char* prompt : {"Press Ctrl+1  (1 of 21)", "Press Ctrl+5  (5 of 21)", "Press Ctrl+6  (6 of 21)"})
        EXPECT_NE(r.guide.find(prompt), std::string::npos) << prompt;
    // The carriage return puts the verdict over the prompt on the same line of the terminal. The
    // redirected output compared above has neither prompts nor carriage returns.
    EXPECT_NE(r.guide.find("\rCtrl+1                  arrives as 1"), std::string::npos);
    EXPECT_TRUE(r.guide.ends_with("1 exact, 1 arrive as another key, 1 give nothing, 1 not sent, 1 skipped (of 5)\n"));
    EXPECT_FALSE(terminal.raw);
    EXPECT_EQ(terminal.close_calls, 1);
    // The kept key was waited for as long as a kept key is, and no longer.
    EXPECT_EQ(std::count(terminal.waits_ms.begin(), terminal.waits_ms.end(), 3000), 6);
}

// On the terminal itself each verdict takes its prompt's place.
TEST(CheckSurvey, OnTheTerminalTheVerdictReplacesThePrompt) {
    ScriptedTerminal terminal;
    // These are the bytes of Ctrl+F1, while the first key asked for is F1, so the one verdict is
    // "arrive as another key".
    terminal.press("\x1b[1;5P");
    terminal.press("\x03");
    const SurveyRun r = run(terminal, group_bit(CheckGroup::FUNCTION), true);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Press F1  (1 of 48)\r"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Stopped after 1 of 48 keys.\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("0 exact, 1 arrive as another key, 0 give nothing, 0 not sent, 0 skipped (of 1)\n"))
        << r.out;
    // The newline right after the TERM value is what tells the two apart: the header goes on with
    // the key protocol on the same line, and only the redirected report has TERM on a line by
    // itself.
    EXPECT_EQ(r.out.find("Terminal: TERM=xterm-256color\n"), std::string::npos) << "said once, in the header";
}

TEST(CheckSurvey, AllKeysAnsweredReportsOfAll) {
    ScriptedTerminal terminal;
    for (const CheckKey& key : check_keys(group_bit(CheckGroup::ALT))) {
        // The last character of the name is the key itself, as in Alt+A or Alt+7. Letters are sent
        // in lower case, A as 97, because ESC with a capital would be read as Alt+Shift and the
        // letter. Digits go out unchanged.
        const auto c = static_cast<unsigned char>(key.name.back());
        // The s suffix makes this a string to append to. A plain literal plus a char would be
        // pointer arithmetic.
        terminal.press("\x1b"s + static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    }
    const SurveyRun r = run(terminal, group_bit(CheckGroup::ALT), false);
    EXPECT_EQ(r.status, 0);
    // The summary follows the protocol line directly, so this also checks that a survey with only
    // exact keys gives no advice, and no "Stopped after" line just before the closing report.
    EXPECT_TRUE(r.out.ends_with("\nTerminal answered as: (it did not say)\nKey protocol: legacy sequences\n"
                                "36 exact, 0 arrive as another key, 0 give nothing, 0 not sent, 0 skipped (of 36)\n"))
        << r.out;
}

// TERM comes from the environment: a control byte in it is never written.
TEST(CheckSurvey, TermIsShownWithoutItsControlBytes) {
    ScriptedTerminal terminal;
    // Stopping at the first prompt is enough, since TERM is written before any key is judged.
    terminal.press("\x03");
    const SurveyRun r = run(terminal, group_bit(CheckGroup::ALT), false, "xterm\x1b]0;pwned\x07");
    // Each control byte becomes one question mark, the ESC in the middle as well as the BEL at the
    // end, and the printable characters between them stay.
    EXPECT_TRUE(r.out.starts_with("Terminal: TERM=xterm?]0;pwned?\n")) << r.out;
    EXPECT_EQ(r.guide.find('\x1b'), std::string::npos);
}

TEST(CheckSurvey, WithoutAConsoleSaysSoAndExitsWithOne) {
    ScriptedTerminal terminal;
    terminal.open_succeeds = false;
    const SurveyRun r = run(terminal, ALL_CHECK_GROUPS, false);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // A failed open has to be noticed before anything is written: no header or prompt may appear
    // for a survey that cannot start.
    EXPECT_EQ(r.guide, "");
    EXPECT_EQ(r.err, "keyecho: no console to read keys from\n");
}

// The terminal goes away in the middle: the report of what was done, the
// terminal's mode given back, status 1.
TEST(CheckSurvey, ConsoleGoneMidwayReportsWhatWasDoneAndExitsWithOne) {
    ScriptedTerminal terminal;
    // After F1 is answered the script is empty, so the wait for the second key returns FAILED.
    // With this flag false it would time out instead, and the remaining keys would be reported as
    // not sent.
    terminal.gone_at_end = true;
    terminal.press("\x1bOP");
    const SurveyRun r = run(terminal, group_bit(CheckGroup::FUNCTION), false);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("1 exact, 0 arrive as another key, 0 give nothing, 0 not sent, 0 skipped (of 1)\n"))
        << r.out;
    EXPECT_EQ(r.err, "keyecho: no console to read keys from\n");
    // The way out through a failure has to do the same cleanup as a normal end: mode restored,
    // device closed exactly once.
    EXPECT_FALSE(terminal.raw);
    EXPECT_EQ(terminal.close_calls, 1);
}

} // namespace
} // namespace keyecho
