// The key and modifiers that type each ASCII byte on a US keyboard. A
// terminal sends only the byte, so this is how a byte is given the scan code
// a console would report for it.
#include "keys/us_keyboard.h"

#include <array>

namespace keyecho {

namespace {

constexpr std::uint32_t NONE = 0;
constexpr std::uint32_t SHIFT = SHIFT_PRESSED;
constexpr std::uint32_t CTRL = LEFT_CTRL_PRESSED;

struct TypingKey {
    std::uint16_t scan_code;
    std::uint32_t modifiers;
};

// clang-format off
const std::array<TypingKey, 128> US_KEYBOARD{{
    // scan modifiers          byte
    { 3, CTRL},          //   0 Ctrl+2
    {30, CTRL},          //   1 Ctrl+A
    {48, CTRL},          //   2 Ctrl+B
    {46, CTRL},          //   3 Ctrl+C
    {32, CTRL},          //   4 Ctrl+D
    {18, CTRL},          //   5 Ctrl+E
    {33, CTRL},          //   6 Ctrl+F
    {34, CTRL},          //   7 Ctrl+G
    {35, CTRL},          //   8 Ctrl+H
    {15, NONE},          //   9 Tab
    {36, CTRL},          //  10 Ctrl+J
    {37, CTRL},          //  11 Ctrl+K
    {38, CTRL},          //  12 Ctrl+L
    {28, NONE},          //  13 Enter
    {49, CTRL},          //  14 Ctrl+N
    {24, CTRL},          //  15 Ctrl+O
    {25, CTRL},          //  16 Ctrl+P
    {16, CTRL},          //  17 Ctrl+Q
    {19, CTRL},          //  18 Ctrl+R
    {31, CTRL},          //  19 Ctrl+S
    {20, CTRL},          //  20 Ctrl+T
    {22, CTRL},          //  21 Ctrl+U
    {47, CTRL},          //  22 Ctrl+V
    {17, CTRL},          //  23 Ctrl+W
    {45, CTRL},          //  24 Ctrl+X
    {21, CTRL},          //  25 Ctrl+Y
    {44, CTRL},          //  26 Ctrl+Z
    { 1, NONE},          //  27 Escape
    {43, CTRL},          //  28 Ctrl+backslash
    {27, CTRL},          //  29 Ctrl+]
    { 7, CTRL | SHIFT},  //  30 Ctrl+^
    {12, CTRL | SHIFT},  //  31 Ctrl+_
    {57, NONE},          //  32 Space
    { 2, SHIFT},         //  33 '!'
    {40, SHIFT},         //  34 '"'
    { 4, SHIFT},         //  35 '#'
    { 5, SHIFT},         //  36 '$'
    { 6, SHIFT},         //  37 '%'
    { 8, SHIFT},         //  38 '&'
    {40, NONE},          //  39 '\''
    {10, SHIFT},         //  40 '('
    {11, SHIFT},         //  41 ')'
    { 9, SHIFT},         //  42 '*'
    {13, SHIFT},         //  43 '+'
    {51, NONE},          //  44 ','
    {12, NONE},          //  45 '-'
    {52, NONE},          //  46 '.'
    {53, NONE},          //  47 '/'
    {11, NONE},          //  48 '0'
    { 2, NONE},          //  49 '1'
    { 3, NONE},          //  50 '2'
    { 4, NONE},          //  51 '3'
    { 5, NONE},          //  52 '4'
    { 6, NONE},          //  53 '5'
    { 7, NONE},          //  54 '6'
    { 8, NONE},          //  55 '7'
    { 9, NONE},          //  56 '8'
    {10, NONE},          //  57 '9'
    {39, SHIFT},         //  58 ':'
    {39, NONE},          //  59 ';'
    {51, SHIFT},         //  60 '<'
    {13, NONE},          //  61 '='
    {52, SHIFT},         //  62 '>'
    {53, SHIFT},         //  63 '?'
    { 3, SHIFT},         //  64 '@'
    {30, SHIFT},         //  65 'A'
    {48, SHIFT},         //  66 'B'
    {46, SHIFT},         //  67 'C'
    {32, SHIFT},         //  68 'D'
    {18, SHIFT},         //  69 'E'
    {33, SHIFT},         //  70 'F'
    {34, SHIFT},         //  71 'G'
    {35, SHIFT},         //  72 'H'
    {23, SHIFT},         //  73 'I'
    {36, SHIFT},         //  74 'J'
    {37, SHIFT},         //  75 'K'
    {38, SHIFT},         //  76 'L'
    {50, SHIFT},         //  77 'M'
    {49, SHIFT},         //  78 'N'
    {24, SHIFT},         //  79 'O'
    {25, SHIFT},         //  80 'P'
    {16, SHIFT},         //  81 'Q'
    {19, SHIFT},         //  82 'R'
    {31, SHIFT},         //  83 'S'
    {20, SHIFT},         //  84 'T'
    {22, SHIFT},         //  85 'U'
    {47, SHIFT},         //  86 'V'
    {17, SHIFT},         //  87 'W'
    {45, SHIFT},         //  88 'X'
    {21, SHIFT},         //  89 'Y'
    {44, SHIFT},         //  90 'Z'
    {26, NONE},          //  91 '['
    {43, NONE},          //  92 '\\'
    {27, NONE},          //  93 ']'
    { 7, SHIFT},         //  94 '^'
    {12, SHIFT},         //  95 '_'
    {41, NONE},          //  96 '`'
    {30, NONE},          //  97 'a'
    {48, NONE},          //  98 'b'
    {46, NONE},          //  99 'c'
    {32, NONE},          // 100 'd'
    {18, NONE},          // 101 'e'
    {33, NONE},          // 102 'f'
    {34, NONE},          // 103 'g'
    {35, NONE},          // 104 'h'
    {23, NONE},          // 105 'i'
    {36, NONE},          // 106 'j'
    {37, NONE},          // 107 'k'
    {38, NONE},          // 108 'l'
    {50, NONE},          // 109 'm'
    {49, NONE},          // 110 'n'
    {24, NONE},          // 111 'o'
    {25, NONE},          // 112 'p'
    {16, NONE},          // 113 'q'
    {19, NONE},          // 114 'r'
    {31, NONE},          // 115 's'
    {20, NONE},          // 116 't'
    {22, NONE},          // 117 'u'
    {47, NONE},          // 118 'v'
    {17, NONE},          // 119 'w'
    {45, NONE},          // 120 'x'
    {21, NONE},          // 121 'y'
    {44, NONE},          // 122 'z'
    {26, SHIFT},         // 123 '{'
    {43, SHIFT},         // 124 '|'
    {27, SHIFT},         // 125 '}'
    {41, SHIFT},         // 126 '~'
    {14, CTRL},          // 127 Ctrl+Backspace
}};
// clang-format on

} // namespace

KeyRecord key_typing_byte(unsigned char byte) {
    KeyRecord record;
    record.character = byte;
    if (byte < US_KEYBOARD.size()) {
        record.scan_code = US_KEYBOARD[byte].scan_code;
        record.control_state = US_KEYBOARD[byte].modifiers;
    }
    return record;
}

} // namespace keyecho
