// Reading the terminal in bulk and waiting for it (see terminal_bytes.h).
#include "posix/terminal_bytes.h"

#include <poll.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/select.h>
#define KEYECHO_WAIT_WITH_SELECT 1
#endif

#include <algorithm>
#include <cerrno>
#include <climits>

#include "posix/answer_fence.h"
#include "posix/input_watch.h"
#include "posix/pipes.h"
#include "posix/terminal_owner.h"

namespace keyecho {

namespace {

using Clock = TerminalBytes::Clock;

// poll()'s time-out for a deadline: -1 without one, rounded up so that a
// wait never ends before it.
int poll_timeout_ms(std::optional<Clock::time_point> deadline) {
    if (!deadline) return -1;
    const auto left = std::max(Clock::duration::zero(), *deadline - Clock::now());
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

} // namespace

void TerminalBytes::reset(int terminal_fd, int wake_fd) {
    fd_ = terminal_fd;
    wake_fd_ = wake_fd;
    ended_ = false;
    refused_ = false;
}

TerminalBytes::Waited TerminalBytes::wait_readable(std::optional<Clock::duration> timeout) {
    terminal_owner::take_back_if_given_back();
    const Clock::time_point deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
#if !defined(KEYECHO_WAIT_WITH_SELECT)
    for (;;) {
        if (answer_fence::kept()) return Waited::READABLE; // what a stop read first
        const int timeout_ms = poll_timeout_ms(timeout ? std::optional(deadline) : std::nullopt);
        // A negative descriptor (no wake) is passed over by poll().
        struct pollfd readable[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int ready = poll(readable, 2, timeout_ms);
        if (ready > 0 && readable[0].revents != 0) return Waited::READABLE; // POLLHUP, POLLERR: the read finds out
        if (ready > 0) return Waited::WOKEN;
        if (ready == 0) {
            if (timeout_ms != 0 && Clock::now() < deadline) continue; // woke a little early
            return Waited::TIMED_OUT;
        }
        if (errno != EINTR) {
            ended_ = true; // the descriptor is no longer usable
            return Waited::TIMED_OUT;
        }
    }
#else
    for (;;) {
        if (answer_fence::kept()) return Waited::READABLE; // what a stop read first
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd_, &readable);
        if (wake_fd_ >= 0) FD_SET(wake_fd_, &readable);
        struct timeval tv = {};
        struct timeval* tv_arg = nullptr;
        if (timeout) {
            const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            tv.tv_sec = static_cast<time_t>(us / 1000000);
            tv.tv_usec = static_cast<suseconds_t>(us % 1000000);
            tv_arg = &tv;
        }
        const int ready = select(std::max(fd_, wake_fd_) + 1, &readable, nullptr, nullptr, tv_arg);
        if (ready > 0) return FD_ISSET(fd_, &readable) ? Waited::READABLE : Waited::WOKEN;
        if (ready == 0) return Waited::TIMED_OUT;
        if (errno != EINTR) {
            ended_ = true; // the descriptor is no longer usable
            return Waited::TIMED_OUT;
        }
    }
#endif
}

bool TerminalBytes::wait_continued(std::optional<Clock::duration> timeout) {
    const int fd = pipes::continued_descriptor();
    if (fd < 0) return false;
    const Clock::time_point deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    for (;;) {
        const int timeout_ms = poll_timeout_ms(timeout ? std::optional(deadline) : std::nullopt);
        struct pollfd continued = {fd, POLLIN, 0};
        const int ready = poll(&continued, 1, timeout_ms);
        if (ready > 0) break;
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && timeout_ms != 0 && Clock::now() < deadline) continue;
        return false;
    }
    std::array<char, 64> told{};
    while (::read(fd, told.data(), told.size()) > 0) {}
    refused_ = false;
    input_watch::refused(false);
    return true;
}

namespace {

// One read, EINTR retried; errno kept from it. While answers are due, the
// read and the look for the fence in it are one step under the claim, so
// that whoever reads to the fence (the exit in another thread, say) never
// has an answer cut in two between its reads and this one.
ssize_t read_looking_for_fence(int fd, std::span<unsigned char> room) {
    const bool held = answer_fence::due() && terminal_owner::hold_for_read();
    ssize_t got = 0;
    do {
        got = ::read(fd, room.data(), room.size());
    } while (got < 0 && errno == EINTR);
    const int read_errno = errno;
    if (got > 0) answer_fence::bytes_read(room.first(static_cast<std::size_t>(got)));
    if (held) terminal_owner::let_go_after_read();
    errno = read_errno;
    return got;
}

} // namespace

// 0 (end of file) and any error but EINTR/EAGAIN end the input for good: a
// terminal that has gone away must not be polled again. The exception is EIO
// in the background (a program that ignores SIGTTIN is refused its reads
// there): the terminal is alive, and only refuses for now. What a stop or a
// close read up to the fence comes first.
void TerminalBytes::read_available(KeyStream& into) {
    const std::span<unsigned char> room = into.room();
    const std::size_t stashed = terminal_owner::take_kept(room);
    if (stashed > 0) {
        into.arrived(stashed, Clock::now());
        return;
    }
    const ssize_t got = read_looking_for_fence(fd_, room);
    if (got > 0) {
        into.arrived(static_cast<std::size_t>(got), Clock::now());
        return;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got < 0 && errno == EIO && tcgetpgrp(fd_) != getpgrp()) {
        terminal_owner::read_refused();
        refused_ = true;
        input_watch::refused(true);
        return;
    }
    ended_ = true;
}

} // namespace keyecho
