// The inspector's line for a key event (see event_line.h). The codes are
// named by the key-name table of key input, the key as told by the event's
// own name, so a line shows what a program reading bytes and one reading
// events each get.
#include "dialogue/event_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "dialogue/report_text.h"
#include "dialogue/utf8.h"
#include "keys/event_names.h"
#include "keys/key_names.h"

namespace keyecho {

namespace {

constexpr std::array<std::string_view, 32> CONTROL_BYTE_NAMES{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
};

// What a character is that bytes which made none type.
constexpr unsigned long REPLACEMENT_CHARACTER = 0xFFFD;

// Held or not, Shift and the locks change nothing a typed character does
// not show itself.
constexpr unsigned long SHOWN_BY_CHARACTER = KEYECHO_MOD_SHIFT | KEYECHO_MOD_CAPS_LOCK | KEYECHO_MOD_NUM_LOCK;

std::string hex(unsigned value, int digits) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%0*X", digits, value);
    return text.data();
}

std::string byte_token(unsigned char byte) {
    if (byte < CONTROL_BYTE_NAMES.size()) return std::string(CONTROL_BYTE_NAMES[byte]);
    if (byte == ' ') return "SP";
    if (byte == 127) return "DEL";
    if (byte > 127) return hex(byte, 2);
    return {static_cast<char>(byte)};
}

int code_count(const keyecho_event& event) {
    return std::clamp(event.code_count, 0, static_cast<int>(std::size(event.codes)));
}

bool is_c1_control(char32_t c) { return c >= 0x80 && c < 0xA0; }

// Whether text holds a control character, which would act on a terminal
// instead of showing.
bool holds_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        // U+0080 to U+009F: 0xC2 and a second byte below 0xA0.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
    }
    return false;
}

// A character as the inspector names it: itself, or a C1 control, which
// would act on a terminal, by its code point.
std::string character_text(char32_t c) {
    if (is_c1_control(c)) return "U+" + hex(static_cast<unsigned>(c), 4).substr(2);
    std::string text;
    append_utf8(text, c);
    return text;
}

// The event types one character beyond ASCII.
bool types_beyond_ascii(const keyecho_event& event) { return event.text_count == 1 && event.text[0] >= 0x80; }

// Whether the codes are that character: its UTF-8 bytes, or its one byte in
// a code page. Not so for bytes that made no character (U+FFFD stands in for
// them), nor for the substitute of a character a code page lacks.
bool codes_are_character(const keyecho_event& event) {
    if (!types_beyond_ascii(event)) return false;
    const int count = code_count(event);
    if (count == 1) return event.codes[0] >= 0x80 && event.text[0] != REPLACEMENT_CHARACTER;
    std::string bytes;
    append_utf8(bytes, static_cast<char32_t>(event.text[0]));
    return std::equal(bytes.begin(), bytes.end(), event.codes, event.codes + count,
                      [](char byte, int code) { return static_cast<unsigned char>(byte) == code; });
}

// Each code named on its own: the bytes of no whole character.
std::string each_code_name(const keyecho_event& event) {
    std::string names;
    for (int i = 0; i < code_count(event); ++i) names += (i > 0 ? ", " : "") + key_name(event.codes[i], -1, 0);
    return names;
}

// A character typed with no modifier but Shift and the locks says it all:
// "A" needs no "told as Shift+A". The keypad's characters do not: "0" is
// told as "keypad 0".
bool character_says_it_all(const keyecho_event& event) {
    if (event.text_count != 1 || event.key >= KEYECHO_KEY_BASE) return false;
    const bool printing = event.text[0] > ' ' && event.text[0] != 0x7F;
    return printing && (event.modifiers & ~SHOWN_BY_CHARACTER) == 0;
}

// The name the line starts with: its codes', or the event's own where it
// gives none (a release, a modifier alone, a key with no code for its
// modifiers).
std::string shown_name(const keyecho_event& event) {
    if (event.type == KEYECHO_EVENT_UNKNOWN) return "(unknown sequence)";
    std::string name = code_count(event) > 0 ? codes_name(event) : event.key != 0 ? event_name(event) : "";
    return name.empty() || holds_control(name) ? "(unknown key)" : name;
}

} // namespace

std::string readable_bytes(const unsigned char* kept, std::size_t kept_count, std::size_t total) {
    std::string text;
    for (std::size_t i = 0; i < kept_count; ++i) {
        if (i > 0) text += ' ';
        text += byte_token(kept[i]);
    }
    if (total > kept_count) text += " ... (" + std::to_string(total) + " bytes)";
    return text;
}

std::string delivered_text(const keyecho_event& event) {
    if (event.byte_count > 0)
        return readable_bytes(event.bytes, std::min(event.byte_count, sizeof event.bytes), event.byte_count);
    return "scan " + std::to_string(event.scan_code) + "  flags " + hex(event.control_state, 4);
}

std::string codes_text(const keyecho_event& event) {
    std::string text;
    for (int i = 0; i < code_count(event); ++i) text += (i > 0 ? " " : "") + std::to_string(event.codes[i]);
    return text.empty() ? "(nothing)" : text;
}

std::string codes_name(const keyecho_event& event) {
    const int count = code_count(event);
    if (count == 0) return {};
    if (codes_are_character(event)) return character_text(static_cast<char32_t>(event.text[0]));
    if (types_beyond_ascii(event)) return each_code_name(event);
    return key_name(event.codes[0], count > 1 ? event.codes[1] : -1, static_cast<std::uint32_t>(event.control_state));
}

std::string told_name(const keyecho_event& event) {
    // A key known by nothing (key 0) is told as nothing either.
    if (event.type != KEYECHO_EVENT_KEY || event.key == 0 || event.byte_count == 1 || character_says_it_all(event))
        return {};
    std::string told = event_name(event);
    return told == shown_name(event) || holds_control(told) ? std::string() : told;
}

std::string inspector_line(const keyecho_event& event) {
    if (event.type == KEYECHO_EVENT_RESIZE) return {};
    std::string line = shown_name(event);
    // A character takes one column and may take more than one byte.
    const std::size_t extra_bytes = line.size() - utf8_characters(line);
    pad_to(line, CODES_COLUMN + extra_bytes);
    line += codes_text(event);
    pad_to(line, SOURCE_COLUMN + extra_bytes);
    line += delivered_text(event);
    if (const std::string told = told_name(event); !told.empty()) line += "  told as " + told;
    return line;
}

} // namespace keyecho
