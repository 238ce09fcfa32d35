// Crashes on POSIX systems: faults a thread caused itself, which its handler
// cannot leave to another thread. The handler notes the fault, and once the
// terminal is given back the thread dies of that very fault, so that the
// core and a debugger name the thread, the code and the address of the real
// one. All async-signal-safe.
#pragma once

#include <signal.h>

namespace keyecho::crash_signals {

// SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS: returning from
// their handler would only fault again (or, for abort(), die with the
// terminal raw).
bool is_crash(int signal_number);

// Notes the fault on the calling thread, for resend(); forgotten when the
// handler returns (a program's own handler let the process live on).
void note_crash(const siginfo_t* info);
void forget_crash();

// The signal takes its course under whatever disposition it has now: a
// crash noted on this thread with its own information, anything else raised.
void resend(int signal_number);
// Dies of the signal the default way, the terminal given back (or not held)
// already: a crash noted on this thread with the fault it came with.
void die_of(int signal_number);

// The calling thread, told apart from the others (never 0).
long current_thread();
// Waits, every signal blocked, for the process to die of a crash in another
// thread.
[[noreturn]] void await_death();

} // namespace keyecho::crash_signals
