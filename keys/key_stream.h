// The bytes a terminal has sent and the decoder they go through: what has
// arrived and not yet been decoded, when it came, and how long an incomplete
// sequence at its head may still wait. Every reader of a terminal's bytes
// (the console device, the decoder's tests, the fuzzer) decodes through it,
// so they all run the one loop. Time goes in with each call: no clock of its
// own, no I/O.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

#include "keys/key_decoder.h"

namespace keyecho {

class KeyStream {
public:
    using Clock = std::chrono::steady_clock;

    // More than any read of a terminal brings at once.
    static constexpr std::size_t CAPACITY = 4096;

    explicit KeyStream(const KeyDecoder& decoder = KeyDecoder{127}) : decoder_(decoder) {}

    // Starts afresh with decoder: nothing pending or half-decoded is kept.
    void reset(const KeyDecoder& decoder);

    // Bytes arrive in two steps: written into room(), the free end after
    // the pending bytes, then counted by arrived() with the time they came.
    // Bytes that come later than the Escape delay after an incomplete
    // sequence began are sent apart from it: the decoder joins them to it
    // only where together they may still be an answer.
    std::span<unsigned char> room();
    void arrived(std::size_t count, Clock::time_point at);
    // Both steps for bytes already at hand: as many as there is room for;
    // returns how many.
    std::size_t push(std::span<const unsigned char> bytes, Clock::time_point at);
    bool has_room() const { return end_ < bytes_.size() || begin_ > 0; }

    // What has arrived and not yet been decoded, oldest first.
    std::span<const unsigned char> pending() const { return std::span(bytes_).subspan(begin_, end_ - begin_); }

    // Decodes the head of the pending bytes: a key, a reply or nothing, whose
    // bytes (the first result.consumed of pending() before the call) are
    // taken out; NEED_MORE while the bytes pending (none, or the rest of an
    // overlong sequence being dropped) start an incomplete sequence. Never
    // settles one on time alone: until the terminal has been looked at after
    // settles_at() and found to have sent nothing more, the rest may only be
    // unread. answers_due_ms is how long from now answers to the program's
    // questions may still come (0: none is due); answers_awaited, whether
    // one is still awaited, due or not (KeyDecoder::decode()).
    DecodeResult next(Clock::time_point now, int answers_due_ms, bool answers_awaited = false);
    // The same once the terminal was looked at after settles_at() and had
    // sent nothing more: an incomplete sequence is settled (a lone ESC is the
    // Escape key, a broken sequence is dropped), so only an empty stream
    // needs more, and an overlong sequence being dropped is over.
    DecodeResult next_settled(bool answers_awaited = false);

    // When the incomplete sequence at the head (if any) has waited long
    // enough to be settled: a reply under way, once its bytes have stopped
    // coming for its pause.
    std::optional<Clock::time_point> settles_at() const;

    const KeyDecoder& decoder() const { return decoder_; }
    // The terminal family's sequences from the next key on (KeyDecoder::use_family()).
    void use_family(std::span<const EscapeSequence> family) { decoder_.use_family(family); }

private:
    // Where in pending() the late bytes begin (NONE_LATE: none came late).
    std::size_t late_offset() const { return late_from_ == NONE_LATE ? NONE_LATE : late_from_ - begin_; }
    int answer_due_ms(Clock::time_point now, int answers_due_ms) const;
    DecodeResult take(const DecodeResult& result);
    void consume(std::size_t count);

    KeyDecoder decoder_;
    std::array<unsigned char, CAPACITY> bytes_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t late_from_ = NONE_LATE; // in bytes_: where bytes that came late begin
    Clock::time_point last_arrival_{};
    std::optional<Clock::time_point> incomplete_since_; // the head found waiting for more, at the last arrival
    Clock::duration settles_after_{};                   // how long the incomplete head may wait
    Clock::duration pause_{};                           // ...and after its last byte, for a reply
};

} // namespace keyecho
