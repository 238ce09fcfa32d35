// UTF-8 by its definition: the shortest form only, no surrogates, nothing
// past U+10FFFF.
#include "keys/utf8_code_points.h"

#include <array>
#include <cstddef>

namespace keyecho {

namespace {

// How many bytes the character that lead starts has; 0 where no character
// starts (a continuation byte, the overlong leads 0xC0 and 0xC1, 0xF5-0xFF).
std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return lead < 0xF5 ? 4 : 0;
}

// The smallest code point each length may encode: anything less is an
// overlong form.
constexpr std::array<unsigned long, 5> SMALLEST_OF_LENGTH{0, 0, 0x80, 0x800, 0x10000};

} // namespace

bool is_scalar_value(unsigned long c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

void append_utf8(std::string& out, unsigned long c) {
    const auto byte = [&out](unsigned long b) { out += static_cast<char>(b); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | c >> 6);
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        byte(0xE0 | c >> 12);
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | c >> 18);
        byte(0x80 | (c >> 12 & 0x3F));
        byte(0x80 | (c >> 6 & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

std::optional<unsigned long> only_utf8_character(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = utf8_length(lead);
    if (length == 0 || text.size() != length) return std::nullopt;
    unsigned long c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (const char next : text.substr(1)) {
        const auto byte = static_cast<unsigned char>(next);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        c = c << 6 | (byte & 0x3Fu);
    }
    if (c < SMALLEST_OF_LENGTH[length] || !is_scalar_value(c)) return std::nullopt;
    return c;
}

} // namespace keyecho
