// Code points and their UTF-8 form, for the key names that hold a character
// ("é", "Ctrl+€") and the reading of such names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace keyecho {

// A Unicode scalar value: a code point below U+110000 that is no surrogate.
bool is_scalar_value(unsigned long c);

// Appends a scalar value, encoded in UTF-8.
void append_utf8(std::string& out, unsigned long c);

// The scalar value of a text that is exactly one well-formed UTF-8
// character; nullopt for anything else (more or fewer characters, a
// character cut short, an overlong form, a surrogate).
std::optional<unsigned long> only_utf8_character(std::string_view text);

} // namespace keyecho
