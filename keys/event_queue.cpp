// The queue of events every read takes from (see event_queue.h).
#include "keys/event_queue.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "keys/event_builder.h"

namespace keyecho {

// The unmade list goes with the events, as the two are paired by order alone; emptying it also
// lets ahead_room() give its records again.
void EventQueue::clear() {
    events_.clear();
    head_ = 0;
    codes_taken_ = text_taken_ = 0;
    unmade_.clear();
    unmade_head_ = 0;
}

void EventQueue::push_unmade_character(std::size_t index, const std::array<unsigned char, 4>& bytes, std::size_t length,
                                       int code_page) {
    keyecho_event& event = events_.emplace_back(UNMADE_EVENT);
    EventBuilder::character_codes(event, bytes.data(), length, code_page);
    unmade_.push_back({index, code_page, bytes, length});
    // The first byte's record holds the bytes of all.
    SourceBytes& source = ahead_[index].source;
    // length counts the first byte too, so it is at least 1: for 3 bytes at index 5 this joins
    // records 6 and 7. kept stops at the room in bytes, while total goes on counting.
    for (const ConsoleEvent& next : std::span(ahead_).subspan(index + 1, length - 1)) {
        // A byte or two each: copied one by one, cheaper than a call.
        for (std::size_t i = 0; i < next.source.kept && source.kept < source.bytes.size(); ++i)
            source.bytes[source.kept++] = next.source.bytes[i];
        source.total += next.source.total;
    }
}

// Needs a non-empty queue. After false the queue may be empty, so callers test empty() again.
bool EventQueue::make_front() {
    keyecho_event& first = events_[head_];
    if (first.type != UNMADE) return true;
    const Unmade& unmade = unmade_[unmade_head_++];
    if (made_.fill(first, ahead_[unmade.index], unmade.code_page)) {
        if (unmade.character_length > 0)
            EventBuilder::make_character(first, unmade.character.data(), unmade.character_length, unmade.code_page);
        return true;
    }
    // Left UNMADE, it would make drop_front() move unmade_head_ a second time, and the next unmade
    // event would get the wrong record.
    first = blank_event(); // dropped: no longer the next unmade
    drop_front();
    return false;
}

bool EventQueue::has_code() const {
    // The rest of an event whose text a code-point read has begun gives none.
    const auto from = events_.begin() + static_cast<std::ptrdiff_t>(head_ + (text_taken_ > 0 && !empty() ? 1 : 0));
    return std::any_of(from, events_.end(), [](const keyecho_event& e) { return e.code_count > 0; });
}

std::optional<long> EventQueue::next_char() {
    while (!empty()) {
        // With codes_taken_ above 0 the byte read is partway through this event, whose remaining
        // codes need no making.
        if (codes_taken_ == 0 && !make_front()) continue;
        const keyecho_event& first = events_[head_];
        if (first.text_count > 0 && codes_taken_ == 0) {
            const long character = static_cast<long>(first.text[text_taken_++]);
            if (text_taken_ == first.text_count) drop_front();
            return character;
        }
        // text_taken_ is 0 here, as next_code() needs. With 1 of 2 codes taken by the byte read,
        // this gives the second.
        if (codes_taken_ < first.code_count) return next_code();
        drop_front();
    }
    return std::nullopt;
}

std::optional<keyecho_event> EventQueue::next_event(unsigned long wanted) {
    if (codes_taken_ > 0 || text_taken_ > 0) drop_front();
    while (!empty()) {
        if (!make_front()) continue;
        // Copied before the drop, which may empty the vector; an event filtered out below is gone
        // for every read.
        keyecho_event event = events_[head_];
        drop_front();
        const bool releases = (wanted & KEYECHO_WANT_RELEASES) != 0;
        if (event.type == KEYECHO_EVENT_RESIZE && !(wanted & KEYECHO_WANT_RESIZE)) continue;
        if (event.kind == KEYECHO_RELEASE && !releases) continue;
        if (event.kind == KEYECHO_REPEAT && !releases) event.kind = KEYECHO_PRESS;
        return event;
    }
    return std::nullopt;
}

} // namespace keyecho
