// keyecho --keys --json (see event_json.h).
#include "dialogue/event_json.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "dialogue/utf8.h"

namespace keyecho {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct Word {
    int value;
    std::string_view word;
};

// The table is searched by value, so the order of its rows is free. An event type added to the
// library needs a row here, or its lines carry null.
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

// The clamp keeps the loop inside the array whatever count an event carries: a negative count
// gives "[]", and one above capacity reads just the first capacity values.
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
        // High half first, two digits for each byte and no separator: 0x1B then 0x5B gives "1b5b".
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
    // Reads the first byte unchecked, so text must not be empty; the loop in json_string sees to
    // that.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1};
    const int length = utf8_length(lead);
    if (length == 0 || text.size() < static_cast<std::size_t>(length)) return {REPLACEMENT_CHARACTER, 1};
    std::array<unsigned char, 4> bytes{lead};
    for (std::size_t i = 1; i < static_cast<std::size_t>(length); ++i) {
        bytes[i] = static_cast<unsigned char>(text[i]);
        // Gives up the lead byte alone, so the byte that failed to continue it is tried again as a
        // start: 0xC3 followed by "A" becomes U+FFFD and then "A", and the letter is not lost.
        if (!utf8_continues(lead, i, bytes[i])) return {REPLACEMENT_CHARACTER, 1};
    }
    return {utf8_code_point(bytes, length), static_cast<std::size_t>(length)};
}

} // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    // Each pass removes at least one byte, even for malformed input, so the loop ends.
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
    // byte_count tells how many bytes there were and can exceed what the array holds; reading must
    // stop at the smaller of the two.
    const std::size_t kept = std::min(event.byte_count, sizeof event.bytes);
    line += ",\"kind\":" + json_word(KIND_WORDS, event.kind);
    line += ",\"name\":" + json_string(name);
    line += ",\"key\":" + std::to_string(event.key);
    line += ",\"modifiers\":" + std::to_string(event.modifiers);
    // The 4 here and for the codes is the most elements read, so it must not exceed the length of
    // either array.
    line += ",\"text\":" + json_numbers(event.text, event.text_count, 4);
    line += ",\"codes\":" + json_numbers(event.codes, event.code_count, 4);
    // Hex digits need no escaping, so the quotes are written directly instead of going through
    // json_string.
    line += R"(,"bytes":")" + hex_bytes(event.bytes, kept) + '"';
    if (event.byte_count > kept) line += ",\"byte_count\":" + std::to_string(event.byte_count);
    return line + '}';
}

} // namespace keyecho
