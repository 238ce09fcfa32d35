// The window-size signal on POSIX systems, while a program wants resizes:
// keyecho's handler notes that the window changed and passes the signal on
// to the handler the program had; any number of signals before the next look
// are one resize, whose size is measured when it is read, not when the
// signal came. The resize pipe (pipes.h) wakes a wait for keys meanwhile.
// Async-signal-safe but start() and stop().
#pragma once

namespace keyecho::resize_signal {

// Handles the signal from now on, the program's own handler passed on to;
// the resize pipe must be open. Nothing noted from before.
void start();
// The program's handler back, while the handler is still keyecho's; a
// resize noted and not taken is forgotten. Only with the signal blocked
// in the calling thread, so that no handler of this thread runs meanwhile.
void stop();

// Whether a resize is noted, without taking it.
bool pending();
// Takes the resize noted, emptying the resize pipe: true when there was one.
bool take();

} // namespace keyecho::resize_signal
