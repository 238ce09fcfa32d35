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
long long monotonic_ms() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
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
std::atomic<long long> asked_at_ms{0};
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

long long deadline_ms() { return asked_at_ms.load() + ANSWER_BOUND_MS; }

} // namespace

void asked() {
    scanner = FenceScanner{};
    asked_at_ms.store(monotonic_ms());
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
    const long long left = deadline_ms() - monotonic_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

void read_to_fence(int terminal_fd) {
    if (terminal_fd < 0 || !answers_due.load()) return;
    const long long deadline = deadline_ms();
    // Past the bound first: the clock costs no system call, and a program
    // that has run longer than the bound then pays nothing at all here.
    if (monotonic_ms() >= deadline || tcgetpgrp(terminal_fd) != getpgrp()) return;
    for (;;) {
        const long long left_ms = deadline - monotonic_ms();
        if (left_ms <= 0) return;
        struct pollfd readable = {terminal_fd, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left_ms));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (readable.revents & POLLIN) == 0) return; // the bound, or a hang-up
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
