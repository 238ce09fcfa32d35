// Turns the bytes a terminal sends into key records. Pure: bytes and the time
// they have waited go in, a key record (or a request for more bytes) comes
// out; no I/O and no clock of its own.
#pragma once

#include <cstddef>
#include <span>

#include "console/key_record.h"

namespace keyecho {

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Escape key. Terminals write a key's sequence in one go, so anything
// that arrives this much later was typed separately.
inline constexpr int ESC_DELAY_MS = 25;

// No key sequence is longer; a longer run of sequence bytes is discarded
// without being buffered.
inline constexpr std::size_t MAX_SEQUENCE_BYTES = 32;

struct DecodeResult {
    enum Status {
        KEY,       // record holds a key press; consumed bytes made it
        NOTHING,   // consumed bytes were an unknown or broken sequence
        NEED_MORE, // the bytes start a sequence that is not complete yet
    };
    Status status = NEED_MORE;
    std::size_t consumed = 0;
    KeyRecord record;
};

class KeyDecoder {
public:
    // erase_char: the terminal's erase character, sent by the Backspace key.
    explicit KeyDecoder(unsigned char erase_char) : erase_char_(erase_char) {}

    // Decodes the first key in bytes, which must not be empty. waited_ms is
    // how long the first of these bytes has been waiting; once it reaches
    // ESC_DELAY_MS an incomplete sequence is settled instead of asking for
    // more.
    DecodeResult decode(std::span<const unsigned char> bytes, int waited_ms);

    // Whether the decoder is inside a sequence too long to buffer, whose
    // bytes it drops as they come. Like an incomplete sequence, that lasts
    // only until the delay runs out with nothing more arriving...
    bool inside_overlong_sequence() const { return skipping_overlong_; }
    // ...which the caller reports here: what comes next is new input.
    void end_overlong_sequence() { skipping_overlong_ = false; }

private:
    DecodeResult decode_escape(std::span<const unsigned char> bytes, bool settle);
    DecodeResult decode_sequence(std::span<const unsigned char> bytes, bool settle);
    DecodeResult skip_overlong_sequence(std::span<const unsigned char> bytes);
    KeyRecord key_for_byte(unsigned char byte) const;

    unsigned char erase_char_;
    bool skipping_overlong_ = false; // inside a sequence longer than any key's
};

} // namespace keyecho
