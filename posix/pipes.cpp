// keyecho's own pipes on POSIX systems (see pipes.h).
#include "posix/pipes.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace keyecho::pipes {

namespace {

int wake_pipe[2] = {-1, -1};
int continue_pipe[2] = {-1, -1};
int fence_pipe[2] = {-1, -1};
int resize_pipe[2] = {-1, -1};
// The wake pipe's ends as its users load them, and how many are between
// loading an end and being done with it. The close takes the ends away
// first and then counts the users; a user counts itself first and then
// loads: whichever comes second sees the other's step.
std::atomic<int> wake_read_end{-1};
std::atomic<int> wake_write_end{-1};
std::atomic<int> wake_users{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");
// The resize pipe's write end as its handler loads it, counted the same way:
// the handler may run in a thread other than the one that closes.
std::atomic<int> resize_write_end{-1};
std::atomic<int> resize_users{0};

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
    make_pipe(fence_pipe, false);
    wake_read_end.store(wake_pipe[0]);
    wake_write_end.store(wake_pipe[1]);
}

void close_pipes() {
    close_pipe(continue_pipe);
    close_pipe(fence_pipe);
    const int resize_end = resize_write_end.exchange(-1);
    if (resize_users.load() == 0)
        close_pipe(resize_pipe);
    else
        resize_write_end.store(resize_end); // in use: kept, for a later close
    const int read_end = wake_read_end.exchange(-1);
    const int write_end = wake_write_end.exchange(-1);
    if (wake_users.load() == 0) {
        close_pipe(wake_pipe);
        return;
    }
    wake_read_end.store(read_end); // in use: kept, and usable as before
    wake_write_end.store(write_end);
}

void close_pipes_in_child() {
    wake_users.store(0);
    resize_users.store(0);
    close_pipes();
}

int continued_descriptor() { return continue_pipe[0]; }

void tell_continued() {
    const char byte = 0;
    if (continue_pipe[1] >= 0 && ::write(continue_pipe[1], &byte, 1) < 0) {} // full: readable already
}

int fence_descriptor() { return fence_pipe[0]; }

void tell_fence_read() {
    const int saved_errno = errno;
    const char byte = 0;
    if (fence_pipe[1] >= 0 && ::write(fence_pipe[1], &byte, 1) < 0) {} // full: readable already
    errno = saved_errno;
}

void drain_fence() {
    char told[64];
    while (fence_pipe[0] >= 0 && ::read(fence_pipe[0], told, sizeof told) > 0) {}
}

void open_resize_pipe() {
    make_pipe(resize_pipe, false);
    resize_write_end.store(resize_pipe[1]);
}

int resize_descriptor() { return resize_pipe[0]; }

void tell_resized() {
    resize_users.fetch_add(1);
    const int write_end = resize_write_end.load();
    const int saved_errno = errno;
    const char byte = 0;
    if (write_end >= 0 && ::write(write_end, &byte, 1) < 0) {} // full: readable already
    errno = saved_errno;
    resize_users.fetch_sub(1);
}

void drain_resized() {
    char told[64];
    while (resize_pipe[0] >= 0 && ::read(resize_pipe[0], told, sizeof told) > 0) {}
}

void wake_waiter() {
    wake_users.fetch_add(1);
    const int write_end = wake_write_end.load();
    const int saved_errno = errno;
    const char byte = 0;
    if (write_end >= 0 && ::write(write_end, &byte, 1) < 0) {} // a full pipe wakes the waiter already
    errno = saved_errno;
    wake_users.fetch_sub(1);
}

// False once the pipe is closed: the terminal was let go meanwhile, and
// there is no claim left to wait for.
bool wait_for_wake() {
    wake_users.fetch_add(1);
    const int read_end = wake_read_end.load();
    const int saved_errno = errno;
    char byte = 0;
    const bool waited = read_end >= 0 && (::read(read_end, &byte, 1) >= 0 || errno == EINTR);
    errno = saved_errno;
    wake_users.fetch_sub(1);
    return waited;
}

} // namespace keyecho::pipes
