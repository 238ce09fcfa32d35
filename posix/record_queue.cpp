// Decoding into the record queue (see record_queue.h).
#include "posix/record_queue.h"

#include <algorithm>

#include "posix/posix_terminal_modes.h"

namespace keyecho {

void RecordQueue::reset(const KeyDecoder& decoder) {
    decoder_ = decoder;
    head_ = queued_ = 0;
    incomplete_since_.reset();
}

void RecordQueue::decode(TerminalBytes& bytes, bool settle) {
    while (queued_ < CAPACITY && !bytes.pending().empty()) {
        const std::span<const unsigned char> pending = bytes.pending();
        const std::size_t late_from = bytes.late_offset();
        const DecodeResult result = settle ? decoder_.decode(pending, MAX_DELAY_MS, 0, late_from)
                                           : decoder_.decode(pending, 0, answer_due_ms(bytes.last_read()), late_from);
        if (result.status == DecodeResult::NEED_MORE) {
            if (!incomplete_since_) incomplete_since_ = bytes.last_read();
            settles_after_ = std::chrono::milliseconds(result.settles_after_ms);
            return;
        }
        bytes.consume(result.consumed);
        incomplete_since_.reset();
        if (result.status == DecodeResult::REPLY) {
            terminal_modes::on_reply(bytes.fd(), result.reply);
            decoder_.use_family(terminal_modes::key_family());
        }
        if (result.other_keys_form) terminal_modes::on_other_keys_form();
        // The inspector is shown bytes that make no key too; a terminal's
        // replies are no business of its.
        const bool shown_as_nothing = reporting_sources_ && result.status == DecodeResult::NOTHING;
        if (result.status == DecodeResult::KEY || shown_as_nothing) {
            const std::size_t slot = (head_ + queued_) % CAPACITY;
            queue_[slot] = result.status == DecodeResult::KEY ? result.record : KeyRecord{false, false, 0, 0, 0};
            if (reporting_sources_) keep_source(slot, pending.first(result.consumed));
            ++queued_;
        }
    }
    // An overlong sequence still being dropped is incomplete too, with none
    // of its bytes left in the buffer.
    if (bytes.pending().empty() && decoder_.inside_overlong_sequence()) {
        if (settle) {
            decoder_.end_overlong_sequence();
            incomplete_since_.reset();
        } else if (!incomplete_since_) {
            incomplete_since_ = bytes.last_read();
            settles_after_ = std::chrono::milliseconds(decoder_.esc_delay_ms());
        }
    }
}

std::size_t RecordQueue::keys_among(std::span<const unsigned char> bytes, std::span<unsigned char> keys,
                                    void (*on_answer)(const TerminalReply& reply)) const {
    KeyDecoder decoder = decoder_;
    std::size_t kept = 0;
    while (!bytes.empty()) {
        const DecodeResult result = decoder.decode(bytes, MAX_DELAY_MS);
        const std::size_t consumed = result.status == DecodeResult::NEED_MORE ? bytes.size() : result.consumed;
        if (result.status == DecodeResult::REPLY) {
            on_answer(result.reply);
        } else {
            const std::size_t fits = std::min(consumed, keys.size() - kept);
            std::copy_n(bytes.begin(), fits, keys.begin() + static_cast<std::ptrdiff_t>(kept));
            kept += fits;
        }
        bytes = bytes.subspan(consumed);
    }
    return kept;
}

KeyRecord RecordQueue::pop() {
    const KeyRecord record = queue_[head_];
    head_ = (head_ + 1) % CAPACITY;
    --queued_;
    return record;
}

std::size_t RecordQueue::peek(std::span<KeyRecord> records) const {
    const std::size_t copied = std::min(records.size(), queued_);
    for (std::size_t i = 0; i < copied; ++i) records[i] = queue_[(head_ + i) % CAPACITY];
    return copied;
}

std::optional<RecordQueue::Clock::time_point> RecordQueue::late_after() const {
    if (!incomplete_since_) return std::nullopt;
    return *incomplete_since_ + std::chrono::milliseconds(decoder_.esc_delay_ms());
}

std::optional<RecordQueue::Clock::duration> RecordQueue::delay_left() const {
    if (!incomplete_since_) return std::nullopt;
    const Clock::duration left = *incomplete_since_ + settles_after_ - Clock::now();
    return std::max(left, Clock::duration::zero());
}

// How long, from the arrival of the bytes waiting to be decoded, an answer
// from the terminal may still come: an ESC among them may be the start of one
// that a slow link split.
int RecordQueue::answer_due_ms(Clock::time_point last_read) const {
    const int due_ms = terminal_modes::answer_due_ms();
    if (due_ms == 0) return 0;
    const Clock::duration since_arrival = Clock::now() - incomplete_since_.value_or(last_read);
    return due_ms + static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since_arrival).count());
}

void RecordQueue::keep_source(std::size_t slot, std::span<const unsigned char> bytes) {
    SourceBytes& source = sources_[slot];
    source.kept = std::min(bytes.size(), source.bytes.size());
    source.total = bytes.size();
    std::copy_n(bytes.begin(), source.kept, source.bytes.begin());
}

} // namespace keyecho
