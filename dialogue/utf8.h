// UTF-8 as the dialogue reads and writes it: the echo (terminal_display.cpp)
// holds the first bytes of a character back until it is whole, by which
// bytes start a character and which may follow them, and the reports count
// and check the characters they write.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace keyecho {

// How many bytes the character that lead starts has, 2 to 4; 0 when lead
// starts no character of more than one byte (ASCII, a continuation byte, the
// overlong leads 0xC0 and 0xC1, and 0xF5-0xFF).
int utf8_length(unsigned char lead);

// Whether byte may follow the first `held` bytes (one or more) of a
// character that lead starts. Any continuation byte may, except as the
// second byte after the four leads whose second byte alone rules out
// overlong forms, UTF-16 surrogates and code points past U+10FFFF.
bool utf8_continues(unsigned char lead, std::size_t held, unsigned char byte);

// The code point of a whole character of `length` bytes.
char32_t utf8_code_point(const std::array<unsigned char, 4>& bytes, int length);

// Appends a code point, encoded in UTF-8.
void append_utf8(std::string& out, char32_t cp);

// The characters of a UTF-8 text: the columns it takes on a terminal where
// each is one column wide, as every character keyecho writes in its reports
// is.
std::size_t utf8_characters(std::string_view text);

} // namespace keyecho
