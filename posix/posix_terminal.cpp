// Raw mode, and what puts the terminal back: the explicit close, an exit
// handler, and signal handlers. keyecho may be a library inside another
// program, so a signal gets a handler only while its disposition is the
// default: one the program ignores or handles itself is left alone, and the
// close takes back only handlers that are still keyecho's. The handlers,
// the close and the reading thread touch the terminal only while holding the
// mode owner's claim (see mode_owner.h), so a handler in one thread never
// works on a descriptor another thread is closing; the handlers call only
// async-signal-safe functions (tcsetattr, tcgetpgrp, sigaction, sigprocmask,
// raise, getpid, write, poll, read).
#include "posix/posix_terminal.h"

#include "posix/crash_signals.h"
#include "posix/posix_pipes.h"
#include "posix/posix_signals.h"
#include "posix/posix_terminal_modes.h"
#include "posix/raw_mode.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace keyecho::posix_terminal {

namespace {

int terminal_fd = -1;
struct termios saved_mode;
struct termios raw_for_keys;
// The process that took raw mode: a child forked from it shares the terminal
// and must not put its mode back under the parent when it ends.
pid_t owner_pid = 0;
// Set when the exit let go of the terminal and left keyecho's handlers in
// place: taking them back would cost a system call each, for a process that
// is ending anyway.
std::atomic<bool> handlers_left_at_exit{false};

void let_go(bool at_exit);
// The terminal's modes belong to the process that set them: a forked child
// that exits or dies leaves them alone.
bool owned_here() { return terminal_fd >= 0 && getpid() == owner_pid; }

// TCSANOW, not TCSAFLUSH: typed-ahead input is never discarded.
void set_mode(const struct termios& mode) {
    if (owned_here()) tcsetattr(terminal_fd, TCSANOW, &mode);
}

bool in_foreground() { return tcgetpgrp(terminal_fd) == getpgrp(); }

void on_signal(int signal_number, siginfo_t* info, void* context);

// A continue, or a stop the kernel discarded: raw again in the foreground,
// where putting the mode does not stop the process; given back in the
// background.
void continued() {
    terminal_modes::handle(in_foreground() ? OwnerEvent::CONTINUE_FOREGROUND : OwnerEvent::CONTINUE_BACKGROUND);
}

// The shell gets its terminal back while this program is stopped.
void stop() {
    terminal_modes::handle(OwnerEvent::STOP);
    posix_signals::set_default(SIGTSTP);
    posix_signals::unblock(SIGTSTP);
    raise(SIGTSTP); // stops here until SIGCONT
    posix_signals::install(SIGTSTP, on_signal);
    // The kernel discards the stop when nothing could resume the process (it
    // leads its own session, or its process group is orphaned); then no
    // SIGCONT comes, and keys must still be read raw. After a real stop the
    // SIGCONT handler, when keyecho has it, finds the terminal held already.
    continued();
}

// Every signal keyecho handles comes here. The work is done by whoever holds
// the claim on the terminal: this handler when it is free, else the holder
// (the reading thread turning a mode on, the close, or a handler in another
// thread) as it lets go, moments later. A crash is handled in its own thread.
void on_signal(int signal_number, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    const bool crash = crash_signals::is_crash(signal_number);
    if (crash) crash_signals::note_crash(info);
    if (getpid() != owner_pid) {
        // A forked child: the terminal is its parent's, and the claim may
        // have been held by a thread the child does not have.
        if (signal_number != SIGCONT) posix_signals::die_of(signal_number);
    } else if (crash) {
        terminal_modes::crash_arrived(signal_number);
    } else {
        terminal_modes::signal_arrived(signal_number);
    }
    if (crash) crash_signals::forget_crash(); // a handler of the program's own let it live
    errno = saved_errno;
}

// A program that never closes the console (one written for a console, where
// nothing needs closing) still gets its terminal back when it exits.
void restore_at_exit() { let_go(true); }

void restore_at_exit_once() {
    static bool registered = false;
    if (!registered) registered = std::atexit(restore_at_exit) == 0;
}

// A forked child lets go of its copy of the terminal and of the handlers,
// leaving the terminal's mode and modes to the parent.
void let_go_in_child() {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    posix_signals::remove(on_signal);
    close(terminal_fd);
    posix_pipes::close_pipes_in_child();
    terminal_fd = -1;
    terminal_modes::reset_in_child();
    terminal_modes::attach(-1);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

int open_raw() {
    if (terminal_fd >= 0) return terminal_fd;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    fd = posix_pipes::move_above_standard_streams(fd);
    if (fd < 0) return -1;
    if (tcgetattr(fd, &saved_mode) != 0) {
        close(fd);
        return -1;
    }
    posix_pipes::open_pipes();
    raw_for_keys = raw_mode::from(saved_mode);
    if (!terminal_modes::claim_waiting()) { // a close in another thread took the pipes
        close(fd);
        return -1;
    }
    terminal_fd = fd;
    owner_pid = getpid();
    terminal_modes::attach(fd);
    restore_at_exit_once();
    posix_signals::provide_stack();
    posix_signals::install_over_defaults(on_signal); // keyecho's own, if the exit left them, stay
    handlers_left_at_exit.store(false);
    terminal_modes::handle(OwnerEvent::OPEN);
    terminal_modes::release();
    return terminal_fd;
}

unsigned char erase_character() { return raw_mode::erase_character(saved_mode); }

void take_back_if_given_back() {
    if (terminal_modes::state() != OwnerState::GIVEN_BACK) return;
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &posix_signals::handled(), &previous);
    if (terminal_modes::claim()) {
        if (terminal_fd >= 0 && in_foreground()) terminal_modes::handle(OwnerEvent::READ_IN_FOREGROUND);
        terminal_modes::release();
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void read_refused() {
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &posix_signals::handled(), &previous);
    if (terminal_modes::claim()) {
        // A continue in the foreground may have come since the read.
        if (terminal_fd >= 0 && !in_foreground()) terminal_modes::handle(OwnerEvent::READ_REFUSED);
        terminal_modes::release();
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

int continued_descriptor() { return posix_pipes::continued_descriptor(); }

void take_up_signal(int signal_number) {
    // Handlers run with these blocked already; a signal taken up by the
    // reading thread or the close must not be interrupted either.
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &posix_signals::handled(), &previous);
    if (terminal_fd < 0) {
        // Left while the close gave the terminal back and took the handlers
        // away: the signal takes its course as if keyecho had never had it.
        // After the exit's let-go the handler is still keyecho's, over the
        // default.
        if (signal_number != SIGCONT && handlers_left_at_exit.load()) posix_signals::die_of(signal_number);
        if (signal_number != SIGCONT && !handlers_left_at_exit.load()) crash_signals::resend(signal_number);
    } else if (signal_number == SIGCONT) {
        continued();
        posix_pipes::tell_continued();
    } else if (signal_number == SIGTSTP) {
        stop();
    } else {
        terminal_modes::handle(OwnerEvent::FATAL_SIGNAL);
        posix_signals::die_of(signal_number);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void put_mode(bool raw) { set_mode(raw ? raw_for_keys : saved_mode); }

void restore_and_close() { let_go(false); }

namespace {

void let_go(bool at_exit) {
    if (terminal_fd < 0) return;
    if (getpid() != owner_pid) {
        let_go_in_child();
        return;
    }
    // A signal arriving in between is held until the mode is back and the
    // handlers are gone, then takes its default course. One whose handler
    // runs in another thread meanwhile waits for the claim, or leaves the
    // signal to be taken up as the claim is let go.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    // The wait fails only once another close has closed keyecho's pipes:
    // then there is nothing left to let go.
    if (!terminal_modes::claim_waiting()) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return;
    }
    if (terminal_fd >= 0) {
        terminal_modes::handle(OwnerEvent::CLOSE);
        terminal_modes::attach(-1);
        if (at_exit) {
            // The process is ending: its handlers, pipes, stack and
            // descriptors go with it, at no cost. A signal meanwhile finds
            // the terminal let go and takes its default course.
            handlers_left_at_exit.store(true);
        } else {
            posix_signals::remove(on_signal);
            posix_pipes::close_pipes();
            close(terminal_fd);
            posix_signals::take_back_stack();
        }
        terminal_fd = -1;
    }
    terminal_modes::release();
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

} // namespace keyecho::posix_terminal
