// Decoding into the record queue (see record_queue.h).
#include "posix/record_queue.h"

#include <algorithm>

#include "posix/answer_fence.h"
#include "posix/conversation.h"

namespace keyecho {

void RecordQueue::reset(const KeyDecoder& decoder, std::span<const unsigned char> typed) {
    stream_.reset(decoder);
    if (!typed.empty()) stream_.push(typed, Clock::now());
    head_ = queued_ = 0;
    holding_dropped_ = false;
    answers_awaited_ = false;
    resize_queued_ = false;
}

void RecordQueue::decode(bool settle) {
    // An empty stream is asked too: it times the end of an overlong sequence
    // still being dropped. A dropped sequence held back keeps a slot.
    while (queued_ + (holding_dropped_ ? 1 : 0) < CAPACITY || stream_.pending().empty()) {
        const std::span<const unsigned char> pending = stream_.pending();
        // The fence ends the answers due as soon as it is read, before the
        // answers read with it are decoded: they are still awaited here.
        answers_awaited_ = answers_awaited_ || answer_fence::due();
        const DecodeResult result = settle ? stream_.next_settled(answers_awaited_)
                                           : stream_.next(Clock::now(), answer_fence::due_ms(), answers_awaited_);
        if (!result.continues_dropped || result.status == DecodeResult::NEED_MORE) queue_dropped_if_over();
        if (result.status == DecodeResult::NEED_MORE) return;
        if (result.status == DecodeResult::REPLY) {
            conversation::on_reply(result.reply);
            stream_.use_family(conversation::key_family());
            if (result.reply.kind == TerminalReply::DEVICE_ATTRIBUTES) answers_awaited_ = answer_fence::due();
        }
        if (result.other_keys_form) conversation::on_other_keys_form();
        // The inspector is shown bytes that make no key too; a terminal's
        // replies are no business of its.
        const bool shown_as_nothing = reporting_sources_ && result.status == DecodeResult::NOTHING;
        if (shown_as_nothing && (result.continues_dropped || stream_.decoder().inside_overlong_sequence())) {
            hold_dropped(pending.first(result.consumed));
            queue_dropped_if_over();
            continue;
        }
        if (result.status == DecodeResult::KEY || shown_as_nothing) {
            const std::size_t slot = (head_ + queued_) % CAPACITY;
            queue_[slot] = result.status == DecodeResult::KEY ? result.record : KeyRecord{false, false, 0, 0, 0};
            if (reporting_sources_) keep_source(sources_[slot], pending.first(result.consumed));
            ++queued_;
        }
    }
}

// A sequence too long to buffer is dropped as it comes, in as many pieces as
// reads: the inspector is shown it as one, once it is over.
void RecordQueue::hold_dropped(std::span<const unsigned char> bytes) {
    if (!holding_dropped_) {
        keep_source(dropped_, bytes);
        holding_dropped_ = true;
        return;
    }
    const std::size_t more = std::min(bytes.size(), dropped_.bytes.size() - dropped_.kept);
    std::copy_n(bytes.begin(), more, dropped_.bytes.begin() + static_cast<std::ptrdiff_t>(dropped_.kept));
    dropped_.kept += more;
    dropped_.total += bytes.size();
}

void RecordQueue::queue_dropped_if_over() {
    if (!holding_dropped_ || stream_.decoder().inside_overlong_sequence()) return;
    const std::size_t slot = (head_ + queued_) % CAPACITY;
    queue_[slot] = KeyRecord{false, false, 0, 0, 0};
    sources_[slot] = dropped_;
    ++queued_;
    holding_dropped_ = false;
}

std::size_t RecordQueue::keys_among(std::span<const unsigned char> bytes, std::span<unsigned char> keys,
                                    void (*on_answer)(const TerminalReply& reply)) const {
    KeyDecoder decoder = stream_.decoder();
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

bool RecordQueue::queue_resize() {
    if (resize_queued_) return true;
    if (queued_ + (holding_dropped_ ? 1 : 0) >= CAPACITY) return false;
    const std::size_t slot = (head_ + queued_) % CAPACITY;
    queue_[slot] = KeyRecord{};
    queue_[slot].is_key_event = false;
    queue_[slot].key_down = false;
    queue_[slot].is_resize = true;
    sources_[slot] = {};
    ++queued_;
    resize_queued_ = true;
    return true;
}

KeyRecord RecordQueue::pop() {
    const KeyRecord record = queue_[head_];
    if (record.is_resize) resize_queued_ = false;
    head_ = (head_ + 1) % CAPACITY;
    --queued_;
    return record;
}

std::size_t RecordQueue::take(std::span<ConsoleEvent> events) {
    const std::size_t most = std::min(events.size(), queued_);
    std::size_t taken = 0;
    for (; taken < most && !queue_[head_].is_resize; ++taken) {
        events[taken].record = queue_[head_];
        events[taken].source = sources_[head_];
        head_ = (head_ + 1) % CAPACITY;
    }
    queued_ -= taken;
    return taken;
}

std::size_t RecordQueue::peek(std::span<KeyRecord> records) const {
    const std::size_t copied = std::min(records.size(), queued_);
    for (std::size_t i = 0; i < copied; ++i) records[i] = queue_[(head_ + i) % CAPACITY];
    return copied;
}

std::optional<RecordQueue::Clock::duration> RecordQueue::delay_left() const {
    const std::optional<Clock::time_point> settles_at = stream_.settles_at();
    if (!settles_at) return std::nullopt;
    return std::max(*settles_at - Clock::now(), Clock::duration::zero());
}

// A key's few bytes copied one by one, cheaper than a call to copy them.
void RecordQueue::keep_source(SourceBytes& source, std::span<const unsigned char> bytes) {
    source.kept = std::min(bytes.size(), source.bytes.size());
    source.total = bytes.size();
    for (std::size_t i = 0; i < source.kept; ++i) source.bytes[i] = bytes[i];
}

} // namespace keyecho
