// Raw mode, and the signal handlers that put the terminal back. The state the
// handlers read is set before they are installed and is not changed while
// they are, so they need no locking; they call only async-signal-safe
// functions (tcsetattr, sigaction, sigprocmask, raise, write).
#include "console/posix_terminal.h"

#include "console/posix_terminal_modes.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace keyecho::posix_terminal {

namespace {

int terminal_fd = -1;
struct termios saved_mode;
struct termios raw_mode;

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

// TCSANOW, not TCSAFLUSH: typed-ahead input is never discarded.
void set_mode(const struct termios& mode) {
    if (terminal_fd >= 0) tcsetattr(terminal_fd, TCSANOW, &mode);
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

bool ignored_at_start(int signal_number) {
    struct sigaction current = {};
    sigaction(signal_number, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

// Puts the terminal back, then dies of the same signal the default way.
void on_fatal_signal(int signal_number) {
    const int saved_errno = errno;
    terminal_modes::undo(terminal_fd);
    set_mode(saved_mode);
    set_default(signal_number);
    unblock(signal_number);
    raise(signal_number);
    errno = saved_errno; // reached only for a signal raised again on return
}

void on_stop_signal(int);

// Back in the foreground after a stop: raw again, ready for the next stop.
void on_continue_signal(int) {
    const int saved_errno = errno;
    set_mode(raw_mode);
    terminal_modes::redo(terminal_fd);
    install(SIGTSTP, on_stop_signal);
    errno = saved_errno;
}

// The shell gets its terminal back while this program is stopped.
void on_stop_signal(int) {
    const int saved_errno = errno;
    terminal_modes::undo(terminal_fd);
    set_mode(saved_mode);
    set_default(SIGTSTP);
    unblock(SIGTSTP);
    raise(SIGTSTP); // stops here until SIGCONT
    // The kernel discards the stop when nothing could resume the process (it
    // leads its own session, or its process group is orphaned); then no
    // SIGCONT comes, and keys must still be read raw. After a real stop this
    // repeats what the SIGCONT handler has done.
    set_mode(raw_mode);
    terminal_modes::redo(terminal_fd);
    install(SIGTSTP, on_stop_signal);
    errno = saved_errno;
}

void install_handlers() {
    stack_t stack = {};
    stack.ss_sp = signal_stack.data();
    stack.ss_size = signal_stack.size();
    sigaltstack(&stack, nullptr);
    for (const int signal_number : FATAL_SIGNALS)
        if (!ignored_at_start(signal_number)) install(signal_number, on_fatal_signal);
    if (!ignored_at_start(SIGTSTP)) install(SIGTSTP, on_stop_signal);
    install(SIGCONT, on_continue_signal);
}

void remove_handlers() {
    for (const int signal_number : FATAL_SIGNALS)
        if (!ignored_at_start(signal_number)) set_default(signal_number);
    if (!ignored_at_start(SIGTSTP)) set_default(SIGTSTP);
    set_default(SIGCONT);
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
    terminal_modes::undo(terminal_fd);
    terminal_modes::forget();
    set_mode(saved_mode);
    remove_handlers();
    close(terminal_fd);
    terminal_fd = -1;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace keyecho::posix_terminal
