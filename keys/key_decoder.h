// Turns the bytes a terminal sends into key records. Pure: bytes and the time
// they have waited go in, a key record, a terminal's reply to a query (or a
// request for more bytes) comes out; no I/O and no clock of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "keys/escape_sequences.h"
#include "keys/key_record.h"

namespace keyecho {

// How long a lone ESC waits, by default, for the rest of a sequence before it
// counts as the Escape key. Terminals write a key's sequence in one go, so
// anything that arrives this much later was typed separately.
inline constexpr int ESC_DELAY_MS = 25;

// The longest wait the decoder ever asks for; waiting this long settles any
// incomplete sequence. A chosen Escape delay is kept within it.
inline constexpr int MAX_DELAY_MS = 1000;

// The Escape delay set by the ESCDELAY environment variable (milliseconds,
// as other terminal programs read it): a whole number from 1 to MAX_DELAY_MS, or
// ESC_DELAY_MS for an unset or unusable setting.
int esc_delay_from_setting(const char* text);

// How long a terminal's reply under way ("\x1b[?", "\x1b[>", a string
// such as "\x1b]11;") waits for its next byte: the wait starts again with
// every byte that still fits, so a reply that a slow line brings a byte at a
// time, or with a pause in it, is swallowed whole; only a pause this long ends
// it. No key sends these bytes.
inline constexpr int REPLY_PAUSE_MS = 1000;
// ...and, however it keeps coming, the longest a reply waits from its first
// byte for its end.
inline constexpr int REPLY_CAP_MS = 5000;

// decode()'s late_from when no byte came late.
inline constexpr std::size_t NONE_LATE = static_cast<std::size_t>(-1);

// No key sequence or reply is longer; a longer run of sequence bytes is
// discarded without being buffered.
inline constexpr std::size_t MAX_SEQUENCE_BYTES = 64;

// A terminal's answer to one of the queries this program sends (see
// terminal_modes.h). Each one arrives in the input like a key.
struct TerminalReply {
    enum Kind {
        KEYBOARD_FLAGS,        // "\x1b[?flags u": the kitty keyboard protocol is spoken
        DEVICE_ATTRIBUTES,     // "\x1b[?...c": primary device attributes, the last answer
        SECONDARY_ATTRIBUTES,  // "\x1b[>type;version;...c"
        MODE_STATE,            // "\x1b[?mode;state$y": a private mode's state
        KEY_MODIFIER_RESOURCE, // "\x1b[>resource;value m": an xterm key-modifier setting
    };
    Kind kind = DEVICE_ATTRIBUTES;
    int first = 0;  // the flags, the terminal type, the mode, the resource
    int second = 0; // the mode's state, the resource's value
    friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

struct DecodeResult {
    enum Status {
        KEY,       // record holds a key press (a release or repeat too, where reported); consumed bytes made it
        REPLY,     // reply holds a terminal's answer; consumed bytes made it
        NOTHING,   // consumed bytes were an unknown or broken sequence, or no key press
        NEED_MORE, // the bytes start a sequence that is not complete yet
    };
    Status status = NEED_MORE;
    std::size_t consumed = 0;
    KeyRecord record;
    TerminalReply reply;
    // NEED_MORE: the wait after which the same bytes are settled, counted
    // from the first of them...
    int settles_after_ms = 0;
    // ...and, for a reply under way, not before this long has passed since
    // the last of them came (0: no such wait), within REPLY_CAP_MS of the first.
    int pause_ms = 0;
    // KEY: the key came in modifyOtherKeys' form ("CSI 27 ; m ; number ~").
    bool other_keys_form = false;
    // NOTHING: the bytes are more of a sequence too long to buffer, the
    // start of which was dropped before them.
    bool continues_dropped = false;
};

class KeyDecoder {
public:
    // erase_char: the terminal's erase character, sent by the Backspace key.
    // esc_delay_ms: how long a lone ESC waits (at most MAX_DELAY_MS).
    // family: the terminal family's own sequences (family_sequences()).
    explicit KeyDecoder(unsigned char erase_char, int esc_delay_ms = ESC_DELAY_MS,
                        std::span<const EscapeSequence> family = {})
        : erase_char_(erase_char), esc_delay_ms_(esc_delay_ms), family_(family) {}

    // Decodes the first key or reply in bytes, which must not be empty.
    // waited_ms is how long the first of these bytes has been waiting; once
    // it reaches the delay for what they start, an incomplete sequence is
    // settled instead of asking for more. answer_due_ms is how long, from
    // the arrival of the first byte, an answer to a question may still come
    // (0: none is due): a lone ESC, or ESC '[', waits that long too, since a
    // slow link may have split an answer right after it. late_from is where
    // the bytes that came later than the Escape delay after the first one
    // begin (NONE_LATE: none did). They join what is before them only where
    // together they may still be an answer (answer_shapes.h); otherwise what
    // is before them is settled as if nothing had followed it, and they are
    // decoded next, on their own: keys typed after an Escape key that waited
    // for an answer are not taken for the rest of a sequence with it. An
    // answer that breaks off or is never finished is dropped whole, never
    // typed from its second byte on. While answers are due, a question of
    // this program's that comes back as it was sent (a terminal that echoes)
    // is no key. answers_awaited: an answer is still awaited, even past the
    // time it was due: bytes that make a whole answer with the Escape key
    // decoded just before them are that answer, split by a slow link after
    // its ESC.
    DecodeResult decode(std::span<const unsigned char> bytes, int waited_ms, int answer_due_ms = 0,
                        std::size_t late_from = NONE_LATE, bool answers_awaited = false);

    int esc_delay_ms() const { return esc_delay_ms_; }
    // The terminal family's sequences from the next decode() on: the
    // terminal's answers may tell more of them than its name did.
    void use_family(std::span<const EscapeSequence> family) { family_ = family; }

    // Whether a key's release is a record of its own (key_down false) and a
    // held key's repeat says it is one (repeat true), where the terminal
    // tells them (kitty's event types): for a program that asked for them.
    // Off, a release gives nothing and a repeat is a press, as the byte
    // reads want them.
    void report_key_events(bool on) { key_events_ = on; }
    bool reports_key_events() const { return key_events_; }

    // Whether the decoder is inside a sequence too long to buffer, whose
    // bytes it drops as they come. Like an incomplete sequence, that lasts
    // only until the Escape delay (the reply pause, for a reply or a
    // string) runs out with nothing more arriving...
    bool inside_overlong_sequence() const { return skipping_ != Skipping::NOTHING; }
    int overlong_pause_ms() const { return skipping_ == Skipping::SEQUENCE ? esc_delay_ms_ : REPLY_PAUSE_MS; }
    // ...which the caller reports here: what comes next is new input.
    void end_overlong_sequence() { skipping_ = Skipping::NOTHING; }

private:
    // What is being dropped as it comes, past MAX_SEQUENCE_BYTES: a
    // sequence, a reply ('$' is no final byte there), or a string (up to BEL
    // or ST).
    enum class Skipping { NOTHING, SEQUENCE, REPLY, STRING };

    DecodeResult decode_head(std::span<const unsigned char> bytes, int waited_ms, std::size_t late_from,
                             bool answers_awaited);
    std::optional<DecodeResult> answer_after_escape_key(std::span<const unsigned char> bytes, int waited_ms);
    DecodeResult decode_string(std::span<const unsigned char> bytes, int waited_ms);
    DecodeResult skip_overlong_string(std::span<const unsigned char> bytes, int waited_ms);
    DecodeResult decode_escape(std::span<const unsigned char> bytes, int waited_ms);
    DecodeResult decode_with_late_bytes(std::span<const unsigned char> bytes, int waited_ms, std::size_t late_from);
    DecodeResult decode_sequence(std::span<const unsigned char> bytes, int waited_ms);
    DecodeResult skip_overlong_sequence(std::span<const unsigned char> bytes);
    DecodeResult need_more() const;
    // Whether an ESC (or ESC '[') with nothing after it has waited long
    // enough to stand alone, and if not, the wait that settles it.
    bool lone_escape_settled(int waited_ms) const;
    DecodeResult lone_escape_needs_more() const;
    KeyRecord key_for_byte(unsigned char byte) const;

    unsigned char erase_char_;
    int esc_delay_ms_;
    std::span<const EscapeSequence> family_;
    bool key_events_ = false;
    Skipping skipping_ = Skipping::NOTHING; // inside a sequence longer than any key's
    bool escape_key_last_ = false;          // the last key decoded was a lone ESC
    int answer_due_ms_ = 0;                 // of the decode() under way
};

} // namespace keyecho
