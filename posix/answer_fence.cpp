// The answers due and the fence (see answer_fence.h).
#include "posix/answer_fence.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>

#include "keys/terminal_modes.h"

namespace keyecho::answer_fence {

namespace {

// clock_gettime, unlike the C++ clocks, is async-signal-safe by name.
long long monotonic_us() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// poll()'s time-out for a wait of left_us (> 0). The kernel may end a poll
// late by a thousandth of its time-out, gathering wake-ups (1.2 ms on the
// bound): the wait aims that much early, and what is left after it is one
// more short poll. Never 0, so the wait never spins.
int poll_ms_for(long long left_us) {
    const long long aim_us = left_us - left_us / 1000;
    return static_cast<int>(std::max(1LL, aim_us / 1000));
}

// Finds the end of a primary device attributes answer, "ESC [ ? digits and
// ';' c", one byte at a time.
class FenceScanner {
public:
    bool fence_ends_with(unsigned char byte) {
        constexpr unsigned char ESC = 0x1b;
        if (byte == ESC) {
            state_ = AFTER_ESC;
            return false;
        }
        switch (state_) {
        case AFTER_ESC:
            state_ = byte == '[' ? AFTER_CSI : OUTSIDE;
            return false;
        case AFTER_CSI:
            state_ = byte == '?' ? IN_ANSWER : OUTSIDE;
            return false;
        case IN_ANSWER:
            if ((byte >= '0' && byte <= '9') || byte == ';') return false;
            state_ = OUTSIDE;
            return byte == 'c';
        case OUTSIDE:
            break;
        }
        return false;
    }

private:
    enum State { OUTSIDE, AFTER_ESC, AFTER_CSI, IN_ANSWER } state_ = OUTSIDE;
};

std::atomic<bool> answers_due{false};
std::atomic<long long> asked_at_us{0};
static_assert(std::atomic<long long>::is_always_lock_free, "read from signal handlers");

// Where the answer ending the last questions stands in what was read of it,
// by the console device and then by whoever reads to the fence: an answer
// the device read half of is finished by the rest. Started afresh with each
// stage of questions.
FenceScanner scanner;

// What a stop read to get the answers out of the shell's way: the answers
// and any key typed before them, for the console device to decode first.
std::array<unsigned char, 4096> stash{};
std::atomic<std::size_t> stashed{0};

long long deadline_us() { return asked_at_us.load() + ANSWER_BOUND_MS * 1000LL; }

} // namespace

void asked() {
    scanner = FenceScanner{};
    asked_at_us.store(monotonic_us());
    answers_due.store(true);
}

void settled() { answers_due.store(false); }

void forget() {
    answers_due.store(false);
    stashed.store(0);
    scanner = FenceScanner{};
}

bool due() { return answers_due.load(); }

int due_ms() {
    if (!answers_due.load()) return 0;
    const long long left_us = deadline_us() - monotonic_us();
    return left_us > 0 ? static_cast<int>((left_us + 999) / 1000) : 0;
}

void read_to_fence(int terminal_fd) {
    if (terminal_fd < 0 || !answers_due.load()) return;
    const long long deadline = deadline_us();
    // Past the bound first: the clock costs no system call, and a program
    // that has run longer than the bound then pays nothing at all here.
    if (monotonic_us() >= deadline || tcgetpgrp(terminal_fd) != getpgrp()) return;
    for (;;) {
        const long long left_us = deadline - monotonic_us();
        if (left_us <= 0) return; // the bound
        struct pollfd readable = {terminal_fd, POLLIN, 0};
        const int ready = poll(&readable, 1, poll_ms_for(left_us));
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        if (ready < 0 || (readable.revents & POLLIN) == 0) return; // a hang-up
        unsigned char byte = 0;
        const ssize_t got = ::read(terminal_fd, &byte, 1); // one at a time: nothing past the fence
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) return;
        const std::size_t count = stashed.load();
        if (count < stash.size()) {
            stash[count] = byte;
            stashed.store(count + 1);
        }
        if (scanner.fence_ends_with(byte)) {
            answers_due.store(false);
            return;
        }
    }
}

void bytes_read(std::span<const unsigned char> bytes) {
    if (!answers_due.load()) return;
    for (const unsigned char byte : bytes)
        if (scanner.fence_ends_with(byte)) answers_due.store(false);
}

bool kept() { return stashed.load() != 0; }

std::size_t take(std::span<unsigned char> room) {
    const std::size_t count = stashed.load();
    const std::size_t taken = std::min(count, room.size());
    std::copy_n(stash.begin(), taken, room.begin());
    std::copy(stash.begin() + static_cast<std::ptrdiff_t>(taken), stash.begin() + static_cast<std::ptrdiff_t>(count),
              stash.begin());
    stashed.store(count - taken);
    return taken;
}

} // namespace keyecho::answer_fence
