// The input dialogue: the prompt, the key loop with its buffer rules, echo
// and bell, the report and the closing pause.
#pragma once

#include <cstdio>

#include "dialogue/char_tally.h"
#include "dialogue/output_buffer.h"
#include "dialogue/terminal_display.h"
#include "keys/key_source.h"

namespace keyecho {

inline constexpr int TEXT_CAPACITY = 512;
inline constexpr int FULL_COUNT = TEXT_CAPACITY - 2; // further characters are refused
inline constexpr unsigned char END_KEY = '~';
inline constexpr unsigned char BACKSPACE = 8;
inline constexpr unsigned char ENTER = 13;
inline constexpr unsigned char NEWLINE = 10;
inline constexpr unsigned char BELL = 7;

// Everything the key loop holds for one run.
struct DialogueState {
    unsigned char text[TEXT_CAPACITY] = {};
    int count = 0;    // characters held, and the next write position; 0 to FULL_COUNT
    int deleted = 0;  // Backspace keys handled
    int newlines = 0; // Enter keys accepted
    CharTally tally;
    TerminalDisplay display; // how the echo is shown; display only, the text is the same
};
static_assert(TEXT_CAPACITY <= TerminalDisplay::SLOTS);

enum class KeyOutcome {
    HELD,      // stored (and echoed below FULL_COUNT)
    REFUSED,   // full: a bell, and the last character held is cleared
    ERASED,    // Backspace
    ENDED,     // the end key: the text is terminated
    NO_CONSOLE // no key could be read: the text is terminated
};

// One pass of the key loop for one key code from read_key(): its echo, bell
// or erase gathered in output as state.display shows it. Only an echo in
// UTF-8 may leave bytes held back (state.display.holding()).
KeyOutcome handle_key(DialogueState& state, int code, OutputBuffer& output);
// The same, written to out at once.
KeyOutcome handle_key(DialogueState& state, int code, std::FILE* out);

// The whole dialogue. Returns the exit status: 0, or 1 when there was no
// console to read keys from (reported on err). display: how out shows the
// echo and the text printed (BYTES for a file or a pipe). The echoes of keys
// typed ahead are gathered and handed to out by write, in one call, before
// the dialogue waits for a key not typed yet and before the report.
int run_dialogue(KeySource& keys, std::FILE* out, std::FILE* err, DisplayEncoding display = DisplayEncoding::BYTES,
                 StreamWrite write = write_to_stream);

} // namespace keyecho
