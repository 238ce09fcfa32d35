// keyecho's own pipes on POSIX systems: one that wakes a thread waiting for
// the owner's claim (see mode_owner.h), one that is readable after each
// continue, for a read refused in the background to wait on, and one that
// tells a thread reading to the fence that another thread has read it
// (see answer_fence.h), and, while resizes are wanted, one that is readable
// after each window-size signal (see resize_signal.h). All stay off
// descriptors 0-2, as the terminal's descriptor does. All async-signal-safe
// but open_pipes().
#pragma once

namespace keyecho::pipes {

// Keeps a descriptor off 0-2 (with standard output closed, a newly opened
// terminal would otherwise become standard output, and with standard input
// closed, a host's read(0) would block on a pipe of keyecho's); returns the
// descriptor to use, -1 when it could not be moved.
int move_above_standard_streams(int fd);

// Makes the pipes that are not there.
void open_pipes();
// Closes them, with the claim held, as the terminal is closed. A thread
// that let go of the claim may still be about to write to the wake pipe, or
// one waiting for the claim be reading it: then the wake pipe is kept open,
// for a later close to close, as closing it could leave that thread with a
// descriptor number the program has meanwhile opened for something else.
void close_pipes();
// In a forked child, where no other thread is: closes the child's copies.
void close_pipes_in_child();

int continued_descriptor();
void tell_continued();

// Readable once tell_fence_read() has been called since the last drain.
int fence_descriptor();
void tell_fence_read();
void drain_fence();

// The resize pipe, made only when resizes are wanted (and closed with the
// others); -1 while there is none. tell_resized() is the signal handler's,
// safe against a close in another thread as wake_waiter() is.
void open_resize_pipe();
int resize_descriptor();
void tell_resized();
void drain_resized();

// The claim was let go: wakes one waiting for it. Waits for that; false when
// it cannot wait.
void wake_waiter();
bool wait_for_wake();

} // namespace keyecho::pipes
