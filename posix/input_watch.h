// The one descriptor a host's event loop waits on for keys
// (keyecho_input_fd()): the same from the open to the close, so that a loop
// may register it once, and never readable for keys the background refuses.
// On Linux it is an epoll descriptor holding the terminal while keys may be
// read, and the continue pipe while a read is refused in the background, so
// that a loop sleeps there until the process is continued. Elsewhere it is
// the terminal, or the continue pipe while refused: a loop asks for it again
// before each wait.
#pragma once

namespace keyecho::input_watch {

// Starts watching the terminal, and the resize pipe (-1: none) all along:
// a resize is news in the background too. Not async-signal-safe, nor is
// anything here but close(), which only closes (a forked child drops its
// copy with it). Only the Linux descriptor watches the resize pipe;
// elsewhere a wait on the terminal ends with the signal's EINTR instead,
// and keyecho_input_wait_ms() then says a record is waiting.
void open(int terminal_fd, int continued_fd, int resized_fd = -1);
void close();

// Whether reads are refused in the background: then the continue is
// watched instead of the terminal.
void refused(bool refused);

// The descriptor to wait on; -1 when not open.
int descriptor();

} // namespace keyecho::input_watch
