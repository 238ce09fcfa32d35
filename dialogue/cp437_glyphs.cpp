// The glyph the console draws for each byte, code page 437: a picture for
// the control bytes and 127, which the code page itself leaves to ASCII, and
// the code page's own characters for the rest. One row per control byte.
#include "dialogue/cp437_glyphs.h"

#include <array>

#include "keys/code_pages.h"

namespace keyecho {

namespace {

constexpr std::array<char32_t, 32> CONTROL_PICTURES = {
    0x0020, //   0 space
    0x263A, //   1 white smiling face
    0x263B, //   2 black smiling face
    0x2665, //   3 black heart suit
    0x2666, //   4 black diamond suit
    0x2663, //   5 black club suit
    0x2660, //   6 black spade suit
    0x2022, //   7 bullet
    0x25D8, //   8 inverse bullet
    0x25CB, //   9 white circle
    0x25D9, //  10 inverse white circle
    0x2642, //  11 male sign
    0x2640, //  12 female sign
    0x266A, //  13 eighth note
    0x266B, //  14 beamed eighth notes
    0x263C, //  15 white sun with rays
    0x25BA, //  16 black right-pointing pointer
    0x25C4, //  17 black left-pointing pointer
    0x2195, //  18 up down arrow
    0x203C, //  19 double exclamation mark
    0x00B6, //  20 pilcrow sign
    0x00A7, //  21 section sign
    0x25AC, //  22 black rectangle
    0x21A8, //  23 up down arrow with base
    0x2191, //  24 upwards arrow
    0x2193, //  25 downwards arrow
    0x2192, //  26 rightwards arrow
    0x2190, //  27 leftwards arrow
    0x221F, //  28 right angle
    0x2194, //  29 left right arrow
    0x25B2, //  30 black up-pointing triangle
    0x25BC, //  31 black down-pointing triangle
};

constexpr char32_t DELETE_PICTURE = 0x2302; // 127 house

} // namespace

char32_t cp437_glyph(unsigned char byte) {
    if (byte < CONTROL_PICTURES.size()) return CONTROL_PICTURES[byte];
    if (byte == 127) return DELETE_PICTURE;
    return code_page_character(437, byte);
}

} // namespace keyecho
