// The events read from the console and not yet handed out, and how far into
// the first one the byte read or the code-point read has got. Every read
// takes from this one queue, so a key taken by one read is not taken again
// by another. An event the byte read queued ahead is made whole only when
// a read asks for it whole: until then it is its codes and its record.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/record_codes.h"
#include "keys/record_event.h"

namespace keyecho {

class EventQueue {
public:
    // Where the reads add events: at the end of the queue.
    std::vector<keyecho_event>& back() { return events_; }
    // Room for records read ahead of the reads, to be queued unmade from
    // there: none while an event queued unmade from it is still to be taken.
    std::span<ConsoleEvent> ahead_room() {
        if (unmade_head_ < unmade_.size()) return {};
        unmade_.clear();
        unmade_head_ = 0;
        return ahead_;
    }
    // Adds the event of the record at index in that room, which gives its
    // codes alone (see EventBuilder::codes_alone()), as those codes, to be
    // made from the record in the same code page if a read asks for it
    // whole.
    void push_unmade(const KeyCodes& codes, std::size_t index, int code_page) {
        give_codes(events_.emplace_back(UNMADE_EVENT), codes);
        unmade_.push_back({index, code_page});
    }
    // The same for a whole character a terminal sent as the records of its
    // bytes from index on (EventBuilder::whole_character()), made as the
    // builder makes it.
    void push_unmade_character(std::size_t index, const std::array<unsigned char, 4>& bytes, std::size_t length,
                               int code_page);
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
    // An event not yet made: its record is the next of unmade_. Copied from
    // a ready one, cheaper than one cleared and filled.
    static constexpr int UNMADE = -1;
    static constexpr keyecho_event UNMADE_EVENT = {0, UNMADE, 0, 0, 0, {}, 0, {-1, -1, -1, -1}, 0, 0,
                                                   0, {},     0, 0, 0, 0,  0};
    struct Unmade {
        std::size_t index; // of its record in ahead_; a character's first byte's, with all its bytes
        int code_page;
        std::array<unsigned char, 4> character{};
        std::size_t character_length = 0; // 0: no character joined
    };

    void drop_front() {
        if (events_[head_].type == UNMADE) ++unmade_head_;
        if (++head_ == events_.size()) {
            events_.clear();
            head_ = 0;
            unmade_.clear();
            unmade_head_ = 0;
        }
        codes_taken_ = text_taken_ = 0;
    }
    // Makes the first event whole if it is not yet: false for a record
    // that tells of nothing, which is then dropped.
    bool make_front();

    // The events from head_ on are the queue's; the ones before it were
    // handed out. Emptied, it starts again at the front, so that a burst of
    // keys reuses the room the last one made.
    std::vector<keyecho_event> events_;
    std::size_t head_ = 0;
    int codes_taken_ = 0; // of the first event
    int text_taken_ = 0;
    std::vector<Unmade> unmade_; // from unmade_head_ on, in the order of their events
    std::size_t unmade_head_ = 0;
    std::array<ConsoleEvent, 64> ahead_{};
    RecordEvents made_;
};

} // namespace keyecho
