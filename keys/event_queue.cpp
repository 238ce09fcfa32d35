// The queue of events every read takes from (see event_queue.h).
#include "keys/event_queue.h"

#include <algorithm>

namespace keyecho {

void EventQueue::push(const std::vector<keyecho_event>& events) {
    events_.insert(events_.end(), events.begin(), events.end());
}

void EventQueue::clear() {
    events_.clear();
    codes_taken_ = text_taken_ = 0;
}

void EventQueue::drop_front() {
    events_.pop_front();
    codes_taken_ = text_taken_ = 0;
}

bool EventQueue::has_code() const {
    // The rest of an event whose text a code-point read has begun gives none.
    const auto from = events_.begin() + (text_taken_ > 0 ? 1 : 0);
    return std::any_of(from, events_.end(), [](const keyecho_event& e) { return e.code_count > 0; });
}

std::optional<int> EventQueue::next_code() {
    while (!events_.empty()) {
        const keyecho_event& first = events_.front();
        if (codes_taken_ < first.code_count && text_taken_ == 0) {
            const int code = first.codes[codes_taken_++];
            if (codes_taken_ == first.code_count) drop_front();
            return code;
        }
        drop_front();
    }
    return std::nullopt;
}

std::optional<long> EventQueue::next_char() {
    while (!events_.empty()) {
        const keyecho_event& first = events_.front();
        if (first.text_count > 0 && codes_taken_ == 0) {
            const long character = static_cast<long>(first.text[text_taken_++]);
            if (text_taken_ == first.text_count) drop_front();
            return character;
        }
        if (codes_taken_ < first.code_count) return next_code();
        drop_front();
    }
    return std::nullopt;
}

std::optional<keyecho_event> EventQueue::next_event(unsigned long wanted) {
    if (codes_taken_ > 0 || text_taken_ > 0) drop_front();
    while (!events_.empty()) {
        keyecho_event event = events_.front();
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
