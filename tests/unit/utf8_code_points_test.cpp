// UTF-8 at the edges of each length, and the forms that are not UTF-8.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "keys/utf8_code_points.h"

namespace keyecho {
namespace {

struct Utf8Case {
    unsigned long code_point;
    std::string bytes;
};

const Utf8Case WELL_FORMED[] = {
    {0x00, std::string(1, '\0')},
    {0x7F, "\x7F"},
    {0x80, "\xC2\x80"},
    {0xE9, "\xC3\xA9"},
    {0x7FF, "\xDF\xBF"},
    {0x800, "\xE0\xA0\x80"},
    {0xD7FF, "\xED\x9F\xBF"},
    {0xE000, "\xEE\x80\x80"},
    {0xFFFD, "\xEF\xBF\xBD"},
    {0x10000, "\xF0\x90\x80\x80"},
    {0x10FFFF, "\xF4\x8F\xBF\xBF"},
};

TEST(Utf8CodePoints, EncodeAndReadBackEachLengthAtItsEdges) {
    for (const Utf8Case& c : WELL_FORMED) {
        std::string encoded;
        append_utf8(encoded, c.code_point);
        EXPECT_EQ(encoded, c.bytes) << std::hex << c.code_point;
        EXPECT_EQ(only_utf8_character(c.bytes), std::optional(c.code_point)) << std::hex << c.code_point;
    }
}

TEST(Utf8CodePoints, ReadNothingButExactlyOneWellFormedCharacter) {
    for (const std::string bytes : {
             "",
             "ab",               // two characters
             "\xC3",             // cut short
             "\xE2\x82",         // cut short
             "\x80",             // a continuation byte alone
             "\xC3\xA9\xA9",     // one continuation too many
             "\xC3\x41",         // no continuation where one is due
             "\xC0\xBA",         // overlong, lead never used
             "\xE0\x9F\xBF",     // overlong three-byte form
             "\xF0\x8F\xBF\xBF", // overlong four-byte form
             "\xED\xA0\x80",     // a surrogate
             "\xF4\x90\x80\x80", // past U+10FFFF
             "\xF5\x80\x80\x80", // a lead no character has
         })
        EXPECT_EQ(only_utf8_character(bytes), std::nullopt) << testing::PrintToString(bytes);
    EXPECT_FALSE(is_scalar_value(0xDC00));
    EXPECT_FALSE(is_scalar_value(0x110000));
}

} // namespace
} // namespace keyecho
