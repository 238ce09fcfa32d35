// keyecho's own pipes on POSIX systems (see posix_pipes.h).
#include "posix/posix_pipes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace keyecho::posix_pipes {

namespace {

int wake_pipe[2] = {-1, -1};
int continue_pipe[2] = {-1, -1};

// The write end never blocks: a handler writes to it.
void make_pipe(int (&ends)[2], bool read_end_blocks) {
    if (ends[0] >= 0) return;
#if defined(__linux__)
    // In one call where the read end need not block (the flags cover both).
    if (pipe2(ends, O_CLOEXEC | (read_end_blocks ? 0 : O_NONBLOCK)) != 0) return;
    for (int& fd : ends)
        if (fd <= STDERR_FILENO) fd = move_above_standard_streams(fd);
    if (read_end_blocks) fcntl(ends[1], F_SETFL, O_NONBLOCK);
#else
    if (pipe(ends) != 0) return;
    for (int& fd : ends) {
        if (fd <= STDERR_FILENO)
            fd = move_above_standard_streams(fd);
        else
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    for (const int fd : ends)
        if (fd == ends[1] || !read_end_blocks) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
#endif
}

void close_pipe(int (&ends)[2]) {
    for (int& fd : ends) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

} // namespace

int move_above_standard_streams(int fd) {
    if (fd > STDERR_FILENO) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}

void open_pipes() {
    make_pipe(wake_pipe, true);
    make_pipe(continue_pipe, false);
}

void close_continue_pipe() { close_pipe(continue_pipe); }

int continued_descriptor() { return continue_pipe[0]; }

void tell_continued() {
    const char byte = 0;
    if (continue_pipe[1] >= 0 && ::write(continue_pipe[1], &byte, 1) < 0) {} // full: readable already
}

void wake_waiter() {
    if (wake_pipe[1] < 0) return;
    const char byte = 0;
    const int saved_errno = errno;
    if (::write(wake_pipe[1], &byte, 1) < 0) {} // a full pipe wakes the waiter already
    errno = saved_errno;
}

bool wait_for_wake() {
    const int saved_errno = errno;
    char byte = 0;
    const bool waited = wake_pipe[0] >= 0 && (::read(wake_pipe[0], &byte, 1) >= 0 || errno == EINTR);
    errno = saved_errno;
    return waited;
}

} // namespace keyecho::posix_pipes
