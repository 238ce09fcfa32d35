// The answers due and the fence (see answer_fence.h).
#include "posix/answer_fence.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <vector>

#include "keys/terminal_modes.h"
#include "posix/pipes.h"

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
// ';' c", one byte at a time; and says how many bytes may be read before it
// without passing its end.
class FenceScanner {
public:
    bool fence_ends_with(unsigned char byte) {
        constexpr unsigned char ESC = 0x1b;
        ++length_;
        if (byte == ESC) {
            state_ = AFTER_ESC;
            length_ = 1;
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
            if (byte == 'c') known_length_ = length_;
            return byte == 'c';
        case OUTSIDE:
            break;
        }
        return false;
    }

    // The fewest bytes from here to the end of a fence: none can end sooner
    // than the shortest answer ("ESC [ ? c") would. A terminal answers the
    // question the same way every time, so once one fence has been seen,
    // the next is as long: then the rest of it.
    std::size_t least_to_end() const {
        const std::size_t fence = known_length_ != 0 ? known_length_ : SHORTEST;
        const std::size_t seen = state_ == OUTSIDE ? 0 : length_;
        return seen < fence ? fence - seen : 1;
    }

    // A new stage of questions: where the last fence stood is no more, its
    // length stays known.
    void restart() {
        state_ = OUTSIDE;
        length_ = 0;
    }

private:
    static constexpr std::size_t SHORTEST = 4;
    enum State { OUTSIDE, AFTER_ESC, AFTER_CSI, IN_ANSWER } state_ = OUTSIDE;
    std::size_t length_ = 0;       // of the answer begun, from its ESC
    std::size_t known_length_ = 0; // of the last fence; 0: none seen yet
};

std::atomic<bool> answers_due{false};
std::atomic<long long> asked_at_us{0};
static_assert(std::atomic<long long>::is_always_lock_free, "read from signal handlers");

// Where the answer ending the last questions stands in what was read of it,
// by the console device and then by whoever reads to the fence: an answer
// the device read half of is finished by the rest. Started afresh with each
// stage of questions.
FenceScanner scanner;

// What was read to get the answers out of the shell's way: the answers and
// any key typed before them, for the console device to decode first. Only
// with the claim held; its size for kept() also without.
// Never destroyed: a host's reading thread may still read into it while
// the process exits and the statics are torn down.
constexpr std::size_t STOP_ROOM = std::size_t{64} * 1024;
std::vector<unsigned char>& kept_bytes = *new std::vector<unsigned char>;
std::atomic<std::size_t> kept_count{0};
std::atomic<bool> keeping_all{false};
// A read of the close, which may pass the fence.
constexpr std::size_t BULK = 4096;
// How many threads are reading to the fence: the console device, reading
// the fence itself, wakes them.
std::atomic<int> fence_readers{0};

long long deadline_us() { return asked_at_us.load() + ANSWER_BOUND_MS * 1000LL; }

// Where a read to the fence goes: the end of what is kept, or scratch.
struct Room {
    std::span<unsigned char> bytes;
    bool kept;
};

// The end of what is kept, as large as wanted. A stop past the room made
// reads to the fence into scratch: what it cannot keep goes, as the bytes
// left in the terminal would go to the shell, a paste with them (to run as
// commands) and the answers behind them.
Room room_for(std::size_t wanted, std::span<unsigned char> scratch) {
    const std::size_t count = kept_bytes.size();
    const std::size_t fits = keeping_all.load() ? wanted : std::min(wanted, kept_bytes.capacity() - count);
    if (fits == 0) return {scratch.first(std::min(wanted, scratch.size())), false};
    kept_bytes.resize(count + fits); // within the capacity, unless keeping all
    return {std::span(kept_bytes).subspan(count), true};
}

// Keeps the first got bytes read into room (the rest of the room goes), and
// says whether they ended the fence.
bool keep(Room room, std::size_t got) {
    if (room.kept) kept_bytes.resize(kept_bytes.size() - (room.bytes.size() - got));
    kept_count.store(kept_bytes.size());
    bool ended = false;
    for (const unsigned char byte : room.bytes.first(got)) ended = scanner.fence_ends_with(byte) || ended;
    return ended;
}

// Waits for the terminal to send more, or another thread to read the
// fence; false when there is no more to wait for.
bool wait_for_more(int terminal_fd, long long deadline) {
    const long long left_us = deadline - monotonic_us();
    if (left_us <= 0) return false; // the bound
    struct pollfd watched[2] = {{terminal_fd, POLLIN, 0}, {pipes::fence_descriptor(), POLLIN, 0}};
    const int ready = poll(watched, watched[1].fd >= 0 ? 2 : 1, poll_ms_for(left_us));
    if (ready < 0) return errno == EINTR;
    if ((watched[1].revents & POLLIN) != 0) pipes::drain_fence();
    return (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0 || (watched[0].revents & POLLIN) != 0;
}

} // namespace

void asked() {
    scanner.restart();
    asked_at_us.store(monotonic_us());
    answers_due.store(true);
}

void settled() { answers_due.store(false); }

void forget() {
    answers_due.store(false);
    scanner.restart();
}

bool due() { return answers_due.load(); }

int due_ms() {
    if (!answers_due.load()) return 0;
    const long long left_us = deadline_us() - monotonic_us();
    return left_us > 0 ? static_cast<int>((left_us + 999) / 1000) : 0;
}

// Each read takes what the fence cannot be shorter than, so none passes
// it, or all there is when everything read is kept; the terminal is polled
// only once a read finds nothing.
void read_to_fence(int terminal_fd) {
    if (terminal_fd < 0 || !answers_due.load()) return;
    const long long deadline = deadline_us();
    // Past the bound first: the clock costs no system call, and a program
    // that has run longer than the bound then pays nothing at all here.
    if (monotonic_us() >= deadline || tcgetpgrp(terminal_fd) != getpgrp()) return;
    fence_readers.fetch_add(1);
    std::array<unsigned char, 256> scratch{};
    // answers_due is false too once another thread has read the fence; and
    // the bound holds for a terminal that never stops sending.
    while (answers_due.load() && monotonic_us() < deadline) {
        const Room room = room_for(keeping_all.load() ? BULK : scanner.least_to_end(), scratch);
        const ssize_t got = ::read(terminal_fd, room.bytes.data(), room.bytes.size());
        const std::size_t count = got > 0 ? static_cast<std::size_t>(got) : 0;
        if (keep(room, count)) {
            answers_due.store(false);
            break;
        }
        if (got > 0 || (got < 0 && errno == EINTR)) continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) break; // a hang-up
        if (!wait_for_more(terminal_fd, deadline)) break;
    }
    fence_readers.fetch_sub(1);
}

void bytes_read(std::span<const unsigned char> bytes) {
    if (!answers_due.load()) return;
    bool ended = false;
    for (const unsigned char byte : bytes) ended = scanner.fence_ends_with(byte) || ended;
    if (!ended) return;
    answers_due.store(false);
    if (fence_readers.load() > 0) pipes::tell_fence_read();
}

void reserve_room() {
    if (kept_bytes.capacity() < STOP_ROOM) kept_bytes.reserve(STOP_ROOM);
}

void keep_all(bool all) { keeping_all.store(all); }

bool kept() { return kept_count.load() != 0; }

std::size_t kept_size() { return kept_count.load(); }

std::size_t take(std::span<unsigned char> room) {
    const std::size_t taken = std::min(kept_bytes.size(), room.size());
    std::copy_n(kept_bytes.begin(), taken, room.begin());
    kept_bytes.erase(kept_bytes.begin(), kept_bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    kept_count.store(kept_bytes.size());
    return taken;
}

void keep_first(std::span<const unsigned char> bytes) {
    kept_bytes.insert(kept_bytes.begin(), bytes.begin(), bytes.end());
    kept_count.store(kept_bytes.size());
}

void drop_kept() {
    kept_bytes.clear();
    kept_count.store(0);
}

} // namespace keyecho::answer_fence
