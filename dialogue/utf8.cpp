/*
 * Classifies, decodes, encodes and counts UTF-8, keeping no state between calls. A reader takes
 * the length from the lead, tests each later byte against it, and decodes once all have come.
 * Decoding checks nothing itself, so it relies on those two steps.
 */
#include "dialogue/utf8.h"

#include <algorithm>

namespace keyecho {

namespace {

// The leads whose second byte has a narrower range than any continuation
// byte, and what the bytes outside it would be.
struct SecondByteRange {
    unsigned char lead;
    unsigned char low;
    unsigned char high;
};
constexpr SecondByteRange NARROW_SECOND_BYTES[] = {
    {0xE0, 0xA0, 0xBF}, // below: overlong forms of U+0000-U+07FF
    {0xED, 0x80, 0x9F}, // above: the UTF-16 surrogates, U+D800-U+DFFF
    {0xF0, 0x90, 0xBF}, // below: overlong forms of U+0000-U+FFFF
    {0xF4, 0x80, 0x8F}, // above: past U+10FFFF
};

// The lead of 0 is never compared, since only the table above is searched.
constexpr SecondByteRange ANY_CONTINUATION{0, 0x80, 0xBF};

} // namespace

int utf8_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool utf8_continues(unsigned char lead, std::size_t held, unsigned char byte) {
    SecondByteRange range = ANY_CONTINUATION;
    // Only the second byte is ever narrowed: after 0xE0, 0x9F is refused there but accepted as the
    // third byte.
    if (held == 1) {
        const auto narrow = std::find_if(std::begin(NARROW_SECOND_BYTES), std::end(NARROW_SECOND_BYTES),
                                         [lead](const SecondByteRange& r) { return r.lead == lead; });
        if (narrow != std::end(NARROW_SECOND_BYTES)) range = *narrow;
    }
    return byte >= range.low && byte <= range.high;
}

char32_t utf8_code_point(const std::array<unsigned char, 4>& bytes, int length) {
    // Indexed by length, which must be 2 to 4. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    const unsigned char lead_bits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t cp = bytes[0] & lead_bits[length];
    for (int i = 1; i < length; ++i) cp = (cp << 6) | (bytes[static_cast<std::size_t>(i)] & 0x3F);
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

std::size_t utf8_characters(std::string_view text) {
    std::size_t count = 0;
    // Counts the bytes that are not 10xxxxxx, so a stray continuation byte adds nothing and a
    // cut-off character still counts as one.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

} // namespace keyecho
