// Why a key of keyecho --check was not exact, decided from evidence: the
// bytes that came for it and for the other keys, what the terminal answered
// it is, TERM, and whether keyecho runs inside tmux.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dialogue/survey_keys.h"
#include "dialogue/survey_verdict.h"
#include "keys/terminal_modes.h"

namespace keyecho {

// What keyecho knows of the terminal at the end of the survey.
struct TerminalFacts {
    std::string_view term; // TERM; empty when unset
    bool in_tmux = false;  // TMUX is set, or TERM names tmux
    KeyProtocol protocol = KeyProtocol::LEGACY;
    std::string kind; // what the terminal answered it is (terminal_identity_text()); empty: nothing
};

struct SurveyedKey {
    const SurveyKey* key = nullptr;
    PressResult result;
};

enum class Cause : std::uint8_t {
    NONE, // exact, or skipped
    // An Alt key that came as a character 128-255: the terminal sets the
    // eighth bit for Alt instead of sending ESC before the key.
    EIGHT_BIT_META,
    // An Alt key that sent nothing inside tmux, where other Alt keys came as
    // 8-bit characters: its 8-bit form is a C1 control (Alt+Tab 0x89), which
    // tmux drops.
    EIGHT_BIT_META_DROPPED,
    // The terminal sends the key as another whatever its settings.
    CANNOT_SEND_APART,
    // The key protocol in use gives the key another key's bytes.
    ENCODING,
    // Ctrl with the arrows in the other cursor-key mode, on a terminal whose
    // answers did not name it as one that does so; shown by the arrow coming
    // in other bytes too.
    OTHER_CURSOR_MODE,
    // The same bytes as another key pressed in the survey.
    SAME_BYTES,
    // Nothing came, and the key is a known shortcut of the terminal or, outside
    // a multiplexer, of the desktop.
    SHORTCUT,
    // Nothing came, and the terminal keeps the key for itself with no setting
    // known to give it to a program.
    KEPT_BY_TERMINAL,
    // Nothing came, and nothing known keeps the key.
    SENDS_NOTHING,
    // Bytes came that keyecho knows no key for.
    UNKNOWN_SEQUENCE,
    // Keys the console has no codes for with these modifiers.
    NO_CODES,
};

// The cause of k's verdict; keys are all the keys surveyed, k among them.
Cause cause_of(const SurveyedKey& k, std::span<const SurveyedKey> keys, const TerminalFacts& facts);

// The terminal by name, from its answers, else from TERM where that names
// one unmistakably: "xterm", "kitty", "VTE", "rxvt-unicode", "tmux";
// empty where keyecho cannot tell.
std::string_view terminal_name(const TerminalFacts& facts);

bool inside_tmux(const TerminalFacts& facts);

} // namespace keyecho
