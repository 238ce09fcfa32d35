// The signals keyecho handles on POSIX systems: every one whose default
// action ends the process, and SIGTSTP and SIGCONT. A signal gets keyecho's
// handler only while its disposition is the default (one the program ignores
// or handles itself is left alone), and the default back only while the
// handler is still keyecho's. All async-signal-safe but install_over_defaults()
// and the stacks.
#pragma once

#include <signal.h>

namespace keyecho::signals {

// Handlers take the signal's information: a crash is ended with the very
// fault it came with.
using Handler = void (*)(int, siginfo_t*, void*);

// Every signal keyecho may handle, and SIGTTOU and SIGTTIN: blocked while a
// handler works, so that putting the mode back from the background does not
// stop the process, and no other handler of keyecho's runs in between.
const sigset_t& handled();

// Puts handler on every signal whose disposition is the default, one
// system call each for those (two for the rare others), every signal blocked
// meanwhile so that none meets the wrong disposition in between.
void install_over_defaults(Handler handler);
// Gives each signal still handled by handler its default back. Only with
// every signal blocked.
void remove(Handler handler);

// For a signal a program may want told as well as handle itself (the
// window-size signal): puts handler on it whatever its disposition, the
// one it replaced saved in previous, for the handler to pass the signal on
// to. Handler runs with previous's mask.
void install_passing_on(int signal_number, Handler handler, struct sigaction& previous);
// Puts previous back while the handler is still keyecho's: the program may
// have installed its own since.
void restore_if_still(int signal_number, Handler handler, const struct sigaction& previous);
// Calls the handler previous names, if any (not the default, not ignored).
void pass_on(const struct sigaction& previous, int signal_number, siginfo_t* info, void* context);

// One signal's disposition: handler, or the default.
void install(int signal_number, Handler handler);
void set_default(int signal_number);
void unblock(int signal_number);

// Each thread that opens the console gets a stack of its own for crashes
// from a stack overflow, unless it has one; taken back at the close, from the
// thread it was given to.
void provide_stack();
void take_back_stack();

} // namespace keyecho::signals
