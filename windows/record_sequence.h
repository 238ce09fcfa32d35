// The console's key records in the order they are read, made whole: a
// character beyond the Basic Multilingual Plane comes from the console as two
// records, its UTF-16 surrogate halves, and leaves here as one record of the
// whole code point; a press of the key last pressed, not released since, is
// marked as a repeat; each character gets the byte it has in the console's
// input code page. Needs no <windows.h>, so that the unit tests run it on
// hand-made records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "keys/key_record.h"

namespace keyecho {

// The byte a character has in the console's input code page, as the console's
// byte (A) calls give it; 0 when it has none.
using CodePageByte = unsigned char (*)(char32_t character);

// Copyable, so that a peek can run a copy over the records it sees and show
// what the reads will give, without changing what they will give.
class RecordSequence {
public:
    static constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

    explicit RecordSequence(CodePageByte byte_of) : byte_of_(byte_of) {}

    // Takes the next record read (key_record_from_input_record()) and appends
    // the records it completes to `out`: none for the first half of a
    // character, held until its second half comes; before it, a first half
    // held that its second never followed, as a lone half (U+FFFD, as any
    // unpaired surrogate is taken). Records that are no key event pass
    // straight through and leave a held half waiting.
    void add(KeyRecord record, std::deque<KeyRecord>& out) {
        if (!record.is_key_event) {
            out.push_back(record);
            return;
        }
        std::optional<KeyRecord>& held = held_first_half_[record.key_down ? 1U : 0U];
        if (is_first_half(record.unicode)) {
            if (held) finish(as_lone_half(*held), out);
            held = record;
            return;
        }
        if (is_second_half(record.unicode)) {
            finish(held ? joined(*held, record.unicode) : as_lone_half(record), out);
            held.reset();
            return;
        }
        flush_lone_halves(out);
        finish(record, out);
    }

    // Forgets held halves and the key held down: the next record starts afresh.
    void reset() { *this = RecordSequence(byte_of_); }

private:
    // A press's held half before a release's.
    void flush_lone_halves(std::deque<KeyRecord>& out) {
        for (const int key_down : {1, 0}) {
            std::optional<KeyRecord>& first_half = held_first_half_[static_cast<std::size_t>(key_down)];
            if (first_half) finish(as_lone_half(*first_half), out);
            first_half.reset();
        }
    }

    static bool is_first_half(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
    static bool is_second_half(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

    // The first half's record carries the character; both halves come from
    // the same key.
    static KeyRecord joined(KeyRecord first_half, char32_t second_half) {
        first_half.unicode = 0x10000 + ((first_half.unicode - 0xD800) << 10) + (second_half - 0xDC00);
        return first_half;
    }

    static KeyRecord as_lone_half(KeyRecord half) {
        half.unicode = REPLACEMENT_CHARACTER;
        return half;
    }

    void finish(KeyRecord record, std::deque<KeyRecord>& out) {
        record.character = record.unicode == 0 ? 0 : byte_of_(record.unicode);
        mark_repeat(record);
        out.push_back(record);
    }

    // A held key's repeats are presses of the same virtual key with no
    // release between; the keyboard repeats only the key pressed last. A
    // character the console makes up without a key of its own (virtual key 0,
    // or VK_PACKET for text sent as keystrokes) is never a repeat: pasted
    // "ee" is two presses.
    void mark_repeat(KeyRecord& record) {
        static constexpr std::uint16_t VK_PACKET_CODE = 0xE7;
        if (!record.key_down) {
            if (record.virtual_key == last_pressed_) last_pressed_ = NO_KEY;
            return;
        }
        const bool a_key_of_its_own = record.virtual_key != NO_KEY && record.virtual_key != VK_PACKET_CODE;
        record.repeat = a_key_of_its_own && record.virtual_key == last_pressed_;
        last_pressed_ = a_key_of_its_own ? record.virtual_key : NO_KEY;
    }

    static constexpr std::uint16_t NO_KEY = 0;

    CodePageByte byte_of_;
    std::array<std::optional<KeyRecord>, 2> held_first_half_{}; // by key_down: a release's halves apart
    std::uint16_t last_pressed_ = NO_KEY;                       // held down since its press, NO_KEY for none
};

} // namespace keyecho
