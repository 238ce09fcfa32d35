// Events from records (see event_builder.h). A character's UTF-8 bytes are
// joined here, not in the terminal's decoder, so that the byte read still
// gives each byte the moment it is read: the event's codes are those bytes.
#include "keys/event_builder.h"

#include <algorithm>
#include <optional>
#include <string>

#include "keys/code_pages.h"
#include "keys/record_codes.h"
#include "keys/record_event.h"
#include "keys/utf8_code_points.h"

namespace keyecho {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the character a lead byte starts; 0 for a byte that starts
// none (a continuation, or a lead of an overlong or too large form).
std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The bytes a lead allows second: none that would make an overlong form, a
// surrogate or a code point beyond U+10FFFF.
bool fits_as_second(unsigned char lead, unsigned char second) {
    if (!is_continuation(second)) return false;
    if (lead == 0xE0) return second >= 0xA0;
    if (lead == 0xED) return second <= 0x9F;
    if (lead == 0xF0) return second >= 0x90;
    if (lead == 0xF4) return second <= 0x8F;
    return true;
}

char32_t decode_utf8(const unsigned char* bytes, std::size_t length) {
    static constexpr unsigned char LEAD_BITS[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t c = bytes[0] & LEAD_BITS[length];
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (bytes[i] & 0x3F);
    return c;
}

void set_codes(keyecho_event& event, const unsigned char* bytes, std::size_t count) {
    event.code_count = static_cast<int>(std::min(count, std::size(event.codes)));
    for (int i = 0; i < event.code_count; ++i) event.codes[i] = bytes[i];
}

void set_text_codes(keyecho_event& event, char32_t character, int code_page) {
    if (code_page != 0) {
        const unsigned char byte = code_page_byte(code_page, character).value_or(CODE_PAGE_SUBSTITUTE);
        set_codes(event, &byte, 1);
        return;
    }
    std::string bytes;
    append_utf8(bytes, character);
    set_codes(event, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace

void event_codes(keyecho_event& event, const KeyRecord& record, int code_page) {
    std::fill(std::begin(event.codes), std::end(event.codes), -1);
    event.code_count = 0;
    const std::optional<KeyCodes> codes = codes_in_code_page(record, code_page);
    if (!codes) {
        // A character the record carries only as a code point (kitty's
        // number for a key no US key types, a console reading UTF-8) still
        // reaches the byte read: as its UTF-8 bytes, or its code-page byte.
        if (record.is_key_event && record.key_down && event.text_count == 1)
            set_text_codes(event, event.text[0], code_page);
        return;
    }
    give_codes(event, *codes);
}

std::vector<keyecho_event> EventBuilder::add(const ConsoleEvent& event) {
    std::vector<keyecho_event> events;
    add(event, events);
    return events;
}

void EventBuilder::add(const ConsoleEvent& event, std::vector<keyecho_event>& events) {
    if (joins_as_byte(event.record)) {
        add_byte(event, events, false);
        return;
    }
    flush(events);
    // Made where it stays: an event is copied nowhere on its way to a read.
    made_.append(events, event, current_code_page());
}

void EventBuilder::add_for_codes(const ConsoleEvent& event, std::vector<keyecho_event>& events) {
    if (const std::optional<KeyCodes> codes = codes_alone(event.record, current_code_page())) {
        give_codes(events.emplace_back(), *codes);
        return;
    }
    if (joins_as_byte(event.record) && !holding()) {
        add_byte(event, events, true);
        return;
    }
    add(event, events);
}

std::vector<keyecho_event> EventBuilder::flush() {
    std::vector<keyecho_event> events;
    flush(events);
    return events;
}

void EventBuilder::flush(std::vector<keyecho_event>& events) {
    if (!holding()) return;
    append_held_as_broken(events);
    held_count_ = 0;
}

// Each byte that cannot go on the character held breaks it off: the held
// bytes become one broken character, and the byte is looked at afresh.
void EventBuilder::add_byte(const ConsoleEvent& event, std::vector<keyecho_event>& events, bool codes_only) {
    const unsigned char byte = event.record.character;
    if (holding()) {
        const bool goes_on = held_count_ == 1 ? fits_as_second(held_[0], byte) : is_continuation(byte);
        if (goes_on) {
            held_[held_count_++] = byte;
            add_source_bytes(held_event_, event.source);
            if (held_count_ == expected_) {
                append_held_as_character(events);
                held_count_ = 0;
            }
            return;
        }
        flush(events);
    }
    start(event, utf8_length(byte), codes_only);
    if (expected_ == 0) flush(events);
}

void EventBuilder::start(const ConsoleEvent& event, std::size_t length, bool codes_only) {
    held_[0] = event.record.character;
    held_count_ = 1;
    expected_ = length;
    held_codes_only_ = codes_only;
    // The lead byte's own codes go: the character's replace them.
    if (codes_only || !made_.fill(held_event_, event, current_code_page())) held_event_ = blank_event();
}

// U+FFFD for text; the codes are the bytes as the byte read gives them, so
// that none is lost, or with a code page the one byte any character is.
void EventBuilder::append_held_as_broken(std::vector<keyecho_event>& events) const {
    keyecho_event& event = events.emplace_back(held_event_);
    if (held_codes_only_) {
        set_character_codes(event, REPLACEMENT_CHARACTER, held_.data(), held_count_, current_code_page());
        return;
    }
    event.key = REPLACEMENT_CHARACTER;
    event.text[0] = REPLACEMENT_CHARACTER;
    event.text_count = 1;
    set_character_codes(event, REPLACEMENT_CHARACTER, held_.data(), held_count_, current_code_page());
}

void EventBuilder::append_held_as_character(std::vector<keyecho_event>& events) const {
    keyecho_event& event = events.emplace_back(held_event_);
    if (held_codes_only_) {
        set_character_codes(event, decode_utf8(held_.data(), held_count_), held_.data(), held_count_,
                            current_code_page());
        return;
    }
    make_character(event, held_.data(), held_count_, current_code_page());
}

void EventBuilder::make_character(keyecho_event& event, const unsigned char* bytes, std::size_t count, int code_page) {
    const char32_t character = decode_utf8(bytes, count);
    event.key = character_key(character, 0, event.modifiers);
    event.text[0] = character;
    event.text_count = 1;
    set_character_codes(event, character, bytes, count, code_page);
}

void EventBuilder::character_codes(keyecho_event& event, const unsigned char* bytes, std::size_t count, int code_page) {
    set_character_codes(event, decode_utf8(bytes, count), bytes, count, code_page);
}

void EventBuilder::set_character_codes(keyecho_event& event, char32_t character, const unsigned char* bytes,
                                       std::size_t count, int code_page) {
    if (code_page == 0) {
        set_codes(event, bytes, count);
        return;
    }
    const unsigned char byte = code_page_byte(code_page, character).value_or(CODE_PAGE_SUBSTITUTE);
    set_codes(event, &byte, 1);
}

std::size_t EventBuilder::whole_character(std::span<const ConsoleEvent> records, std::array<unsigned char, 4>& bytes) {
    if (records.empty() || !joins_as_byte(records[0].record)) return 0;
    bytes[0] = records[0].record.character;
    const std::size_t length = utf8_length(bytes[0]);
    if (length == 0 || records.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const KeyRecord& next = records[i].record;
        bytes[i] = next.character;
        const bool goes_on = i == 1 ? fits_as_second(bytes[0], bytes[1]) : is_continuation(bytes[i]);
        if (!joins_as_byte(next) || !goes_on) return 0;
    }
    return length;
}

} // namespace keyecho
