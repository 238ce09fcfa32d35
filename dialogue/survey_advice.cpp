// The remedies are those measured in real terminals: each says what to set
// where (a resource, an option, a line of configuration), for the terminal
// at hand and the cause the survey saw. Where nothing helps, it says so;
// where keyecho cannot tell (which shortcut keeps a key), it says that.
#include "dialogue/survey_advice.h"

#include <algorithm>
#include <array>
#include <utility>

#include "keys/escape_sequences.h"

namespace keyecho {

namespace {

// Turns surveyed keys into finished lines of advice and a one-line tally. advice_lines() goes
// through groups, verdicts and causes in turn, asks cause_of() why each key failed, and joins the
// key names to the remedy help() picks; fold_lines() then adds the keys a terminal is known to
// send as others. No state is kept between calls: the text depends only on the keys and the
// TerminalFacts passed in. The verdicts listed here set the order of lines within a group; EXACT
// and SKIPPED are absent because cause_of() gives them no cause.
constexpr auto REPORTED_VERDICTS =
    std::to_array<Verdict>({Verdict::ARRIVES_AS, Verdict::GIVES_NOTHING, Verdict::NOT_SENT});

// The causes of a group's line, in the order their lines come.
constexpr auto GROUP_CAUSES = std::to_array<Cause>({
    Cause::EIGHT_BIT_META,
    Cause::EIGHT_BIT_META_DROPPED,
    Cause::CANNOT_SEND_APART,
    Cause::ENCODING,
    Cause::KEPT_BY_TERMINAL,
    Cause::SHORTCUT,
    Cause::SENDS_NOTHING,
    Cause::UNKNOWN_SEQUENCE,
    Cause::NO_CODES,
});

// A remedy line names this many keys, then counts the rest.
constexpr std::size_t KEYS_NAMED = 6;

// Keys that type a character with Ctrl or Alt are what modifyOtherKeys
// covers; the function keys, the cursor block and the keypad it leaves in
// their legacy form.
bool other_keys_group(SurveyGroup group) {
    // A group added to SurveyGroup falls on the false side, so its keys are told that only the
    // kitty keyboard protocol helps until it is named here.
    return group == SurveyGroup::EDITING || group == SurveyGroup::CTRL || group == SurveyGroup::ALT;
}

// A fragment, with no capital and no final period, because the helpers put it after a semicolon or
// colon and advice_lines() closes the sentence.
constexpr std::string_view META_SENDS_ESCAPE =
    "have it send ESC before the key instead: in xterm the metaSendsEscape resource (xterm -xrm "
    "'*metaSendsEscape: true', or XTerm*metaSendsEscape: true in ~/.Xresources), in rxvt-unicode "
    "URxvt.meta8: false";

// Reached when an Alt key came as a lone character 128-255: Alt+A as 0xE1 is 'a' (0x61) plus 0x80.
// Inside tmux the setting belongs to the outer terminal, so that wording is chosen first.
std::string eight_bit_meta_help(const TerminalFacts& facts) {
    if (inside_tmux(facts))
        return "the terminal tmux runs in sends Alt as an 8-bit character (the key's character plus 128), and "
               "keyecho's request to send ESC first cannot reach it through tmux; " +
               std::string(META_SENDS_ESCAPE) + " (tmux's own options do not change this)";
    return "the terminal sends Alt as an 8-bit character (the key's character plus 128) and did not take "
           "keyecho's request to send ESC first; " +
           std::string(META_SENDS_ESCAPE);
}

// Takes no facts because not_sent_cause() gives this cause inside tmux only. The two values are
// the key's own code plus 0x80: Tab 0x09 becomes 0x89, Escape 0x1B becomes 0x9B.
std::string eight_bit_dropped_help() {
    return "the terminal tmux runs in sends these, as the other Alt keys, as an 8-bit character, which for "
           "these is a control character (Alt+Tab 0x89, Alt+Escape 0x9B) that tmux drops; the same setting "
           "helps: " +
           std::string(META_SENDS_ESCAPE);
}

// The name is never empty here: the cause comes from a match in UNSENDABLE_KEYS, whose rows each
// name a terminal. A row without one would leave this sentence without its subject.
std::string cannot_send_apart_help(const TerminalFacts& facts) {
    return std::string(terminal_name(facts)) +
           " sends these with the bytes of the keys they arrive as, in every mode keyecho can set and with "
           "every setting keyecho knows of: it cannot send them apart";
}

// The first test that matches decides, so their order matters: tmux before any terminal's name, a
// named terminal before the general advice by group, and TERM last.
std::string legacy_help(SurveyGroup group, const TerminalFacts& facts) {
    const std::string_view terminal = terminal_name(facts);
    // Must come before the plain tmux test below, which would otherwise offer extended-keys for
    // function, cursor and keypad keys that the option does not help.
    if (inside_tmux(facts) && !other_keys_group(group))
        return "tmux sends these with the bytes of the keys they arrive as whatever its options: of the key "
               "protocols keyecho speaks, only the kitty keyboard protocol sends them apart, and tmux does not "
               "speak it";
    if (inside_tmux(facts))
        return "inside tmux: tmux sends these apart, in the kitty keyboard protocol's CSI u form, which keyecho "
               "reads, with its extended-keys option set to always (set -s extended-keys always), for the keys "
               "the terminal it runs in sends apart to tmux: tell tmux that terminal can (set -as "
               "terminal-features 'xterm*:extkeys'), and tmux turns on its modifyOtherKeys itself (xterm needs "
               "no more); a terminal that does not take that request needs its own setting for it";
    if (terminal == "VTE")
        return "this terminal answered as VTE, which keyecho found answering for neither the kitty keyboard "
               "protocol nor modifyOtherKeys; keyecho knows of no setting of VTE that turns either on";
    // Tested before the group, since keysym resources can help any key, function keys included. In
    // the example 5 is 1 plus Ctrl 4, and 13 is Enter's code; Ctrl+Shift would make it 6. The
    // doubled backslash keeps \033 as text to copy into a file; a single one would put a real ESC
    // byte in the line.
    if (terminal == "rxvt-unicode")
        return "rxvt-unicode speaks neither key protocol, but its keysym resources send any key in a form "
               "keyecho reads, one line per key in ~/.Xresources: xterm's modifyOtherKeys form for keys that "
               "type a character (URxvt.keysym.C-Return: \\033[27;5;13~ sends Ctrl+Enter: 27, the modifier, "
               "1 plus Shift 1, Alt 2, Ctrl 4, then the character's code) and the kitty keyboard protocol's "
               "for the others (URxvt.keysym.C-KP_Up: \\033[57419;5u for Ctrl+keypad Up)";
    if (!other_keys_group(group))
        return "of the key protocols keyecho speaks, only the kitty keyboard protocol sends these apart, and "
               "this terminal did not answer for it";
    // TERM is only what the environment claims, and other terminals set it to xterm too, so the
    // text allows for both a different terminal and an old xterm.
    if (of_family(facts.term, "xterm"))
        return "keyecho turns on xterm's modifyOtherKeys where the terminal answers for it, and this one did "
               "not: it may be another terminal under xterm's name, or an xterm too old to answer; in xterm "
               "the modifyOtherKeys resource (xterm -xrm '*modifyOtherKeys: 2') turns it on for every program";
    return "keyecho turns on the kitty keyboard protocol or xterm's modifyOtherKeys where the terminal "
           "answers for either, and this one answered for neither; see whether it has a setting for one";
}

// The protocol in use picks the explanation. The group matters for modifyOtherKeys and for the
// legacy encoding, and the terminal's name and TERM for the legacy encoding alone.
std::string encoding_help(SurveyGroup group, const TerminalFacts& facts) {
    const std::string same = "the terminal sends the same bytes for these as for the keys they arrive as";
    switch (facts.protocol) {
    case KeyProtocol::KITTY:
        return same + ", even with the kitty keyboard protocol on; keyecho knows no setting that changes that";
    case KeyProtocol::MODIFY_OTHER_KEYS:
        // An Alt or editing key here was left out by the terminal although the mode covers its
        // kind; a cursor or keypad key was never covered, so the two get different reasons.
        if (other_keys_group(group))
            return same + ": modifyOtherKeys is on, but the terminal leaves these out of it; the kitty keyboard "
                          "protocol, where a terminal speaks it, sends every key apart";
        return same + "; modifyOtherKeys, which is on, does not cover them, and only the kitty keyboard "
                      "protocol would";
    case KeyProtocol::CONSOLE_RECORDS:
        return "the console reported these keys with the codes of the keys they arrive as";
    // Leaves the switch instead of returning, so the function ends in a return whatever the value.
    case KeyProtocol::LEGACY:
        break;
    }
    return same + " (the legacy encoding): " + legacy_help(group, facts);
}

// How to free a terminal's own shortcut, where one way was measured: xterm
// leaves out its translations for full screen and scrolling on request, and
// one of the user's comes before its pasting; a keysym resource comes before
// rxvt-unicode's scrolling and pasting keys; kitty's no_op gives a key back
// to the program.
std::string freeing_help(const TerminalFacts& facts) {
    // Left empty inside tmux, so no branch below matches: the shortcut belongs to the outer
    // terminal, which cannot be told from here, and naming one could give the wrong setting.
    const std::string_view terminal = inside_tmux(facts) ? std::string_view{} : terminal_name(facts);
    // Each answer starts with "; " because shortcut_help() appends it to a complete clause; an
    // empty answer leaves that clause whole.
    if (terminal == "xterm")
        return "; in xterm its omitTranslation resource leaves out its own for full screen and scrolling (xterm "
               "-xrm '*omitTranslation: fullscreen,paging' frees Alt+Enter, Shift+Page Up and Shift+Page Down) "
               "and a translation of yours sends Shift+Insert as a key instead of pasting (-xrm "
               "'*VT100.translations: #override Shift <Key>Insert: insert-seven-bit()')";
    if (terminal == "rxvt-unicode")
        return "; in rxvt-unicode a keysym resource comes before its own shortcut: URxvt.keysym.S-Prior: "
               "\\033[5;2~ sends Shift+Page Up (S-Next \\033[6;2~, S-Insert \\033[2;2~)";
    if (terminal == "kitty") return "; in kitty's kitty.conf, map with no_op gives the key back (map ctrl+tab no_op)";
    return {};
}

// The desktop is named only outside tmux, in step with known_shortcut(), which does not count the
// desktop's shortcuts inside it.
std::string shortcut_help(const TerminalFacts& facts) {
    const std::string whose =
        inside_tmux(facts) ? "of the terminal tmux runs in" : "of this terminal or of the desktop";
    return "nothing came in time: these keys are shortcuts " + whose +
           " (scrolling, pasting, full screen, tabs, switching windows), which keep them; freeing the shortcut "
           "lets the key through" +
           freeing_help(facts);
}

// not_sent_cause() looks for kept keys before shortcuts, so Shift+Insert on VTE is explained here
// and is not offered a shortcut to free. As each row of KEPT_KEYS names its terminal, the name is
// never empty.
std::string kept_help(const TerminalFacts& facts) {
    return "nothing came in time: " + std::string(terminal_name(facts)) +
           " keeps these keys for itself (its context menu, scrolling, pasting and copying, the font size), and "
           "keyecho knows of no setting that gives them to a program";
}

// Has a case for every cause in GROUP_CAUSES. One added there without a case here would fall to
// the default, and its line would end in ": ." with no reason.
std::string help(Cause cause, SurveyGroup group, const TerminalFacts& facts) {
    switch (cause) {
    case Cause::EIGHT_BIT_META:
        return eight_bit_meta_help(facts);
    case Cause::EIGHT_BIT_META_DROPPED:
        return eight_bit_dropped_help();
    case Cause::CANNOT_SEND_APART:
        return cannot_send_apart_help(facts);
    case Cause::ENCODING:
        return encoding_help(group, facts);
    case Cause::KEPT_BY_TERMINAL:
        return kept_help(facts);
    case Cause::SHORTCUT:
        return shortcut_help(facts);
    // Silence is the only evidence, and a key that was never pressed looks the same, so the text
    // leaves both open.
    case Cause::SENDS_NOTHING:
        return "nothing came in time: the terminal sends nothing for these keys (or they were not pressed)";
    case Cause::UNKNOWN_SEQUENCE:
        return "bytes came that keyecho knows no key for (shown above); please report them with the "
               "terminal's name and version";
    case Cause::NO_CODES:
        return "the terminal sent these as keys the console has no codes for with these modifiers";
    default:
        return {};
    }
}

// The folds a terminal is known for, each with its own line naming what
// every key arrives as.
struct FoldCause {
    // Must stay out of GROUP_CAUSES, or its keys would be named twice: in their group's line and
    // in the fold line.
    Cause cause;
    std::string_view reason;
};

constexpr auto FOLD_CAUSES = std::to_array<FoldCause>({
    {Cause::OTHER_CURSOR_MODE,
     "this terminal sends Ctrl with the arrows in the other cursor-key mode; keyecho reads that as Ctrl only "
     "on a terminal whose answers name it as one that does so (and then sets the cursor-key mode itself), and "
     "this terminal's answers did not, or did not come through"},
    {Cause::SAME_BYTES,
     "the terminal sends the same bytes for each of these as for the key it arrives as (pressed above too): "
     "nothing can tell them apart"},
});

// "Ctrl+Up arrives as Up, Ctrl+Down as Down: why."
std::vector<std::string> fold_lines(std::span<const SurveyedKey> keys, const TerminalFacts& facts) {
    // Gives at most one line per cause, across groups: Ctrl+Up and Ctrl+keypad Up can share a
    // line.
    std::vector<std::string> lines;
    for (const FoldCause& fold : FOLD_CAUSES) {
        std::string pairs;
        for (const SurveyedKey& k : keys) {
            // cause_of() needs the whole span, because a fold counts only where another press in
            // the survey shows it.
            if (cause_of(k, keys, facts) != fold.cause) continue;
            pairs +=
                (pairs.empty() ? "" : ", ") + k.key->name + (pairs.empty() ? " arrives as " : " as ") + k.result.other;
        }
        if (!pairs.empty()) lines.push_back(pairs + ": " + std::string(fold.reason) + ".");
    }
    return lines;
}

// The default stands for NOT_SENT, the one other verdict in REPORTED_VERDICTS; a verdict added
// there needs its own case, or it would read "not sent".
std::string count_phrase(std::size_t count, Verdict verdict) {
    const bool one = count == 1;
    switch (verdict) {
    case Verdict::ARRIVES_AS:
        return std::to_string(count) + (one ? " arrives" : " arrive") + " as another key";
    case Verdict::GIVES_NOTHING:
        return std::to_string(count) + (one ? " gives" : " give") + " nothing";
    default:
        return std::to_string(count) + " not sent";
    }
}

// "Alt+A, Alt+B, Alt+C, Alt+D, Alt+E, Alt+F and 30 more".
std::string key_list(const std::vector<const SurveyedKey*>& keys) {
    std::string names;
    for (std::size_t i = 0; i < keys.size() && i < KEYS_NAMED; ++i) names += (i == 0 ? "" : ", ") + keys[i]->key->name;
    // The test also keeps the unsigned subtraction from wrapping: 36 keys give "and 30 more", 6 or
    // fewer give no count.
    if (keys.size() > KEYS_NAMED) names += " and " + std::to_string(keys.size() - KEYS_NAMED) + " more";
    return names;
}

std::size_t count_of(std::span<const SurveyedKey> keys, Verdict verdict) {
    return static_cast<std::size_t>(std::count_if(
        keys.begin(), keys.end(), [verdict](const SurveyedKey& k) { return k.result.verdict == verdict; }));
}

} // namespace

// For Ctrl+Backspace arriving as Backspace in xterm outside tmux, the line starts "Enter, Tab,
// Backspace, Escape, Space: 1 arrives as another key (Ctrl+Backspace): xterm sends these".
std::vector<std::string> advice_lines(std::span<const SurveyedKey> keys, const TerminalFacts& facts) {
    std::vector<std::string> lines;
    for (const SurveyGroupInfo& info : SURVEY_GROUPS)
        for (const Verdict verdict : REPORTED_VERDICTS)
            for (const Cause cause : GROUP_CAUSES) {
                // Points into the caller's span and is used only within this round, so nothing
                // outlives the keys.
                std::vector<const SurveyedKey*> named;
                for (const SurveyedKey& k : keys)
                    if (k.key->group == info.group && k.result.verdict == verdict && cause_of(k, keys, facts) == cause)
                        named.push_back(&k);
                // Most combinations have no keys; without this they would give lines with a count
                // of 0 and an empty list.
                if (named.empty()) continue;
                lines.push_back(std::string(info.title) + ": " + count_phrase(named.size(), verdict) + " (" +
                                key_list(named) + "): " + help(cause, info.group, facts) + ".");
            }
    // Comes after all groups because a fold line can mix keys of several.
    for (std::string& line : fold_lines(keys, facts)) lines.push_back(std::move(line));
    return lines;
}

std::string summary_line(std::span<const SurveyedKey> keys) {
    // Counts each verdict cause_of() knows, skipped and exact ones too, so the five numbers add up
    // to the total in parentheses.
    return std::to_string(count_of(keys, Verdict::EXACT)) + " exact, " +
           std::to_string(count_of(keys, Verdict::ARRIVES_AS)) + " arrive as another key, " +
           std::to_string(count_of(keys, Verdict::GIVES_NOTHING)) + " give nothing, " +
           std::to_string(count_of(keys, Verdict::NOT_SENT)) + " not sent, " +
           std::to_string(count_of(keys, Verdict::SKIPPED)) + " skipped (of " + std::to_string(keys.size()) + ")";
}

} // namespace keyecho
