// The reasons are those keyecho's own tables and conversation encode: which
// keys the legacy encoding folds together, which protocol tells them apart,
// and which terminals answer for it. Nothing here names a cause keyecho has
// not seen; where it cannot tell (which shortcut keeps a key), it says so.
#include "dialogue/survey_advice.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "keys/escape_sequences.h"
#include "keys/extended_keys.h"
#include "keys/named_keys.h"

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

// Why a key arrives as another where a terminal is known to send the two
// so, each shown by what the survey itself saw.
enum class Fold : std::uint8_t {
    // Ctrl+arrows as the arrows' bytes in the other cursor-key mode
    // ("ESC O A" where Up is "ESC [ A"): keyecho reads them as Ctrl only on a
    // terminal whose answers name it as one that does this, and it sets the
    // cursor-key mode there. Shown by the arrow arriving in other bytes too.
    OTHER_CURSOR_MODE,
    // The same bytes as the key it arrives as: shown by that key's press.
    SAME_BYTES,
};

constexpr std::uint32_t NONE = 0;
constexpr std::uint32_t SHIFT = SHIFT_PRESSED;
constexpr std::uint32_t CTRL = LEFT_CTRL_PRESSED;

// One row per key a terminal was found to send as another: the key asked
// for, the key it arrives as, and why.
struct FoldedKey {
    NamedKey asked;
    std::uint32_t asked_modifiers;
    NamedKey arrives_as;
    std::uint32_t arrives_modifiers;
    Fold fold;
};

constexpr auto FOLDED_KEYS = std::to_array<FoldedKey>({
    // A terminal that sends Ctrl with the arrows in the other cursor-key
    // mode, the keypad's arrows too, where its answers did not name it.
    {KEY_UP, CTRL, KEY_UP, NONE, Fold::OTHER_CURSOR_MODE},
    {KEY_DOWN, CTRL, KEY_DOWN, NONE, Fold::OTHER_CURSOR_MODE},
    {KEY_LEFT, CTRL, KEY_LEFT, NONE, Fold::OTHER_CURSOR_MODE},
    {KEY_RIGHT, CTRL, KEY_RIGHT, NONE, Fold::OTHER_CURSOR_MODE},
    {KEY_KEYPAD_UP, CTRL, KEY_UP, NONE, Fold::OTHER_CURSOR_MODE},
    {KEY_KEYPAD_DOWN, CTRL, KEY_DOWN, NONE, Fold::OTHER_CURSOR_MODE},
    {KEY_KEYPAD_LEFT, CTRL, KEY_LEFT, NONE, Fold::OTHER_CURSOR_MODE},
    {KEY_KEYPAD_RIGHT, CTRL, KEY_RIGHT, NONE, Fold::OTHER_CURSOR_MODE},
    // The same terminal sends Ctrl+F1-F10 with Shift+F1-F10's bytes, and
    // Shift+F1 and Shift+F2 (rxvt's too) with F11's and F12's.
    {KEY_F1, SHIFT, KEY_F11, NONE, Fold::SAME_BYTES},
    {KEY_F2, SHIFT, KEY_F12, NONE, Fold::SAME_BYTES},
    {KEY_F1, CTRL, KEY_F11, NONE, Fold::SAME_BYTES},
    {KEY_F2, CTRL, KEY_F12, NONE, Fold::SAME_BYTES},
    {KEY_F3, CTRL, KEY_F3, SHIFT, Fold::SAME_BYTES},
    {KEY_F4, CTRL, KEY_F4, SHIFT, Fold::SAME_BYTES},
    {KEY_F5, CTRL, KEY_F5, SHIFT, Fold::SAME_BYTES},
    {KEY_F6, CTRL, KEY_F6, SHIFT, Fold::SAME_BYTES},
    {KEY_F7, CTRL, KEY_F7, SHIFT, Fold::SAME_BYTES},
    {KEY_F8, CTRL, KEY_F8, SHIFT, Fold::SAME_BYTES},
    {KEY_F9, CTRL, KEY_F9, SHIFT, Fold::SAME_BYTES},
    {KEY_F10, CTRL, KEY_F10, SHIFT, Fold::SAME_BYTES},
});

struct FoldCause {
    Fold fold;
    std::string_view reason;
};

constexpr auto FOLD_CAUSES = std::to_array<FoldCause>({
    {Fold::OTHER_CURSOR_MODE,
     "this terminal sends Ctrl with the arrows in the other cursor-key mode; keyecho reads that as Ctrl only "
     "on a terminal whose answers name it as one that does so (and then sets the cursor-key mode itself), and "
     "this terminal's answers did not, or did not come through"},
    {Fold::SAME_BYTES,
     "the terminal sends the same bytes for each of these as for the key it arrives as (pressed above too): "
     "nothing can tell them apart"},
});

bool same_key(const KeyRecord& record, NamedKey key, std::uint32_t modifiers) {
    constexpr std::uint32_t HELD =
        SHIFT_PRESSED | LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED | LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED | ENHANCED_KEY;
    const KeyRecord expected = key_press_record(console_key(key), modifiers);
    return record.scan_code == expected.scan_code && (record.control_state & HELD) == (expected.control_state & HELD);
}

// What the survey saw that shows the fold: another press that gave the same
// key in other bytes, or other keys' press in the same bytes.
bool fold_shown(Fold fold, const SurveyedKey& k, std::span<const SurveyedKey> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](const SurveyedKey& other) {
        if (&other == &k || other.result.bytes.empty()) return false;
        if (fold == Fold::SAME_BYTES) return other.key->record != k.key->record && other.result.bytes == k.result.bytes;
        return other.result.arrived && *other.result.arrived == *k.result.arrived &&
               other.result.bytes != k.result.bytes;
    });
}

// The row that explains why k arrives as another key, where one does.
const FoldedKey* folded_key(const SurveyedKey& k, std::span<const SurveyedKey> keys) {
    if (k.result.verdict != Verdict::ARRIVES_AS || !k.result.arrived) return nullptr;
    for (const FoldedKey& row : FOLDED_KEYS)
        if (same_key(k.key->record, row.asked, row.asked_modifiers) &&
            same_key(*k.result.arrived, row.arrives_as, row.arrives_modifiers) && fold_shown(row.fold, k, keys))
            return &row;
    return nullptr;
}

// "Ctrl+Up arrives as Up, Ctrl+Down as Down: why."
std::vector<std::string> fold_lines(std::span<const SurveyedKey> keys) {
    std::vector<std::string> lines;
    for (const FoldCause& cause : FOLD_CAUSES) {
        std::string pairs;
        for (const SurveyedKey& k : keys) {
            const FoldedKey* row = folded_key(k, keys);
            if (row == nullptr || row->fold != cause.fold) continue;
            pairs +=
                (pairs.empty() ? "" : ", ") + k.key->name + (pairs.empty() ? " arrives as " : " as ") + k.result.other;
        }
        if (!pairs.empty()) lines.push_back(pairs + ": " + std::string(cause.reason) + ".");
    }
    return lines;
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
            for (const SurveyedKey& k : keys)
                count += k.key->group == info.group && k.result.verdict == verdict && folded_key(k, keys) == nullptr;
            if (count == 0) continue;
            lines.push_back(std::string(info.title) + ": " + count_phrase(count, verdict) + ": " +
                            reason(verdict, info.group, keys, facts) + ".");
        }
    }
    for (std::string& line : fold_lines(keys)) lines.push_back(std::move(line));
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
