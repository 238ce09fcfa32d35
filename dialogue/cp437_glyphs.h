// Code page 437: how the console draws each byte.
#pragma once

namespace keyecho {

// The Unicode character the console draws for byte (0 as a blank).
char32_t cp437_glyph(unsigned char byte);

} // namespace keyecho
