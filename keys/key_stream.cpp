// Decoding a terminal's bytes from their head (see key_stream.h).
#include "keys/key_stream.h"

#include <algorithm>

namespace keyecho {

void KeyStream::reset(const KeyDecoder& decoder) {
    decoder_ = decoder;
    begin_ = end_ = 0;
    late_from_ = NONE_LATE;
    incomplete_since_.reset();
}

std::span<unsigned char> KeyStream::room() {
    if (begin_ > 0) {
        std::copy(bytes_.begin() + static_cast<std::ptrdiff_t>(begin_),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(end_), bytes_.begin());
        end_ -= begin_;
        if (late_from_ != NONE_LATE) late_from_ -= begin_;
        begin_ = 0;
    }
    return std::span(bytes_).subspan(end_);
}

void KeyStream::arrived(std::size_t count, Clock::time_point at) {
    if (count == 0) return;
    // Into an empty stream, bytes are new input: the wait of an overlong
    // sequence being dropped is over, and what they start waits afresh.
    if (end_ == begin_) incomplete_since_.reset();
    const bool late = incomplete_since_ && late_from_ == NONE_LATE && end_ > begin_ &&
                      at >= *incomplete_since_ + std::chrono::milliseconds(decoder_.esc_delay_ms());
    if (late) late_from_ = end_;
    end_ += count;
    last_arrival_ = at;
}

std::size_t KeyStream::push(std::span<const unsigned char> bytes, Clock::time_point at) {
    const std::span<unsigned char> free = room();
    const std::size_t count = std::min(bytes.size(), free.size());
    std::copy_n(bytes.begin(), count, free.begin());
    arrived(count, at);
    return count;
}

DecodeResult KeyStream::next(Clock::time_point now, int answers_due_ms, bool answers_awaited) {
    if (pending().empty()) {
        // An overlong sequence still being dropped is incomplete too, with
        // none of its bytes left: what comes within the Escape delay (the
        // reply pause, for a reply) is more of it.
        if (decoder_.inside_overlong_sequence() && !incomplete_since_) {
            incomplete_since_ = last_arrival_;
            settles_after_ = std::chrono::milliseconds(decoder_.overlong_pause_ms());
            pause_ = {};
        }
        return {};
    }
    return take(decoder_.decode(pending(), 0, answer_due_ms(now, answers_due_ms), late_offset(), answers_awaited));
}

DecodeResult KeyStream::next_settled(bool answers_awaited) {
    if (pending().empty()) {
        if (decoder_.inside_overlong_sequence()) {
            decoder_.end_overlong_sequence();
            incomplete_since_.reset();
        }
        return {};
    }
    return take(decoder_.decode(pending(), MAX_DELAY_MS, 0, late_offset(), answers_awaited));
}

std::optional<KeyStream::Clock::time_point> KeyStream::settles_at() const {
    if (!incomplete_since_) return std::nullopt;
    const Clock::time_point at = *incomplete_since_ + settles_after_;
    if (pause_ == Clock::duration::zero()) return at;
    const Clock::time_point cap = *incomplete_since_ + std::chrono::milliseconds(REPLY_CAP_MS);
    return std::max(at, std::min(last_arrival_ + pause_, cap));
}

// How long, from the arrival of the bytes at the head, an answer may still
// come: an ESC among them may be the start of one that a slow link split.
int KeyStream::answer_due_ms(Clock::time_point now, int answers_due_ms) const {
    if (answers_due_ms == 0) return 0;
    const Clock::duration since_arrival = now - incomplete_since_.value_or(last_arrival_);
    return answers_due_ms +
           static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since_arrival).count());
}

DecodeResult KeyStream::take(const DecodeResult& result) {
    if (result.status == DecodeResult::NEED_MORE) {
        if (!incomplete_since_) incomplete_since_ = last_arrival_;
        settles_after_ = std::chrono::milliseconds(result.settles_after_ms);
        pause_ = std::chrono::milliseconds(result.pause_ms);
    } else {
        consume(result.consumed);
        incomplete_since_.reset();
    }
    return result;
}

void KeyStream::consume(std::size_t count) {
    begin_ += count;
    if (late_from_ != NONE_LATE && begin_ >= late_from_) late_from_ = NONE_LATE;
}

} // namespace keyecho
