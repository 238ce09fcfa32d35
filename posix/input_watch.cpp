// The descriptor a host's event loop waits on (see input_watch.h).
#include "posix/input_watch.h"

#include <unistd.h>
#if defined(__linux__)
#include <sys/epoll.h>
#endif

#include "posix/pipes.h"

namespace keyecho::input_watch {

namespace {

int terminal = -1;
int continued = -1;
int resized = -1;
bool watching_continue = false;

#if defined(__linux__)

int watch = -1;
// An epoll instance is shared with a forked child: the child must not
// change what its parent's holds, so it keeps to one of its own.
pid_t watch_owner = 0;

void put(int op, int fd) {
    struct epoll_event event = {};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (fd >= 0) epoll_ctl(watch, op, fd, &event);
}

#endif

} // namespace

#if defined(__linux__)

void open(int terminal_fd, int continued_fd, int resized_fd) {
    close();
    terminal = terminal_fd;
    continued = continued_fd;
    resized = resized_fd;
    watching_continue = false;
    const int made = epoll_create1(EPOLL_CLOEXEC);
    watch = made >= 0 ? pipes::move_above_standard_streams(made) : -1;
    watch_owner = getpid();
    if (watch < 0) return;
    put(EPOLL_CTL_ADD, terminal);
    put(EPOLL_CTL_ADD, resized);
}

void close() {
    if (watch >= 0) ::close(watch);
    watch = -1;
    terminal = continued = resized = -1;
}

void refused(bool refused) {
    if (refused == watching_continue) return;
    if (watch >= 0 && watch_owner != getpid()) open(terminal, continued, resized);
    watching_continue = refused;
    if (watch < 0) return;
    put(EPOLL_CTL_DEL, refused ? terminal : continued);
    put(EPOLL_CTL_ADD, refused ? continued : terminal);
}

int descriptor() {
    if (watch >= 0) return watch;
    return watching_continue && continued >= 0 ? continued : terminal;
}

#else

void open(int terminal_fd, int continued_fd, int /*resized_fd*/) {
    terminal = terminal_fd;
    continued = continued_fd;
    watching_continue = false;
}

void close() { terminal = continued = -1; }

void refused(bool refused) { watching_continue = refused; }

int descriptor() { return watching_continue && continued >= 0 ? continued : terminal; }

#endif

} // namespace keyecho::input_watch
