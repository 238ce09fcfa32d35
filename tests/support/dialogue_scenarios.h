// The dialogue's key scenarios, one table for every console layer: each key
// as the bytes a terminal sends for it and as the key event a Windows console
// reports for it, with what the terminal shows after each step and the report
// at the end. The POSIX end-to-end tests type the bytes on a pseudo-terminal;
// the Windows layer's tests feed the key events to the simulated console.
#pragma once

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "keys/key_record.h"
#include "keys/us_keyboard.h"

namespace keyecho::scenarios {

// A key event as a console reports it. The virtual-key code is 0 where the
// key input does not need it and the table does not name it.
struct ConsoleKey {
    std::uint16_t virtual_key = 0;
    std::uint16_t scan_code = 0;
    unsigned char character = 0;
    std::uint32_t state = 0; // the control-key state (key_record.h)
};

struct Key {
    std::string terminal_bytes;
    ConsoleKey console;
};

// The key that types one printable ASCII character on a US keyboard.
inline Key text_key(char c) {
    const KeyRecord typing = key_typing_byte(static_cast<unsigned char>(c));
    const auto upper = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    // Letters, digits and Space have their character as virtual-key code.
    const std::uint16_t virtual_key = std::isalnum(upper) != 0 || c == ' ' ? upper : 0;
    return {std::string(1, c), {virtual_key, typing.scan_code, typing.character, typing.control_state}};
}

inline std::vector<Key> typed(const std::string& text) {
    std::vector<Key> keys;
    for (const char c : text) keys.push_back(text_key(c));
    return keys;
}

// clang-format off
//                               terminal     virtual key, scan, character, state
inline const Key BACKSPACE      {"\x7f",      {0x08, 0x0E, 0x08, 0}};
inline const Key ENTER          {"\r",        {0x0D, 0x1C, 0x0D, 0}};
inline const Key ESCAPE         {"\x1b",      {0x1B, 0x01, 0x1B, 0}};
inline const Key UP             {"\x1b[A",    {0x26, 0x48, 0x00, ENHANCED_KEY}};
inline const Key F1             {"\x1bOP",    {0x70, 0x3B, 0x00, 0}};
inline const Key CTRL_C         {"\x03",      {'C',  0x2E, 0x03, LEFT_CTRL_PRESSED}};
inline const Key CTRL_Z         {"\x1a",      {'Z',  0x2C, 0x1A, LEFT_CTRL_PRESSED}};
inline const Key CTRL_BACKSLASH {"\x1c",      {0xDC, 0x2B, 0x1C, LEFT_CTRL_PRESSED}};
// clang-format on

// The end key, and the key that answers the closing prompt.
inline const Key END_KEY = text_key('~');
inline const Key ANSWER_KEY = text_key('q');

// Keys pressed together, and what the terminal shows for them once the
// program has echoed them.
struct Step {
    std::vector<Key> keys;
    std::string echo; // as the terminal receives it
};

struct DialogueScenario {
    const char* name;
    bool standard_input_from_dev_null; // keys come from the console itself, never from standard input
    std::vector<Step> steps;
    e2e::Report report;
};

inline void PrintTo(const DialogueScenario& scenario, std::ostream* os) { *os << scenario.name; }

inline std::vector<Key> keys(const Key& key) { return {key}; }

inline const std::vector<DialogueScenario>& dialogue_scenarios() {
    static const std::vector<DialogueScenario> SCENARIOS = {
        {"BackspaceTakesBackTheLastCharacter",
         false,
         {{typed("a"), "a"}, {typed("b"), "b"}, {keys(BACKSPACE), "\b \b"}, {typed("c"), "c"}},
         {"ac", 2, 1, 0, {3, 0, 0, 0, 3}}},
        {"BackspaceAtTheStartStillCounts",
         false,
         {{keys(BACKSPACE), "\b \b"}, {typed("a"), "a"}},
         {"a", 1, 1, 0, {1, 0, 0, 0, 1}}},
        // Enter arrives as 13 and is held, echoed and printed as a newline.
        {"EnterIsHeldAsNewline",
         false,
         {{typed("H"), "H"}, {typed("i"), "i"}, {keys(ENTER), "\r\n"}, {typed("5!"), "5!"}},
         {"Hi\n5!", 5, 0, 1, {1, 1, 1, 1, 2}}},
        // Each byte shows as the console draws it (the terminal's character
        // set is UTF-8): 224 as its glyph, an alpha.
        {"CursorKeyGivesTwoCodes", false, {{keys(UP), "\xce\xb1H"}}, {"\xce\xb1H", 2, 0, 0, {0, 0, 0, 1, 1}}},
        // F1 gives 0 then 59 (';'): the 0 held (shown blank) ends the printed
        // text, while the count includes everything after it.
        {"FunctionKeyLeadZeroCutsThePrintedText",
         false,
         {{typed("a"), "a"}, {keys(F1), " ;"}, {typed("b"), "b"}},
         {"a", 4, 0, 0, {2, 0, 1, 0, 2}}},
        // With signal keys off, Ctrl+C, Ctrl+Z and Ctrl+\ are keys like any
        // other (shown as a heart, an arrow, a right angle).
        {"SignalKeysArriveAsKeys",
         false,
         {{keys(CTRL_C), "\xe2\x99\xa5"},
          {keys(CTRL_Z), "\xe2\x86\x92"},
          {keys(CTRL_BACKSLASH), "\xe2\x88\x9f"},
          {typed("x"), "x"}},
         {"\xe2\x99\xa5\xe2\x86\x92\xe2\x88\x9fx", 4, 0, 0, {1, 0, 0, 0, 1}}},
        // ESC with nothing after it is the Escape key, not the start of a
        // sequence (shown as a left arrow).
        {"LoneEscapeIsTheEscapeKey",
         false,
         {{keys(ESCAPE), "\xe2\x86\x90"}, {typed("["), "["}, {typed("A"), "A"}},
         {"\xe2\x86\x90[A", 3, 0, 0, {0, 0, 1, 1, 1}}},
        {"StandardInputFromDevNull",
         true,
         {{typed("o"), "o"}, {typed("k"), "k"}, {keys(ENTER), "\r\n"}},
         {"ok\n", 3, 0, 1, {2, 0, 0, 0, 2}}},
    };
    return SCENARIOS;
}

inline std::string terminal_bytes(const std::vector<Key>& keys) {
    std::string bytes;
    for (const Key& key : keys) bytes += key.terminal_bytes;
    return bytes;
}

} // namespace keyecho::scenarios
