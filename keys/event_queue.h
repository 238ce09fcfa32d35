// The events read from the console and not yet handed out, and how far into
// the first one the byte read or the code-point read has got. Every read
// takes from this one queue, so a key taken by one read is not taken again
// by another.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "keyecho/console.h"

namespace keyecho {

class EventQueue {
public:
    // Where the reads add events: at the end of the queue.
    std::vector<keyecho_event>& back() { return events_; }
    void clear();
    bool empty() const { return head_ == events_.size(); }

    // True when next_code() would give a code.
    bool has_code() const;

    // The next byte code, dropping events that give none (releases,
    // resizes, unknown sequences). Inline: the byte read asks here for
    // each code, and once more before each record it reads.
    std::optional<int> next_code() {
        while (!empty()) {
            const keyecho_event& first = events_[head_];
            if (codes_taken_ < first.code_count && text_taken_ == 0) {
                const int code = first.codes[codes_taken_++];
                if (codes_taken_ == first.code_count) drop_front();
                return code;
            }
            drop_front();
        }
        return std::nullopt;
    }

    // The next code point of an event's text, or, for an event without
    // text, its next code; an event the byte read has begun goes on with
    // its codes.
    std::optional<long> next_char();

    // The next whole event that wanted (KEYECHO_WANT_*) lets through,
    // dropping what is left of an event another read has begun. A repeat
    // not wanted is a press, as terminals that cannot tell send it.
    std::optional<keyecho_event> next_event(unsigned long wanted);

private:
    void drop_front() {
        if (++head_ == events_.size()) {
            events_.clear();
            head_ = 0;
        }
        codes_taken_ = text_taken_ = 0;
    }

    // The events from head_ on are the queue's; the ones before it were
    // handed out. Emptied, it starts again at the front, so that a burst of
    // keys reuses the room the last one made.
    std::vector<keyecho_event> events_;
    std::size_t head_ = 0;
    int codes_taken_ = 0; // of the first event
    int text_taken_ = 0;
};

} // namespace keyecho
