// Why a key of keyecho --check was not exact, and the remedy its report
// gives, decided from what came: the terminal, inside tmux or not, and the
// bytes of the key and of the others pressed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialogue/survey_advice.h"
#include "dialogue/survey_causes.h"
#include "support/survey_keys.h"

namespace keyecho {
namespace {

using testing::key_events_for;
using testing::key_named;

// Each key with its bytes; none: nothing came.
using Presses = std::vector<std::pair<const char*, std::string>>;

std::vector<SurveyedKey> surveyed(const Presses& presses) {
    std::vector<SurveyedKey> keys;
    for (const auto& [name, bytes] : presses) {
        const SurveyKey& key = key_named(name);
        keys.push_back({&key, bytes.empty() ? judge_press(key, {}) : judge_press(key, key_events_for(bytes))});
    }
    return keys;
}

const TerminalFacts XTERM = {"xterm-256color", false, KeyProtocol::MODIFY_OTHER_KEYS, "xterm"};
const TerminalFacts XTERM_UNANSWERED = {"xterm-256color", false, KeyProtocol::LEGACY, ""};
const TerminalFacts TMUX = {"tmux-256color", true, KeyProtocol::LEGACY, "tmux"};
const TerminalFacts KITTY = {"xterm-kitty", false, KeyProtocol::KITTY,
                             "a terminal that speaks the kitty keyboard protocol"};
const TerminalFacts RXVT = {"rxvt-unicode-256color", false, KeyProtocol::LEGACY, "rxvt-unicode"};
const TerminalFacts VTE = {"xterm-256color", false, KeyProtocol::LEGACY, "VTE"};

struct CauseCase {
    const char* name;
    TerminalFacts facts;
    Presses presses;
    const char* key; // the key judged, one of the presses
    Cause cause;
    std::vector<const char*> says; // what the remedy line naming the key says
};

TEST(SurveyCauses, FromTheTerminalAndTheBytesThatCame) {
    const CauseCase cases[] = {
        // Alt as an 8-bit character: the outer terminal's setting, inside
        // tmux too, where keyecho's own request cannot reach it.
        {"8-bit Alt in UTF-8 inside tmux",
         TMUX,
         {{"Alt+A", "\xc3\xa1"}, {"Alt+B", "\xc3\xa2"}},
         "Alt+A",
         Cause::EIGHT_BIT_META,
         {"Alt+A, Alt+B", "cannot reach it through tmux", "xterm -xrm '*metaSendsEscape: true'", "URxvt.meta8: false"}},
        {"8-bit Alt as a byte outside tmux",
         XTERM_UNANSWERED,
         {{"Alt+A", "\xe1"}},
         "Alt+A",
         Cause::EIGHT_BIT_META,
         {"did not take keyecho's request", "metaSendsEscape"}},
        {"8-bit Alt+Tab as a C1 control outside tmux",
         XTERM_UNANSWERED,
         {{"Alt+Tab", "\xc2\x89"}},
         "Alt+Tab",
         Cause::EIGHT_BIT_META,
         {"metaSendsEscape"}},
        // tmux drops the C1 controls 8-bit Alt+Tab and Alt+Escape become:
        // not a shortcut.
        {"Alt+Tab dropped by tmux",
         TMUX,
         {{"Alt+A", "\xc3\xa1"}, {"Alt+Tab", ""}},
         "Alt+Tab",
         Cause::EIGHT_BIT_META_DROPPED,
         {"(Alt+Tab)", "tmux drops", "metaSendsEscape"}},
        {"xterm's Alt+Enter inside tmux, whatever xterm sends for Alt",
         TMUX,
         {{"Alt+A", "\xc3\xa1"}, {"Alt+Enter", ""}},
         "Alt+Enter",
         Cause::SHORTCUT,
         {"shortcuts of the terminal tmux runs in"}},
        {"Alt+Tab inside tmux with Alt as ESC",
         TMUX,
         {{"Alt+A", "\x1b"
                    "a"},
          {"Alt+Tab", ""}},
         "Alt+Tab",
         Cause::SENDS_NOTHING,
         {"sends nothing for these keys"}},
        {"Alt+Tab outside a multiplexer",
         XTERM,
         {{"Alt+Tab", ""}},
         "Alt+Tab",
         Cause::SHORTCUT,
         {"shortcuts of this terminal or of the desktop", "freeing the shortcut"}},
        // A shortcut only where one is known.
        {"xterm's Alt+Enter",
         XTERM,
         {{"Alt+Enter", ""}},
         "Alt+Enter",
         Cause::SHORTCUT,
         {"shortcuts", "xterm -xrm '*omitTranslation: fullscreen,paging'"}},
        {"xterm's Shift+Insert",
         XTERM,
         {{"Shift+Insert", ""}},
         "Shift+Insert",
         Cause::SHORTCUT,
         {"freeing the shortcut", "'*VT100.translations: #override Shift <Key>Insert: insert-seven-bit()'"}},
        {"Alt+Enter elsewhere", KITTY, {{"Alt+Enter", ""}}, "Alt+Enter", Cause::SENDS_NOTHING, {"sends nothing"}},
        {"kitty's Ctrl+Tab",
         KITTY,
         {{"Ctrl+Tab", ""}},
         "Ctrl+Tab",
         Cause::SHORTCUT,
         {"shortcuts", "map ctrl+tab no_op"}},
        {"rxvt-unicode's Shift+Page Up",
         RXVT,
         {{"Shift+Page Up", ""}},
         "Shift+Page Up",
         Cause::SHORTCUT,
         {"freeing the shortcut", "URxvt.keysym.S-Prior: \\033[5;2~"}},
        // VTE keeps its context-menu, scrolling, pasting and font-size keys
        // with no setting to free them: no shortcut to free.
        {"VTE's Shift+F10",
         VTE,
         {{"Shift+F10", ""}},
         "Shift+F10",
         Cause::KEPT_BY_TERMINAL,
         {"VTE keeps these keys for itself", "no setting"}},
        {"VTE's Shift+Page Up and Ctrl+keypad +",
         VTE,
         {{"Shift+Page Up", ""}, {"Ctrl+keypad +", ""}},
         "Ctrl+keypad +",
         Cause::KEPT_BY_TERMINAL,
         {"(Ctrl+keypad +)", "VTE keeps"}},
        {"Shift+Insert inside tmux",
         TMUX,
         {{"Shift+Insert", ""}},
         "Shift+Insert",
         Cause::SHORTCUT,
         {"of the terminal tmux runs in"}},
        {"VTE's F11", VTE, {{"F11", ""}}, "F11", Cause::SHORTCUT, {"full screen"}},
        {"rxvt-unicode's keypad 5",
         RXVT,
         {{"keypad 5", ""}},
         "keypad 5",
         Cause::SENDS_NOTHING,
         {"the terminal sends nothing for these keys"}},
        // tmux's extended keys: the form tmux sends, and what the terminal
        // it runs in needs.
        {"Ctrl+1 inside tmux",
         TMUX,
         {{"Ctrl+1", "1"}},
         "Ctrl+1",
         Cause::ENCODING,
         {"set -s extended-keys always", "CSI u form", "terminal-features 'xterm*:extkeys'",
          "tmux turns on its modifyOtherKeys itself"}},
        // rxvt-unicode: its keysym resources.
        {"Ctrl+Enter in rxvt-unicode",
         RXVT,
         {{"Ctrl+Enter", "\r"}},
         "Ctrl+Enter",
         Cause::ENCODING,
         {"URxvt.keysym.C-Return: \\033[27;5;13~"}},
        {"rxvt-unicode by TERM alone",
         {"rxvt-unicode-256color", false, KeyProtocol::LEGACY, ""},
         {{"keypad Up", "\x1b[A"}},
         "keypad Up",
         Cause::ENCODING,
         {"URxvt.keysym.C-KP_Up"}},
        {"VTE", VTE, {{"Ctrl+Tab", "\t"}}, "Ctrl+Tab", Cause::ENCODING, {"no setting of VTE"}},
        // What xterm cannot send apart at all, said plainly.
        {"xterm's Ctrl+Backspace",
         XTERM,
         {{"Ctrl+Backspace", "\x08"}},
         "Ctrl+Backspace",
         Cause::CANNOT_SEND_APART,
         {"xterm sends these", "it cannot send them apart"}},
        {"xterm's keypad",
         XTERM,
         {{"Ctrl+keypad Up", "\x1b[1;5A"}},
         "Ctrl+keypad Up",
         Cause::CANNOT_SEND_APART,
         {"it cannot send them apart"}},
        {"keypad elsewhere under modifyOtherKeys",
         {"xterm", false, KeyProtocol::MODIFY_OTHER_KEYS, ""},
         {{"keypad Up", "\x1bOA"}},
         "keypad Up",
         Cause::ENCODING,
         {"only the kitty keyboard protocol"}},
        {"unknown bytes", RXVT, {{"F1", "\x1b[99x"}}, "F1", Cause::UNKNOWN_SEQUENCE, {"report them"}},
    };
    for (const CauseCase& c : cases) {
        const std::vector<SurveyedKey> keys = surveyed(c.presses);
        const auto judged = std::find_if(keys.begin(), keys.end(),
                                         [&](const SurveyedKey& k) { return k.key->name == std::string(c.key); });
        ASSERT_NE(judged, keys.end()) << c.name;
        EXPECT_EQ(cause_of(*judged, keys, c.facts), c.cause) << c.name;
        std::string line;
        for (const std::string& advice : advice_lines(keys, c.facts))
            if (advice.find(std::string(c.key) + ",") != std::string::npos ||
                advice.find(std::string(c.key) + ")") != std::string::npos)
                line = advice;
        for (const char* said : c.says) EXPECT_NE(line.find(said), std::string::npos) << c.name << ": " << line;
    }
}

} // namespace
} // namespace keyecho
