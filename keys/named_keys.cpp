// One row per named key: what the console reports for it.
#include "keys/named_keys.h"

#include <array>

namespace keyecho {

namespace {

struct NamedKeyRow {
    NamedKey key;
    KeyIdentity console;
};

// clang-format off
constexpr std::array<NamedKeyRow, NAMED_KEY_COUNT> NAMED_KEYS{{
    //  key                     scan  enhanced  character
    {KEY_NONE,               {  0,  false,    0}},

    // The separate cursor block: enhanced keys, lead code 224.
    {KEY_UP,                 { 72,  true,     0}},
    {KEY_DOWN,               { 80,  true,     0}},
    {KEY_LEFT,               { 75,  true,     0}},
    {KEY_RIGHT,              { 77,  true,     0}},
    {KEY_HOME,               { 71,  true,     0}},
    {KEY_END,                { 79,  true,     0}},
    {KEY_PAGE_UP,            { 73,  true,     0}},
    {KEY_PAGE_DOWN,          { 81,  true,     0}},
    {KEY_INSERT,             { 82,  true,     0}},
    {KEY_DELETE,             { 83,  true,     0}},

    {KEY_F1,                 { 59,  false,    0}},
    {KEY_F2,                 { 60,  false,    0}},
    {KEY_F3,                 { 61,  false,    0}},
    {KEY_F4,                 { 62,  false,    0}},
    {KEY_F5,                 { 63,  false,    0}},
    {KEY_F6,                 { 64,  false,    0}},
    {KEY_F7,                 { 65,  false,    0}},
    {KEY_F8,                 { 66,  false,    0}},
    {KEY_F9,                 { 67,  false,    0}},
    {KEY_F10,                { 68,  false,    0}},
    {KEY_F11,                { 87,  false,    0}},
    {KEY_F12,                { 88,  false,    0}},

    {KEY_ESCAPE,             {  1,  false,   27}},
    {KEY_ENTER,              { 28,  false,   13}},
    {KEY_TAB,                { 15,  false,    9}},
    // The console's Backspace types 8; a terminal's usually sends 127.
    {KEY_BACKSPACE,          { 14,  false,    8}},

    // The console reports the keypad's keys that type a character with that
    // character; its Enter and '/' are enhanced keys.
    {KEY_KEYPAD_0,           { 82,  false,  '0'}},
    {KEY_KEYPAD_1,           { 79,  false,  '1'}},
    {KEY_KEYPAD_2,           { 80,  false,  '2'}},
    {KEY_KEYPAD_3,           { 81,  false,  '3'}},
    {KEY_KEYPAD_4,           { 75,  false,  '4'}},
    {KEY_KEYPAD_5,           { 76,  false,  '5'}},
    {KEY_KEYPAD_6,           { 77,  false,  '6'}},
    {KEY_KEYPAD_7,           { 71,  false,  '7'}},
    {KEY_KEYPAD_8,           { 72,  false,  '8'}},
    {KEY_KEYPAD_9,           { 73,  false,  '9'}},
    {KEY_KEYPAD_DECIMAL,     { 83,  false,  '.'}},
    {KEY_KEYPAD_DIVIDE,      { 53,  true,   '/'}},
    {KEY_KEYPAD_MULTIPLY,    { 55,  false,  '*'}},
    {KEY_KEYPAD_SUBTRACT,    { 74,  false,  '-'}},
    {KEY_KEYPAD_ADD,         { 78,  false,  '+'}},
    {KEY_KEYPAD_ENTER,       { 28,  true,  '\r'}},

    // The same keys with Num Lock off: no character, lead code 0.
    {KEY_KEYPAD_UP,          { 72,  false,    0}},
    {KEY_KEYPAD_DOWN,        { 80,  false,    0}},
    {KEY_KEYPAD_LEFT,        { 75,  false,    0}},
    {KEY_KEYPAD_RIGHT,       { 77,  false,    0}},
    {KEY_KEYPAD_HOME,        { 71,  false,    0}},
    {KEY_KEYPAD_END,         { 79,  false,    0}},
    {KEY_KEYPAD_PAGE_UP,     { 73,  false,    0}},
    {KEY_KEYPAD_PAGE_DOWN,   { 81,  false,    0}},
    {KEY_KEYPAD_INSERT,      { 82,  false,    0}},
    {KEY_KEYPAD_DELETE,      { 83,  false,    0}},
    {KEY_KEYPAD_BEGIN,       { 76,  false,    0}},

    // The right-hand Ctrl and Alt share the left-hand keys' scan codes, as
    // enhanced keys.
    {KEY_LEFT_SHIFT,         { 42,  false,    0}},
    {KEY_RIGHT_SHIFT,        { 54,  false,    0}},
    {KEY_LEFT_CTRL,          { 29,  false,    0}},
    {KEY_RIGHT_CTRL,         { 29,  true,     0}},
    {KEY_LEFT_ALT,           { 56,  false,    0}},
    {KEY_RIGHT_ALT,          { 56,  true,     0}},
    {KEY_CAPS_LOCK,          { 58,  false,    0}},
    {KEY_NUM_LOCK,           { 69,  false,    0}},
    {KEY_SCROLL_LOCK,        { 70,  false,    0}},

    // F13 to F23 follow one another from scan code 100; F24 is apart.
    {KEY_F13,               {100,  false,    0}},
    {KEY_F14,               {101,  false,    0}},
    {KEY_F15,               {102,  false,    0}},
    {KEY_F16,               {103,  false,    0}},
    {KEY_F17,               {104,  false,    0}},
    {KEY_F18,               {105,  false,    0}},
    {KEY_F19,               {106,  false,    0}},
    {KEY_F20,               {107,  false,    0}},
    {KEY_F21,               {108,  false,    0}},
    {KEY_F22,               {109,  false,    0}},
    {KEY_F23,               {110,  false,    0}},
    {KEY_F24,               {118,  false,    0}},
}};
// clang-format on

constexpr bool one_row_per_key_in_order() {
    for (std::size_t i = 0; i < NAMED_KEYS.size(); ++i)
        if (NAMED_KEYS[i].key != i) return false;
    return true;
}
static_assert(one_row_per_key_in_order(), "NAMED_KEYS has one row per NamedKey, in its order");

} // namespace

const KeyIdentity& console_key(NamedKey key) { return NAMED_KEYS[key].console; }

} // namespace keyecho
