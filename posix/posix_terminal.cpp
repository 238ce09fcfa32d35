// Raw mode, and what puts the terminal back: the explicit close, an exit
// handler, and signal handlers. keyecho may be a library inside another
// program, so a signal gets a handler only while its disposition is the
// default: one the program ignores or handles itself is left alone, and the
// close takes back only handlers that are still keyecho's. The state the
// handlers read is set before they are installed and is not changed while
// they are, so they need no locking; they call only async-signal-safe
// functions (tcsetattr, sigaction, sigprocmask, raise, getpid, write, poll,
// read).
#include "posix/posix_terminal.h"

#include "posix/posix_terminal_modes.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace keyecho::posix_terminal {

namespace {

int terminal_fd = -1;
struct termios saved_mode;
struct termios raw_mode;
// The process that took raw mode: a child forked from it shares the terminal
// and must not put its mode back under the parent when it ends.
pid_t owner_pid = 0;
// Set while SIGTSTP is at its default for the stop the handler is making.
volatile sig_atomic_t stop_in_progress = 0;

// Every signal whose default action ends the process.
constexpr std::array FATAL_SIGNALS{SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                   SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,
                                   SIGXCPU, SIGXFSZ, SIGSYS,  SIGVTALRM, SIGPROF};

// A crash from a stack overflow still needs a stack to restore the mode on.
alignas(16) std::array<char, std::size_t{64} * 1024> signal_stack;

struct termios make_raw(const struct termios& mode) {
    struct termios raw = mode;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL);  // Enter arrives as 13, not 10
    raw.c_iflag &= ~static_cast<tcflag_t>(INLCR);  // Ctrl+J arrives as 10, not 13
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNCR);  // 13 is not dropped
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);   // Ctrl+S and Ctrl+Q are keys, not flow control
    raw.c_iflag &= ~static_cast<tcflag_t>(IXOFF);  // and the driver sends no flow control of its own
    raw.c_iflag &= ~static_cast<tcflag_t>(ISTRIP); // bytes 128-255 keep their top bit
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT); // a break is no interrupt
    raw.c_iflag &= ~static_cast<tcflag_t>(PARMRK); // byte 255 is not doubled
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON); // keys one at a time, not lines
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO);   // the program does its own echo
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHONL);
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);   // Ctrl+C, Ctrl+Z, Ctrl+\ arrive as 3, 26, 28
    raw.c_lflag &= ~static_cast<tcflag_t>(IEXTEN); // Ctrl+V and Ctrl+O arrive as 22 and 15
    raw.c_cc[VMIN] = 1;                            // a read returns what has arrived
    raw.c_cc[VTIME] = 0;
    // Output processing stays on, so a newline written starts a new line.
    return raw;
}

// The terminal's modes belong to the process that set them: a forked child
// that exits or dies leaves them alone.
bool owned_here() { return terminal_fd >= 0 && getpid() == owner_pid; }

// TCSANOW, not TCSAFLUSH: typed-ahead input is never discarded.
void set_mode(const struct termios& mode) {
    if (owned_here()) tcsetattr(terminal_fd, TCSANOW, &mode);
}

// The modes written as escape sequences go with the termios mode: off
// before it is put back, on again after raw mode is.
void undo_modes() {
    if (owned_here()) terminal_modes::undo(terminal_fd);
}
void redo_modes() {
    if (owned_here()) terminal_modes::redo(terminal_fd);
}

// Answers still on their way would otherwise reach the shell as typed text.
// Read while raw: in the saved mode they would wait for a newline, echoed.
void read_answers_due() {
    if (owned_here()) terminal_modes::read_to_fence(terminal_fd);
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESTART;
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

using Handler = void (*)(int);

// Whether the signal's handler is exactly this one (SIG_DFL: the default).
bool handled_by(int signal_number, Handler handler) {
    struct sigaction current = {};
    if (sigaction(signal_number, nullptr, &current) != 0) return false;
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == handler;
}

// Takes a signal only from its default disposition.
void install_over_default(int signal_number, Handler handler) {
    if (handled_by(signal_number, SIG_DFL)) install(signal_number, handler);
}

// Gives a signal back its default only while the handler is still keyecho's:
// the program may have installed its own since.
void remove_own(int signal_number, Handler handler) {
    if (handled_by(signal_number, handler)) set_default(signal_number);
}

// Puts the terminal back, then dies of the same signal the default way.
void on_fatal_signal(int signal_number) {
    const int saved_errno = errno;
    undo_modes();
    read_answers_due();
    set_mode(saved_mode);
    set_default(signal_number);
    unblock(signal_number);
    raise(signal_number);
    errno = saved_errno; // reached only for a signal raised again on return
}

void on_stop_signal(int);

// Raw again after the stop the SIGTSTP handler made, and ready for the next.
void end_stop() {
    set_mode(raw_mode);
    redo_modes();
    if (stop_in_progress == 0) return;
    stop_in_progress = 0;
    install(SIGTSTP, on_stop_signal);
}

// Back in the foreground after a stop: raw again. A stop by SIGSTOP (which
// has no handler) also ends here: the shell may have changed the mode.
void on_continue_signal(int) {
    const int saved_errno = errno;
    end_stop();
    errno = saved_errno;
}

// The shell gets its terminal back while this program is stopped.
void on_stop_signal(int) {
    const int saved_errno = errno;
    undo_modes();
    set_mode(saved_mode);
    stop_in_progress = 1;
    set_default(SIGTSTP);
    unblock(SIGTSTP);
    raise(SIGTSTP); // stops here until SIGCONT
    // The kernel discards the stop when nothing could resume the process (it
    // leads its own session, or its process group is orphaned); then no
    // SIGCONT comes, and keys must still be read raw. After a real stop the
    // SIGCONT handler, when keyecho has it, has done this already.
    end_stop();
    errno = saved_errno;
}

// An alternate stack of the program's own is left in place.
void provide_signal_stack() {
    stack_t current = {};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t stack = {};
    stack.ss_sp = signal_stack.data();
    stack.ss_size = signal_stack.size();
    sigaltstack(&stack, nullptr);
}

void install_handlers() {
    provide_signal_stack();
    for (const int signal_number : FATAL_SIGNALS) install_over_default(signal_number, on_fatal_signal);
    install_over_default(SIGTSTP, on_stop_signal);
    install_over_default(SIGCONT, on_continue_signal);
}

void remove_handlers() {
    for (const int signal_number : FATAL_SIGNALS) remove_own(signal_number, on_fatal_signal);
    remove_own(SIGTSTP, on_stop_signal);
    remove_own(SIGCONT, on_continue_signal);
}

// A program that never closes the console (one written for a console, where
// nothing needs closing) still gets its terminal back when it exits.
void restore_at_exit() { restore_and_close(); }

void restore_at_exit_once() {
    static bool registered = false;
    if (!registered) registered = std::atexit(restore_at_exit) == 0;
}

// Keeps the terminal off descriptors 0-2: with standard output closed, a
// newly opened terminal would otherwise become standard output.
int move_above_standard_streams(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

} // namespace

int open_raw() {
    if (terminal_fd >= 0) return terminal_fd;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    fd = move_above_standard_streams(fd);
    if (fd < 0) return -1;
    if (tcgetattr(fd, &saved_mode) != 0) {
        close(fd);
        return -1;
    }
    raw_mode = make_raw(saved_mode);
    terminal_fd = fd;
    owner_pid = getpid();
    restore_at_exit_once();
    install_handlers();
    set_mode(raw_mode);
    return terminal_fd;
}

unsigned char erase_character() {
    const cc_t erase = saved_mode.c_cc[VERASE];
    // A disabled erase character: Backspace keys send 127 on most terminals.
    return erase == _POSIX_VDISABLE ? 127 : erase;
}

void restore_and_close() {
    if (terminal_fd < 0) return;
    // A signal arriving in between is held until the mode is back and the
    // handlers are gone, then takes its default course.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    undo_modes();
    read_answers_due();
    terminal_modes::forget();
    set_mode(saved_mode);
    remove_handlers();
    close(terminal_fd);
    terminal_fd = -1;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace keyecho::posix_terminal
