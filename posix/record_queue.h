// The terminal's bytes on their way through the decoder (keys/key_stream.h)
// and the queue of key records they fill, with the bytes each record came
// from when a key inspector asks for them.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

#include "keys/console_device.h"
#include "keys/key_decoder.h"
#include "keys/key_stream.h"

namespace keyecho {

class RecordQueue {
public:
    using Clock = KeyStream::Clock;

    // Starts afresh with a decoder: nothing queued, read or half-decoded is
    // kept but typed (keys typed before the last close that the close read),
    // to be read first.
    void reset(const KeyDecoder& decoder, std::span<const unsigned char> typed = {});

    // Where the terminal's bytes arrive (TerminalBytes::read_available()).
    KeyStream& stream() { return stream_; }

    // Decodes the bytes that have arrived into the queue until it is full or
    // the bytes left start an incomplete sequence; a reply among them goes
    // to the terminal's conversation. Settling that sequence (as a lone
    // ESC, or dropping it) is only right once a look at the terminal has
    // found nothing more: handing out queued keys can take longer than the
    // delay while the rest of the sequence waits unread.
    void decode(bool settle);

    // The bytes of keys among bytes read with the terminal's answers, the
    // answers handed to on_answer instead; as many as fit in keys. Decoded
    // by a copy of the decoder, each sequence settled: nothing queued.
    std::size_t keys_among(std::span<const unsigned char> bytes, std::span<unsigned char> keys,
                           void (*on_answer)(const TerminalReply& reply)) const;

    // Queues a resize record (is_resize, no key event, its size left to the
    // reader to measure) behind the records queued, unless one is queued
    // already and not yet popped: that one stands for this one too. False
    // when the queue is full.
    bool queue_resize();

    std::size_t size() const { return queued_; }
    // The oldest record, taken out.
    KeyRecord pop();
    // Takes out up to events.size() records with their bytes, oldest first,
    // stopping before a resize record; returns how many.
    std::size_t take(std::span<ConsoleEvent> events);
    // Copies up to records.size() records, oldest first; returns how many.
    std::size_t peek(std::span<KeyRecord> records) const;

    // From now on each record keeps its bytes, and bytes that decode to
    // nothing are queued too, as records that are no key event.
    void report_sources() { reporting_sources_ = true; }
    // The bytes of the record popped last.
    const SourceBytes& last_source() const { return sources_[(head_ + CAPACITY - 1) % CAPACITY]; }

    // How long an incomplete sequence has still to wait for its delay (zero
    // when it is over: bytes already there still come first); nothing when
    // there is none.
    std::optional<Clock::duration> delay_left() const;
    // Whether an incomplete sequence has waited out its delay.
    bool delay_over() const {
        const std::optional<Clock::duration> left = delay_left();
        return left && *left == Clock::duration::zero();
    }

private:
    static constexpr std::size_t CAPACITY = 256;

    static void keep_source(SourceBytes& source, std::span<const unsigned char> bytes);
    void hold_dropped(std::span<const unsigned char> bytes);
    void queue_dropped_if_over();

    KeyStream stream_;
    std::array<KeyRecord, CAPACITY> queue_{};
    std::array<SourceBytes, CAPACITY> sources_{};
    std::size_t head_ = 0;
    std::size_t queued_ = 0;
    bool reporting_sources_ = false;
    SourceBytes dropped_;          // of an overlong sequence being dropped, for the inspector
    bool holding_dropped_ = false; // ...held back until it is over
    bool answers_awaited_ = false; // until their fence is decoded
    bool resize_queued_ = false;   // a resize record is among the queued
};

} // namespace keyecho
