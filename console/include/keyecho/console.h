// Console key input: single key presses from the console, without echo and
// without waiting for a line, as the same byte codes on a Windows console and
// on a POSIX terminal.
#pragma once

namespace keyecho {

// Blocks until a key is pressed and returns its code, 0 to 255. A key without
// a character (cursor keys, F1-F12, Alt with a key) gives two codes over two
// calls: a lead of 0 or 224, then the key's code. Returns -1 at once, every
// time, when there is no console or reading it failed for good.
int read_key();

// 1 when a key is waiting, so that read_key() would return at once; else 0.
// Never blocks and never removes a key.
int key_waiting();

// Releases the console at the normal end of the program; on a POSIX terminal
// this puts back the terminal's mode.
void close_console_input();

} // namespace keyecho
