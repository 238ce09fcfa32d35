// A mode is recorded as on before its enable is written: a signal arriving in
// between then writes an undo too many, which is harmless, rather than one
// too few.
#include "posix/posix_terminal_modes.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string_view>

#include "keys/terminal_modes.h"

namespace keyecho {

namespace {

std::atomic<ModeSet> active_modes{0};
// Whether the terminal has the active modes on now: false after an undo
// until the redo. Undo and redo happen once each however often they are
// called (a stop that the kernel discards is followed by a redo of its own,
// a real one by the SIGCONT handler's too): a second push of the kitty
// flags would outlive the single pop at the end.
std::atomic<bool> modes_written{false};
static_assert(std::atomic<ModeSet>::is_always_lock_free, "read from signal handlers");
static_assert(std::atomic<bool>::is_always_lock_free, "read from signal handlers");

// The conversation belongs to the thread that decodes the replies; what the
// exit paths and signal handlers need of it is kept in atomics.
TerminalConversation conversation{nullptr};
std::atomic<bool> answers_due{false};
std::atomic<long long> asked_at_ms{0};
std::atomic<KeyProtocol> protocol_in_effect{KeyProtocol::LEGACY};
static_assert(std::atomic<long long>::is_always_lock_free, "read from signal handlers");

// clock_gettime, unlike the C++ clocks, is async-signal-safe by name.
long long monotonic_ms() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long long answer_deadline_ms() { return asked_at_ms.load() + ANSWER_BOUND_MS; }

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

// Best effort: a full or hung-up terminal loses the bytes, never blocks (the
// descriptor is non-blocking), and nothing is retried but an interruption.
void write_bytes(int fd, std::string_view bytes) {
    while (fd >= 0 && !bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

void turn_on(int fd, ModeSet modes) {
    for (const TerminalModeRow& row : TERMINAL_MODES) {
        if (!(modes & mode_bit(row.mode))) continue;
        active_modes.fetch_or(mode_bit(row.mode));
        write_bytes(fd, row.enable);
    }
}

// The answers are due from when the questions go out.
void ask(int fd, std::string_view questions) {
    asked_at_ms.store(monotonic_ms());
    answers_due.store(true);
    write_bytes(fd, questions);
}

} // namespace

KeyProtocol active_key_protocol() { return protocol_in_effect.load(); }

namespace terminal_modes {

void start(int terminal_fd, const char* term) {
    modes_written.store(true);
    conversation = TerminalConversation(term);
    protocol_in_effect.store(KeyProtocol::LEGACY);
    ask(terminal_fd, TerminalConversation::opening());
}

void on_reply(int terminal_fd, const TerminalReply& reply) {
    const TerminalConversation::Step step = conversation.on_reply(reply);
    turn_on(terminal_fd, step.turn_on);
    if (!step.ask.empty()) ask(terminal_fd, step.ask);
    if (!conversation.awaiting_answers()) answers_due.store(false);
    protocol_in_effect.store(conversation.protocol());
}

int answer_due_ms() {
    if (!answers_due.load()) return 0;
    const long long left = answer_deadline_ms() - monotonic_ms();
    return left > 0 ? static_cast<int>(left) : 0;
}

void read_to_fence(int terminal_fd) {
    if (terminal_fd < 0 || !answers_due.load() || tcgetpgrp(terminal_fd) != getpgrp()) return;
    const long long deadline_ms = answer_deadline_ms();
    FenceScanner scanner;
    for (;;) {
        const long long left_ms = deadline_ms - monotonic_ms();
        if (left_ms <= 0) return;
        struct pollfd readable = {terminal_fd, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left_ms));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (readable.revents & POLLIN) == 0) return; // the bound, or a hang-up
        unsigned char byte = 0;
        const ssize_t got = ::read(terminal_fd, &byte, 1); // one at a time: nothing past the fence
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) return;
        if (scanner.fence_ends_with(byte)) {
            answers_due.store(false);
            return;
        }
    }
}

void undo(int terminal_fd) {
    if (!modes_written.exchange(false)) return;
    const ModeSet on = active_modes.load();
    for (std::size_t i = TERMINAL_MODES.size(); i-- > 0;)
        if (on & mode_bit(TERMINAL_MODES[i].mode)) write_bytes(terminal_fd, TERMINAL_MODES[i].undo);
}

void redo(int terminal_fd) {
    if (modes_written.exchange(true)) return;
    const ModeSet on = active_modes.load();
    for (const TerminalModeRow& row : TERMINAL_MODES)
        if (on & mode_bit(row.mode)) write_bytes(terminal_fd, row.enable);
}

void forget() {
    answers_due.store(false);
    protocol_in_effect.store(KeyProtocol::LEGACY);
    active_modes.store(0);
    modes_written.store(false);
}

} // namespace terminal_modes

} // namespace keyecho
