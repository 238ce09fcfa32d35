// The controlling terminal on POSIX systems (see terminal.h).
#include "posix/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "posix/pipes.h"
#include "posix/raw_mode.h"

namespace keyecho::terminal {

namespace {

int terminal_fd = -1;
struct termios saved_mode;
struct termios raw_for_keys;
// The process that took raw mode: a child forked from it shares the terminal
// and must not put its mode back under the parent when it ends.
pid_t owner_pid = 0;

} // namespace

int open_saving_mode() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    fd = pipes::move_above_standard_streams(fd);
    if (fd < 0) return -1;
    if (tcgetattr(fd, &saved_mode) != 0) {
        ::close(fd);
        return -1;
    }
    raw_for_keys = raw_mode::from(saved_mode);
    return fd;
}

void take(int fd) {
    terminal_fd = fd;
    owner_pid = getpid();
}

int fd() { return terminal_fd; }

bool taken_here() { return getpid() == owner_pid; }

bool in_foreground() { return tcgetpgrp(terminal_fd) == getpgrp(); }

void put_mode(bool raw) {
    if (terminal_fd >= 0 && taken_here()) tcsetattr(terminal_fd, TCSANOW, raw ? &raw_for_keys : &saved_mode);
}

bool window_size(int& columns, int& rows) {
    struct winsize size = {};
    if (terminal_fd < 0 || ioctl(terminal_fd, TIOCGWINSZ, &size) != 0) return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

unsigned char erase_character() { return raw_mode::erase_character(saved_mode); }

void close() {
    ::close(terminal_fd);
    terminal_fd = -1;
}

void leave_to_exit() { terminal_fd = -1; }

} // namespace keyecho::terminal
