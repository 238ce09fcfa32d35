// Signals on POSIX systems: which ones keyecho handles, taken only from
// their default disposition and given back only while still keyecho's (it
// may be a library inside another program), and a stack of its own for the
// handlers of each thread that opens the console.
#include "posix/signals.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace keyecho::signals {

namespace {

sigset_t handled_signals;

// Signals whose default action ends the process, at a fixed number
// everywhere. SIGIO, SIGPWR and SIGSTKFLT end it on Linux only (SIGIO is
// ignored by default on the BSDs and macOS, SIGPWR on Solaris).
constexpr std::array FATAL_SIGNALS {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,
        SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS, SIGVTALRM, SIGPROF,
#if defined(__linux__)
        SIGIO, SIGPWR, SIGSTKFLT,
#endif
#if defined(SIGEMT)
        SIGEMT,
#endif
#if defined(SIGLOST)
        SIGLOST,
#endif
};

// Calls f with each signal whose default action ends the process: the fixed
// ones and the real-time signals (numbered at run time by the C library).
template <typename F> void for_each_fatal_signal(F f) {
    for (const int signal_number : FATAL_SIGNALS) f(signal_number);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) f(signal_number);
#endif
}

// Each thread that opens the console gets a stack of its own for crashes
// from a stack overflow: one stack shared by two threads would be written by
// both when both crash. A stack is never freed while its thread may still
// run on it, so one given to a thread that did not close is kept.
constexpr std::size_t SIGNAL_STACK_SIZE = std::size_t{64} * 1024;
void* given_stack = nullptr;
// Stacks given to threads that did not close: kept for as long as the
// process lives (and known, so that no leak checker takes them for lost).
std::vector<void*> kept_stacks;

// A disposition: keyecho's handler when handler is given, else the default.
bool is_disposition(const struct sigaction& action, Handler handler) {
    if (handler == nullptr) return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == handler;
}

// Puts a disposition in and, unless what it replaced was the one expected
// (keyecho's handler, or the default for nullptr), that one back: one system
// call for the usual case, two for the rare one. Only with every signal
// blocked, so that none meets the wrong disposition in between.
void swap_if_was(int signal_number, const struct sigaction& replacement, Handler expected) {
    struct sigaction previous = {};
    if (sigaction(signal_number, &replacement, &previous) != 0) return;
    if (!is_disposition(previous, expected)) sigaction(signal_number, &previous, nullptr);
}

struct sigaction ours(Handler handler) {
    struct sigaction action = {};
    action.sa_sigaction = handler;
    action.sa_mask = handled_signals;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    return action;
}

// Takes a signal only from its default disposition.
void install_over_default(int signal_number, Handler handler) { swap_if_was(signal_number, ours(handler), nullptr); }

// Gives a signal back its default only while the handler is still keyecho's:
// the program may have installed its own since.
void remove_own(int signal_number, Handler handler) {
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    swap_if_was(signal_number, default_action, handler);
}

} // namespace

const sigset_t& handled() { return handled_signals; }

void install(int signal_number, Handler handler) {
    const struct sigaction action = ours(handler);
    sigaction(signal_number, &action, nullptr);
}

void set_default(int signal_number) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void unblock(int signal_number) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void install_passing_on(int signal_number, Handler handler, struct sigaction& previous) {
    sigaction(signal_number, nullptr, &previous);
    struct sigaction action = {};
    action.sa_sigaction = handler;
    action.sa_mask = previous.sa_mask;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

void restore_if_still(int signal_number, Handler handler, const struct sigaction& previous) {
    swap_if_was(signal_number, previous, handler);
}

void pass_on(const struct sigaction& previous, int signal_number, siginfo_t* info, void* context) {
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal_number, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) previous.sa_handler(signal_number);
}

void install_over_defaults(Handler handler) {
    sigemptyset(&handled_signals);
    for_each_fatal_signal([](int signal_number) { sigaddset(&handled_signals, signal_number); });
    for (const int signal_number : {SIGTSTP, SIGCONT, SIGTTOU, SIGTTIN}) sigaddset(&handled_signals, signal_number);
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    for_each_fatal_signal([&](int signal_number) { install_over_default(signal_number, handler); });
    install_over_default(SIGTSTP, handler);
    install_over_default(SIGCONT, handler);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void remove(Handler handler) {
    for_each_fatal_signal([&](int signal_number) { remove_own(signal_number, handler); });
    remove_own(SIGTSTP, handler);
    remove_own(SIGCONT, handler);
}

// A stack of the program's own, or one given before, is left in place.
void provide_stack() {
    stack_t current = {};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    void* memory = std::malloc(SIGNAL_STACK_SIZE);
    if (memory == nullptr) return;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = SIGNAL_STACK_SIZE;
    if (sigaltstack(&stack, nullptr) != 0) {
        std::free(memory);
        return;
    }
    if (given_stack != nullptr) {
        try {
            kept_stacks.push_back(given_stack);
        } catch (const std::bad_alloc&) {
            // Out of memory: the stack stays with its thread all the same.
        }
    }
    given_stack = memory;
}

// Taken back only from the thread it was given to (the close is on it).
void take_back_stack() {
    stack_t current = {};
    if (given_stack == nullptr || sigaltstack(nullptr, &current) != 0) return;
    if (current.ss_sp != given_stack || (current.ss_flags & (SS_DISABLE | SS_ONSTACK)) != 0) return;
    stack_t off = {};
    off.ss_flags = SS_DISABLE;
    if (sigaltstack(&off, nullptr) != 0) return;
    std::free(given_stack);
    given_stack = nullptr;
}

} // namespace keyecho::signals
