// The modes this program turns on in the terminal, one row per mode with the
// sequence that turns it on and the one that puts it back, and the
// conversation that decides which to turn on from the terminal's answers.
//
// The terminal is asked in stages, and nobody waits for the answers: they
// arrive among the keys, the decoder picks them out, and the end of each
// stage may turn modes on and ask the next questions. Every stage ends with
// the primary device attributes question, which every terminal answers, so
// its answer marks the end of the stage's answers (a fence). A terminal that
// never answers keeps sending its legacy key sequences, decoded as before.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "keys/key_decoder.h"

namespace keyecho {

enum class TerminalMode : std::uint8_t {
    KEYPAD_TRANSMIT,    // cursor keys and keypad send the sequences their terminal description lists
    KITTY_KEYS,         // kitty keyboard protocol: every key with its exact modifiers and alternate keys
    KITTY_KEY_EVENTS,   // ...the same push, with the keys' releases and repeats
    MODIFY_OTHER_KEYS,  // xterm: Ctrl/Alt combinations as "CSI 27 ; m ; code ~"
    META_SENDS_ESCAPE,  // xterm: Alt+key as ESC and the key, not as a character with the top bit set
    NORMAL_CURSOR_KEYS, // cursor keys in normal mode, where Ctrl sends them in the other one
};

struct TerminalModeRow {
    TerminalMode mode;
    std::string_view name;
    std::string_view enable;
    std::string_view undo;
};

inline constexpr std::size_t TERMINAL_MODE_COUNT = 6;
extern const std::array<TerminalModeRow, TERMINAL_MODE_COUNT> TERMINAL_MODES;

// The stages of questions, each ending with the fence "CSI c".
// First, to every terminal, in forms that even simple parsers skip without
// a trace: the kitty keyboard flags and the secondary device attributes,
// which name the terminal's kind.
inline constexpr std::string_view IDENTIFY_QUESTIONS = "\x1b[?u\x1b[>c\x1b[c";
// Then, only to a terminal known to parse an intermediate byte: the state
// of meta-sends-escape ("$p" has one) and the modifyOtherKeys level.
inline constexpr std::string_view MODE_QUESTIONS = "\x1b[?1036$p\x1b[?4m\x1b[c";
// Last, once a key protocol is asked for: whether it is in effect.
inline constexpr std::string_view KITTY_CHECK = "\x1b[?u\x1b[c";
inline constexpr std::string_view OTHER_KEYS_CHECK = "\x1b[?4m\x1b[c";
// Every stage, for the owner that writes them (see mode_owner.h).
inline constexpr std::array<std::string_view, 4> QUESTION_STAGES = {IDENTIFY_QUESTIONS, MODE_QUESTIONS, KITTY_CHECK,
                                                                    OTHER_KEYS_CHECK};

// How long after the last questions went out their answers are waited for,
// at the most: at exit (so that no late answer reaches the shell as typed
// text) and by a lone ESC that may be the start of one. Answers up to about
// a second late, as over a slow remote link, are still caught; a program
// that has run longer than this never waits at all.
inline constexpr int ANSWER_BOUND_MS = 1200;

// Whether the mode is a push of kitty flags, all of them undone by the same
// pop.
constexpr bool pushes_kitty_flags(TerminalMode mode) {
    return mode == TerminalMode::KITTY_KEYS || mode == TerminalMode::KITTY_KEY_EVENTS;
}

// A set of modes, one bit per mode.
using ModeSet = std::uint32_t;
constexpr ModeSet mode_bit(TerminalMode mode) { return ModeSet{1} << static_cast<unsigned>(mode); }

// Which key encoding the terminal is using now, for showing to people.
enum class KeyProtocol {
    LEGACY,            // the terminal's own sequences, decoded by table
    KITTY,             // the kitty keyboard protocol
    MODIFY_OTHER_KEYS, // xterm's modifyOtherKeys
    CONSOLE_RECORDS,   // a Windows console: key records, no sequences at all
};
const char* key_protocol_name(KeyProtocol protocol);

// The questions and answers with one terminal. Pure: answers go in, modes
// to turn on and questions to send come out.
//
// The rules:
// - kitty flags answered: the kitty protocol, checked after it is pushed,
//   with releases and repeats only where key events are wanted;
// - keypad-transmit only on a terminal whose kind (its secondary device
//   attributes) is known to keep the keypad's cursor keys apart from its
//   digits in that mode; by name (TERM) only when the terminal does not
//   say its kind;
// - the mode questions only to a kind known to parse them; modifyOtherKeys
//   where its level is answered (xterm), checked after it is set, or where
//   the kind is known to speak it without answering for it (mlterm);
//   meta-sends-escape where the terminal reports it off;
// - normal cursor keys on a kind known to send Ctrl with the arrows in the
//   other cursor-key mode, whose Ctrl+arrows are then read by its own rows
//   (key_family()).
// The protocol counts as in effect only once a check, or the first key in
// its form, has shown it is.
class TerminalConversation {
public:
    // term: the TERM environment variable (null when unset). key_events:
    // the program wants keys' releases and repeats, where the terminal can
    // tell them.
    explicit TerminalConversation(const char* term, bool key_events = false);

    // What is asked first.
    static constexpr std::string_view opening() { return IDENTIFY_QUESTIONS; }

    struct Step {
        ModeSet turn_on = 0;  // modes to turn on, in table order, before...
        std::string_view ask; // ...the next stage's questions (empty: none)
    };
    // Takes one answer. Only the fence that ends a stage gives a step.
    Step on_reply(const TerminalReply& reply);

    // Whether keys' releases and repeats are wanted, from now on (a later
    // open of the same terminal, for another program's wish).
    void want_key_events(bool key_events) { key_events_ = key_events; }

    // A key arrived in modifyOtherKeys' form: where that mode was turned on
    // without a check, this shows it is in effect.
    void on_other_keys_form();

    // Whether a stage's fence is still to come.
    bool awaiting_answers() const { return stage_ != Stage::DONE; }
    // The questions of the stage whose fence is still to come (empty once
    // the conversation has ended): what a later open asks, when the
    // terminal was let go before their answers came.
    std::string_view asking() const;
    KeyProtocol protocol() const { return protocol_; }
    // The first number of the secondary device attributes answer (the
    // terminal's kind), -1 while there is none; its second (the kind's
    // version), -1 likewise; and whether the terminal answered the kitty
    // keyboard flags question.
    int kind_number() const { return kind_.value_or(-1); }
    int version_number() const { return kind_ ? version_ : -1; }
    bool answered_kitty_flags() const { return kitty_flags_; }
    // The terminal's own sequences to decode keys with, as far as the
    // answers and the modes turned on tell them: by TERM at first (see
    // family_sequences()), by its kind once the modes they rest on are on.
    std::span<const EscapeSequence> key_family() const { return family_; }

private:
    enum class Stage : std::uint8_t { IDENTIFY, MODES, KITTY_CHECK, OTHER_KEYS_CHECK, DONE };

    Step end_of_stage();

    Stage stage_ = Stage::IDENTIFY;
    bool key_events_ = false;
    bool keypad_by_name_ = false;
    bool kitty_flags_ = false;
    std::optional<int> kind_;
    int version_ = -1;
    std::span<const EscapeSequence> family_;
    bool other_keys_level_ = false;
    bool other_keys_unchecked_ = false; // turned on where no answer can confirm it
    int meta_state_ = 0;
    KeyProtocol protocol_ = KeyProtocol::LEGACY;
};

// modes with the kitty push that key_events calls for in place of the
// other, where either is among them.
ModeSet with_kitty_push(ModeSet modes, bool key_events);

// What a terminal said it is in its answers.
struct TerminalIdentity {
    int kind = -1;            // TerminalConversation::kind_number()
    bool kitty_flags = false; // TerminalConversation::answered_kitty_flags()
    int version = -1;         // TerminalConversation::version_number()
};

// For people: "xterm", "rxvt-unicode" for the kinds keyecho knows; for
// another kind, whether it speaks the kitty keyboard protocol, with no
// number; empty when the terminal has not said.
std::string terminal_identity_text(const TerminalIdentity& identity);

// A host's no to the conversation: from the next open on, the terminal is
// asked nothing and no mode is turned on (legacy decoding only), so nothing
// is written to it, and no close waits for an answer. For a host that
// negotiates with the terminal itself, or where any output to it is unwelcome.
void set_legacy_only();
bool legacy_only_chosen();

} // namespace keyecho
