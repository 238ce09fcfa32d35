// keyecho's own pipes on POSIX systems: one that wakes a thread waiting for
// the owner's claim (see mode_owner.h), one that is readable after each
// continue, for a read refused in the background to wait on. Both stay off
// descriptors 0-2, as the terminal's descriptor does. All async-signal-safe
// but open_pipes().
#pragma once

namespace keyecho::posix_pipes {

// Keeps a descriptor off 0-2 (with standard output closed, a newly opened
// terminal would otherwise become standard output, and with standard input
// closed, a host's read(0) would block on a pipe of keyecho's); returns the
// descriptor to use, -1 when it could not be moved.
int move_above_standard_streams(int fd);

// Makes both pipes if they are not there. The wake pipe is kept for good: a
// thread letting go of the claim may still be about to write to it when the
// close takes the claim. The continue pipe is written only with the claim
// held, and closed with the terminal.
void open_pipes();
void close_continue_pipe();

int continued_descriptor();
void tell_continued();

// The claim was let go: wakes one waiting for it. Waits for that; false when
// it cannot wait.
void wake_waiter();
bool wait_for_wake();

} // namespace keyecho::posix_pipes
