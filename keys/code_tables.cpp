// The code tables, laid out one row per key. Entries whose lead byte is a
// character code, and empty entries, are kept as the keyboard defines them;
// the lookup discards them (see code_pair.cpp).
#include "keys/code_tables.h"

namespace keyecho {

namespace {
constexpr CodePair none{0, 0};
constexpr CodePair ch(unsigned char character) { return {character, 0}; }
constexpr CodePair ext(unsigned char second) { return {0, second}; }
constexpr CodePair e0(unsigned char second) { return {224, second}; }
} // namespace

// Keys the console flags as enhanced: the keypad Enter and '/', and the
// separate cursor block. Searched by the key's scan code (named_keys.cpp).
// clang-format off
const std::array<EnhancedKeyRow, ENHANCED_KEY_ROWS> ENHANCED_KEY_TABLE{{
    //                    plain      Shift      Ctrl       Alt
    {KEY_KEYPAD_ENTER,  {{ch(13),    ch(13),    ch(10),    ext(166)}}},
    {KEY_KEYPAD_DIVIDE, {{ch('/'),   ch('?'),   ext(149),  ext(164)}}},
    {KEY_HOME,          {{e0(71),    e0(71),    e0(119),   ext(151)}}},
    {KEY_UP,            {{e0(72),    e0(72),    e0(141),   ext(152)}}},
    {KEY_PAGE_UP,       {{e0(73),    e0(73),    e0(134),   ext(153)}}},
    {KEY_LEFT,          {{e0(75),    e0(75),    e0(115),   ext(155)}}},
    {KEY_RIGHT,         {{e0(77),    e0(77),    e0(116),   ext(157)}}},
    {KEY_END,           {{e0(79),    e0(79),    e0(117),   ext(159)}}},
    {KEY_DOWN,          {{e0(80),    e0(80),    e0(145),   ext(160)}}},
    {KEY_PAGE_DOWN,     {{e0(81),    e0(81),    e0(118),   ext(161)}}},
    {KEY_INSERT,        {{e0(82),    e0(82),    e0(146),   ext(162)}}},
    {KEY_DELETE,        {{e0(83),    e0(83),    e0(147),   ext(163)}}},
}};
// clang-format on

// Indexed by scan code.
// clang-format off
const std::array<CodePairRow, SCAN_CODE_ROWS> SCAN_CODE_TABLE{{
    //  plain      Shift      Ctrl       Alt            scan  key
    {{none,      none,      none,      none}},     //  0   (none)
    {{ch(27),    ch(27),    ch(27),    ext(1)}},   //  1   Escape
    {{ch('1'),   ch('!'),   none,      ext(120)}}, //  2   1
    {{ch('2'),   ch('@'),   ext(3),    ext(121)}}, //  3   2
    {{ch('3'),   ch('#'),   none,      ext(122)}}, //  4   3
    {{ch('4'),   ch('$'),   none,      ext(123)}}, //  5   4
    {{ch('5'),   ch('%'),   none,      ext(124)}}, //  6   5
    {{ch('6'),   ch('^'),   ch(30),    ext(125)}}, //  7   6
    {{ch('7'),   ch('&'),   none,      ext(126)}}, //  8   7
    {{ch('8'),   ch('*'),   none,      ext(127)}}, //  9   8
    {{ch('9'),   ch('('),   none,      ext(128)}}, // 10   9
    {{ch('0'),   ch(')'),   none,      ext(129)}}, // 11   0
    {{ch('-'),   ch('_'),   ch(31),    ext(130)}}, // 12   -
    {{ch('='),   ch('+'),   none,      ext(131)}}, // 13   =
    {{ch(8),     ch(8),     ch(127),   ext(14)}},  // 14   Backspace
    {{ch(9),     ext(15),   ext(148),  ext(15)}},  // 15   Tab
    {{ch('q'),   ch('Q'),   ch(17),    ext(16)}},  // 16   Q
    {{ch('w'),   ch('W'),   ch(23),    ext(17)}},  // 17   W
    {{ch('e'),   ch('E'),   ch(5),     ext(18)}},  // 18   E
    {{ch('r'),   ch('R'),   ch(18),    ext(19)}},  // 19   R
    {{ch('t'),   ch('T'),   ch(20),    ext(20)}},  // 20   T
    {{ch('y'),   ch('Y'),   ch(25),    ext(21)}},  // 21   Y
    {{ch('u'),   ch('U'),   ch(21),    ext(22)}},  // 22   U
    {{ch('i'),   ch('I'),   ch(9),     ext(23)}},  // 23   I
    {{ch('o'),   ch('O'),   ch(15),    ext(24)}},  // 24   O
    {{ch('p'),   ch('P'),   ch(16),    ext(25)}},  // 25   P
    {{ch('['),   ch('{'),   ch(27),    ext(26)}},  // 26   [
    {{ch(']'),   ch('}'),   ch(29),    ext(27)}},  // 27   ]
    {{ch(13),    ch(13),    ch(10),    ext(28)}},  // 28   Enter
    {{none,      none,      none,      none}},     // 29   Ctrl
    {{ch('a'),   ch('A'),   ch(1),     ext(30)}},  // 30   A
    {{ch('s'),   ch('S'),   ch(19),    ext(31)}},  // 31   S
    {{ch('d'),   ch('D'),   ch(4),     ext(32)}},  // 32   D
    {{ch('f'),   ch('F'),   ch(6),     ext(33)}},  // 33   F
    {{ch('g'),   ch('G'),   ch(7),     ext(34)}},  // 34   G
    {{ch('h'),   ch('H'),   ch(8),     ext(35)}},  // 35   H
    {{ch('j'),   ch('J'),   ch(10),    ext(36)}},  // 36   J
    {{ch('k'),   ch('K'),   ch(11),    ext(37)}},  // 37   K
    {{ch('l'),   ch('L'),   ch(12),    ext(38)}},  // 38   L
    {{ch(';'),   ch(':'),   none,      ext(39)}},  // 39   ;
    {{ch('\''),  ch('"'),   none,      ext(40)}},  // 40   '
    {{ch('`'),   ch('~'),   none,      ext(41)}},  // 41   `
    {{none,      none,      none,      none}},     // 42   left Shift
    {{ch('\\'),  ch('|'),   ch(28),    none}},     // 43   backslash
    {{ch('z'),   ch('Z'),   ch(26),    ext(44)}},  // 44   Z
    {{ch('x'),   ch('X'),   ch(24),    ext(45)}},  // 45   X
    {{ch('c'),   ch('C'),   ch(3),     ext(46)}},  // 46   C
    {{ch('v'),   ch('V'),   ch(22),    ext(47)}},  // 47   V
    {{ch('b'),   ch('B'),   ch(2),     ext(48)}},  // 48   B
    {{ch('n'),   ch('N'),   ch(14),    ext(49)}},  // 49   N
    {{ch('m'),   ch('M'),   ch(13),    ext(50)}},  // 50   M
    {{ch(','),   ch('<'),   none,      ext(51)}},  // 51   ,
    {{ch('.'),   ch('>'),   none,      ext(52)}},  // 52   .
    {{ch('/'),   ch('?'),   none,      ext(53)}},  // 53   /
    {{none,      none,      none,      none}},     // 54   right Shift
    {{ch('*'),   ch('*'),   none,      none}},     // 55   keypad *
    {{none,      none,      none,      none}},     // 56   Alt
    {{ch(' '),   ch(' '),   ch(' '),   ch(' ')}},  // 57   Space
    {{none,      none,      none,      none}},     // 58   Caps Lock
    {{ext(59),   ext(84),   ext(94),   ext(104)}}, // 59   F1
    {{ext(60),   ext(85),   ext(95),   ext(105)}}, // 60   F2
    {{ext(61),   ext(86),   ext(96),   ext(106)}}, // 61   F3
    {{ext(62),   ext(87),   ext(97),   ext(107)}}, // 62   F4
    {{ext(63),   ext(88),   ext(98),   ext(108)}}, // 63   F5
    {{ext(64),   ext(89),   ext(99),   ext(109)}}, // 64   F6
    {{ext(65),   ext(90),   ext(100),  ext(110)}}, // 65   F7
    {{ext(66),   ext(91),   ext(101),  ext(111)}}, // 66   F8
    {{ext(67),   ext(92),   ext(102),  ext(112)}}, // 67   F9
    {{ext(68),   ext(93),   ext(103),  ext(113)}}, // 68   F10
    {{none,      none,      none,      none}},     // 69   Num Lock
    {{none,      none,      none,      none}},     // 70   Scroll Lock
    {{ext(71),   ch('7'),   ext(119),  none}},     // 71   keypad Home / 7
    {{ext(72),   ch('8'),   ext(141),  none}},     // 72   keypad Up / 8
    {{ext(73),   ch('9'),   ext(132),  none}},     // 73   keypad Page Up / 9
    {{ch('-'),   ch('-'),   none,      none}},     // 74   keypad -
    {{ext(75),   ch('4'),   ext(115),  none}},     // 75   keypad Left / 4
    {{none,      ch('5'),   none,      none}},     // 76   keypad 5
    {{ext(77),   ch('6'),   ext(116),  none}},     // 77   keypad Right / 6
    {{ch('+'),   ch('+'),   none,      none}},     // 78   keypad +
    {{ext(79),   ch('1'),   ext(117),  none}},     // 79   keypad End / 1
    {{ext(80),   ch('2'),   ext(145),  none}},     // 80   keypad Down / 2
    {{ext(81),   ch('3'),   ext(118),  none}},     // 81   keypad Page Down / 3
    {{ext(82),   ch('0'),   ext(146),  none}},     // 82   keypad Insert / 0
    {{ext(83),   ch('.'),   ext(147),  none}},     // 83   keypad Delete / .
    {{none,      none,      none,      none}},     // 84   (none)
    {{none,      none,      none,      none}},     // 85   (none)
    {{none,      none,      none,      none}},     // 86   (none)
    {{e0(133),   e0(135),   e0(137),   e0(139)}},  // 87   F11
    {{e0(134),   e0(136),   e0(138),   e0(140)}},  // 88   F12
}};
// clang-format on

} // namespace keyecho
