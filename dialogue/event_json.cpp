// keyecho --keys --json (see event_json.h).
#include "dialogue/event_json.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "dialogue/inspector.h"
#include "dialogue/utf8.h"

#include "keys/key_input.h"
#include "keys/key_names.h"
#include "keys/named_keys.h"

namespace keyecho {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct Word {
    int value;
    std::string_view word;
};

constexpr std::array TYPE_WORDS{
    Word{KEYECHO_EVENT_KEY, "key"},
    Word{KEYECHO_EVENT_RESIZE, "resize"},
    Word{KEYECHO_EVENT_UNKNOWN, "unknown"},
};

constexpr std::array KIND_WORDS{
    Word{KEYECHO_PRESS, "press"},
    Word{KEYECHO_REPEAT, "repeat"},
    Word{KEYECHO_RELEASE, "release"},
};

// A JSON string of the word for value, or null for a value no word has.
template <std::size_t N> std::string json_word(const std::array<Word, N>& words, int value) {
    const auto found = std::find_if(words.begin(), words.end(), [value](const Word& w) { return w.value == value; });
    return found == words.end() ? "null" : json_string(found->word);
}

template <typename T> std::string json_numbers(const T* values, int count, int capacity) {
    std::string text = "[";
    for (int i = 0; i < std::clamp(count, 0, capacity); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(values[i]);
    }
    return text + ']';
}

std::string hex_bytes(const unsigned char* bytes, std::size_t count) {
    static constexpr std::string_view DIGITS = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 0xF];
    }
    return text;
}

// C0 and C1 controls and DEL: escaped, so that a line never moves a
// terminal it is shown on, nor breaks a reader that takes it for text.
bool escaped_as_code(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

void append_escaped(std::string& out, char32_t c) {
    if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (escaped_as_code(c)) {
        std::array<char, 8> code{};
        std::snprintf(code.data(), code.size(), "\\u%04x", static_cast<unsigned>(c));
        out += code.data();
    } else {
        append_utf8(out, c);
    }
}

// The character text starts with and its length in bytes: U+FFFD and 1 for
// a byte that starts no whole UTF-8 character.
std::pair<char32_t, std::size_t> next_character(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1};
    const int length = utf8_length(lead);
    if (length == 0 || text.size() < static_cast<std::size_t>(length)) return {REPLACEMENT_CHARACTER, 1};
    std::array<unsigned char, 4> bytes{lead};
    for (std::size_t i = 1; i < static_cast<std::size_t>(length); ++i) {
        bytes[i] = static_cast<unsigned char>(text[i]);
        if (!utf8_continues(lead, i, bytes[i])) return {REPLACEMENT_CHARACTER, 1};
    }
    return {utf8_code_point(bytes, length), static_cast<std::size_t>(length)};
}

} // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const auto [c, length] = next_character(text);
        append_escaped(out, c);
        text.remove_prefix(length);
    }
    return out + '"';
}

std::string event_json(const keyecho_event& event, std::string_view name) {
    std::string line = "{\"type\":" + json_word(TYPE_WORDS, event.type);
    if (event.type == KEYECHO_EVENT_RESIZE)
        return line + ",\"columns\":" + std::to_string(event.columns) + ",\"rows\":" + std::to_string(event.rows) + '}';
    const std::size_t kept = std::min(event.byte_count, sizeof event.bytes);
    line += ",\"kind\":" + json_word(KIND_WORDS, event.kind);
    line += ",\"name\":" + json_string(name);
    line += ",\"key\":" + std::to_string(event.key);
    line += ",\"modifiers\":" + std::to_string(event.modifiers);
    line += ",\"text\":" + json_numbers(event.text, event.text_count, 4);
    line += ",\"codes\":" + json_numbers(event.codes, event.code_count, 4);
    line += ",\"bytes\":\"" + hex_bytes(event.bytes, kept) + '"';
    if (event.byte_count > kept) line += ",\"byte_count\":" + std::to_string(event.byte_count);
    return line + '}';
}

// ---------------------------------------------------------------------------
// Where the event builder plugs in: until it does, the events are formed
// from the records here, a record each, a UTF-8 character's bytes joined.

namespace {

constexpr unsigned long MODIFIERS_OF_STATE[][2] = {
    {SHIFT_PRESSED, KEYECHO_MOD_SHIFT},
    {LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED, KEYECHO_MOD_ALT},
    {LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED, KEYECHO_MOD_CTRL},
    {CAPSLOCK_ON, KEYECHO_MOD_CAPS_LOCK},
    {NUMLOCK_ON, KEYECHO_MOD_NUM_LOCK},
};

unsigned long modifiers_of(const KeyRecord& record) {
    unsigned long modifiers = record.told_modifiers;
    for (const auto& [state, modifier] : MODIFIERS_OF_STATE)
        if ((record.control_state & state) != 0) modifiers |= modifier;
    return modifiers;
}

// The named key whose scan code the record has, if any.
unsigned long named_key_of(const KeyRecord& record) {
    const bool enhanced = (record.control_state & ENHANCED_KEY) != 0;
    for (int key = KEY_NONE + 1; key < NAMED_KEY_COUNT; ++key) {
        const KeyIdentity& identity = console_key(static_cast<NamedKey>(key));
        if (identity.scan_code == record.scan_code && identity.enhanced == enhanced)
            return KEYECHO_KEY_BASE + static_cast<unsigned long>(key);
    }
    return 0;
}

void add_bytes(keyecho_event& event, const SourceBytes& source) {
    const std::size_t room = sizeof event.bytes - std::min(event.byte_count, sizeof event.bytes);
    const std::size_t copied = std::min(source.kept, room);
    std::copy_n(source.bytes.begin(), copied, event.bytes + (sizeof event.bytes - room));
    event.byte_count += source.total;
}

void add_codes(keyecho_event& event, const KeyRecord& record) {
    const std::optional<KeyCodes> codes = codes_for_record(record);
    if (!codes) return;
    for (const int code : {codes->first, codes->second})
        if (code >= 0 && event.code_count < 4) event.codes[event.code_count++] = code;
}

keyecho_event key_event_of(const KeyRecord& record) {
    keyecho_event event{};
    event.size = sizeof event;
    event.type = KEYECHO_EVENT_KEY;
    event.kind = !record.key_down ? KEYECHO_RELEASE : record.repeat ? KEYECHO_REPEAT : KEYECHO_PRESS;
    event.modifiers = modifiers_of(record);
    const char32_t c = record.unicode != 0 ? record.unicode : record.character;
    event.key = named_key_of(record);
    if (event.key == 0 && c >= 1 && c <= 26) {
        event.key = 'a' + c - 1; // a control character is its letter with Ctrl
        event.modifiers |= KEYECHO_MOD_CTRL;
    } else if (event.key == 0) {
        event.key = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    }
    const bool types_text = c >= 0x20 && c != 0x7F && (event.modifiers & (KEYECHO_MOD_CTRL | KEYECHO_MOD_ALT)) == 0;
    if (types_text && record.key_down) event.text[event.text_count++] = c;
    add_codes(event, record);
    return event;
}

keyecho_event event_of(const ConsoleEvent& console_event) {
    const KeyRecord& record = console_event.record;
    keyecho_event event{};
    if (record.is_key_event) event = key_event_of(record);
    event.size = sizeof event;
    if (!record.is_key_event) event.type = record.is_resize ? KEYECHO_EVENT_RESIZE : KEYECHO_EVENT_UNKNOWN;
    if (!record.is_key_event) event.kind = KEYECHO_PRESS;
    event.columns = record.columns;
    event.rows = record.rows;
    add_bytes(event, console_event.source);
    return event;
}

// The inspector's name, or the key as the terminal told it where that says
// more (every modifier it told).
std::string name_of(const ConsoleEvent& event) {
    std::string told = told_key_name(event);
    return told.empty() ? record_key_name(event.record) : told;
}

} // namespace

std::vector<std::string> EventJsonLines::add(const ConsoleEvent& event) {
    const KeyRecord& record = event.record;
    const bool one_byte = record.is_key_event && event.source.total == 1;
    const unsigned char byte = event.source.bytes[0];
    std::vector<std::string> lines;
    if (held_ > 0) {
        if (one_byte && utf8_continues(bytes_[0], held_, byte)) {
            bytes_[held_++] = byte;
            add_bytes(character_, event.source);
            add_codes(character_, record);
            return held_ < length_ ? lines : line_of_held();
        }
        lines = give_up();
    }
    if (const int length = one_byte ? utf8_length(byte) : 0; length > 0) {
        character_ = event_of(event);
        character_.text_count = 0;
        bytes_[0] = byte;
        held_ = 1;
        length_ = static_cast<std::size_t>(length);
        return lines;
    }
    lines.push_back(event_json(event_of(event), name_of(event)));
    return lines;
}

std::vector<std::string> EventJsonLines::line_of_held() {
    const char32_t c = utf8_code_point(bytes_, static_cast<int>(length_));
    character_.key = c;
    character_.text[0] = c;
    character_.text_count = 1;
    std::string name;
    append_utf8(name, c);
    held_ = 0;
    return {event_json(character_, name)};
}

// A character broken off types U+FFFD, with the bytes and codes it came as.
std::vector<std::string> EventJsonLines::give_up() {
    if (held_ == 0) return {};
    character_.key = REPLACEMENT_CHARACTER;
    character_.text[0] = REPLACEMENT_CHARACTER;
    character_.text_count = 1;
    std::string name;
    append_utf8(name, REPLACEMENT_CHARACTER);
    held_ = 0;
    return {event_json(character_, name)};
}

} // namespace keyecho
