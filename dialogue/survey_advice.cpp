// The reasons are those keyecho's own tables and conversation encode: which
// keys the legacy encoding folds together, which protocol tells them apart,
// and which terminals answer for it. Nothing here names a cause keyecho has
// not seen; where it cannot tell (which shortcut keeps a key), it says so.
#include "dialogue/survey_advice.h"

#include <array>

#include "keys/escape_sequences.h"

namespace keyecho {

namespace {

constexpr auto REPORTED_VERDICTS =
    std::to_array<Verdict>({Verdict::ARRIVES_AS, Verdict::GIVES_NOTHING, Verdict::NOT_SENT});

// Keys that type a character with Ctrl or Alt are what modifyOtherKeys
// covers; the function keys, the cursor block and the keypad it leaves in
// their legacy form.
bool other_keys_group(SurveyGroup group) {
    return group == SurveyGroup::EDITING || group == SurveyGroup::CTRL || group == SurveyGroup::ALT;
}

std::string legacy_help(SurveyGroup group, const TerminalFacts& facts) {
    if (!other_keys_group(group))
        return "of the key protocols keyecho speaks, only the kitty keyboard protocol sends these apart, and "
               "this terminal did not answer for it";
    if (facts.kind == "VTE")
        return "this terminal answered as VTE, which keyecho found answering for neither the kitty keyboard "
               "protocol nor modifyOtherKeys; keyecho knows of no setting of VTE that turns either on";
    if (facts.in_tmux || facts.kind == "tmux")
        return "inside tmux: tmux sends these apart, in xterm's modifyOtherKeys form, with its extended-keys "
               "option set to always (set -s extended-keys always; set to on, only to a program that turns the "
               "mode on, and tmux did not answer keyecho's question about it), where the terminal tmux runs in "
               "sends them apart too";
    if (of_family(facts.term, "xterm"))
        return "keyecho turns on xterm's modifyOtherKeys where the terminal answers for it, and this one did "
               "not: it may be another terminal under xterm's name, or an xterm too old to answer; in xterm "
               "the modifyOtherKeys resource (xterm -xrm '*modifyOtherKeys: 2') turns it on for every program";
    return "keyecho turns on the kitty keyboard protocol or xterm's modifyOtherKeys where the terminal "
           "answers for either, and this one answered for neither; see whether it has a setting for one";
}

std::string arrives_as_reason(SurveyGroup group, const TerminalFacts& facts) {
    const std::string same = "the terminal sends the same bytes for these as for the keys named";
    switch (facts.protocol) {
    case KeyProtocol::KITTY:
        return same + ", even with the kitty keyboard protocol on; keyecho knows no setting that changes that";
    case KeyProtocol::MODIFY_OTHER_KEYS:
        if (other_keys_group(group))
            return same + ": modifyOtherKeys is on, but the terminal leaves these out of it; the kitty keyboard "
                          "protocol, where a terminal speaks it, sends every key apart";
        return same + "; modifyOtherKeys, which is on, does not cover them, and only the kitty keyboard "
                      "protocol would";
    case KeyProtocol::CONSOLE_RECORDS:
        return "the console reported these keys with the codes of the keys named";
    case KeyProtocol::LEGACY:
        break;
    }
    return same + " (the legacy encoding): " + legacy_help(group, facts);
}

std::string gives_nothing_reason(std::span<const SurveyedKey> keys, SurveyGroup group) {
    for (const SurveyedKey& k : keys)
        if (k.key->group == group && k.result.verdict == Verdict::GIVES_NOTHING && k.result.unknown_sequence)
            return "bytes came that keyecho knows no key for (shown above); please report them with the "
                   "terminal's name and version";
    return "the terminal sent these as keys the console has no codes for with these modifiers";
}

std::string reason(Verdict verdict, SurveyGroup group, std::span<const SurveyedKey> keys, const TerminalFacts& facts) {
    switch (verdict) {
    case Verdict::ARRIVES_AS:
        return arrives_as_reason(group, facts);
    case Verdict::GIVES_NOTHING:
        return gives_nothing_reason(keys, group);
    default:
        return "nothing arrived in time: the terminal or the desktop keeps these keys for itself (a shortcut "
               "of the window manager, or the terminal's own, such as scrolling or pasting), or they were not "
               "pressed; keyecho cannot tell which, and where a shortcut keeps them, freeing it lets them "
               "through";
    }
}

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

std::size_t count_of(std::span<const SurveyedKey> keys, Verdict verdict) {
    std::size_t count = 0;
    for (const SurveyedKey& k : keys) count += k.result.verdict == verdict ? 1 : 0;
    return count;
}

} // namespace

std::vector<std::string> advice_lines(std::span<const SurveyedKey> keys, const TerminalFacts& facts) {
    std::vector<std::string> lines;
    for (const SurveyGroupInfo& info : SURVEY_GROUPS) {
        for (const Verdict verdict : REPORTED_VERDICTS) {
            std::size_t count = 0;
            for (const SurveyedKey& k : keys) count += k.key->group == info.group && k.result.verdict == verdict;
            if (count == 0) continue;
            lines.push_back(std::string(info.title) + ": " + count_phrase(count, verdict) + ": " +
                            reason(verdict, info.group, keys, facts) + ".");
        }
    }
    return lines;
}

std::string summary_line(std::span<const SurveyedKey> keys) {
    return std::to_string(count_of(keys, Verdict::EXACT)) + " exact, " +
           std::to_string(count_of(keys, Verdict::ARRIVES_AS)) + " arrive as another key, " +
           std::to_string(count_of(keys, Verdict::GIVES_NOTHING)) + " give nothing, " +
           std::to_string(count_of(keys, Verdict::NOT_SENT)) + " not sent, " +
           std::to_string(count_of(keys, Verdict::SKIPPED)) + " skipped (of " + std::to_string(keys.size()) + ")";
}

} // namespace keyecho
