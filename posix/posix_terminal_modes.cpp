// Each sequence is written whole: the descriptor is non-blocking, and a
// terminal slow to read would otherwise be left with half a sequence, which
// it would then read together with whatever comes next.
#include "posix/posix_terminal_modes.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <span>
#include <string_view>

#include "keys/mode_owner.h"
#include "keys/terminal_modes.h"
#include "posix/posix_terminal.h"

namespace keyecho {

namespace {

// How long one sequence may wait for a terminal that is not reading: long
// enough for a busy terminal, short enough that a stalled one does not hold
// up a signal that ends the process.
constexpr long WRITE_BOUND_MS = 250;

// clock_gettime, unlike the C++ clocks, is async-signal-safe by name.
long long monotonic_ms() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The conversation belongs to the thread that decodes the replies; what the
// exit paths and signal handlers need of it is kept in atomics.
TerminalConversation conversation{nullptr};
std::atomic<bool> answers_due{false};
std::atomic<long long> asked_at_ms{0};
std::atomic<KeyProtocol> protocol_in_effect{KeyProtocol::LEGACY};
static_assert(std::atomic<long long>::is_always_lock_free, "read from signal handlers");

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

} // namespace

namespace terminal_modes {

bool write_whole(int fd, std::string_view bytes) {
    if (fd < 0) return false;
    const long long deadline = monotonic_ms() + WRITE_BOUND_MS;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        const long long left = deadline - monotonic_ms();
        if (left <= 0) return false;
        struct pollfd writable = {fd, POLLOUT, 0};
        if (poll(&writable, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

} // namespace terminal_modes

namespace {

void take_up_signal(int signal_number) { posix_terminal::take_up_signal(signal_number); }
void claim_released() { posix_terminal::claim_released(); }
bool wait_for_release() { return posix_terminal::wait_for_release(); }
long thread_id() { return posix_terminal::thread_id(); }
void await_crash() { posix_terminal::await_crash(); }
void put_mode(bool raw) { posix_terminal::put_mode(raw); }
void read_answers_due(int terminal_fd) { terminal_modes::read_to_fence(terminal_fd); }

// Where the answer ending the last questions stands in what was read of it,
// by the console device and then by whoever reads to the fence: an answer
// the device read half of is finished by the rest. Scanned only while an
// answer is due; started afresh with each stage of questions.
FenceScanner fence_scanner;

// The answers are due from when the questions go out.
void questions_going_out() {
    fence_scanner = FenceScanner{};
    asked_at_ms.store(monotonic_ms());
    answers_due.store(true);
}

void no_switch() {}

constinit ModeOwner owner{{terminal_modes::write_whole, put_mode, read_answers_due, questions_going_out, take_up_signal,
                           claim_released, wait_for_release, thread_id, await_crash, no_switch}};

// What a stop read to get the answers out of the shell's way: the answers
// and any key typed before them, for the console device to decode first.
// Written and taken with the claim held. Gone with the close.
std::array<unsigned char, 4096> stash{};
std::atomic<std::size_t> stashed{0};

struct TerminalIdentity {
    unsigned long long device = 0;
    pid_t session = 0;
    bool operator==(const TerminalIdentity&) const = default;
};

// What an earlier open of the same terminal learnt, for a later open in this
// process to ask nothing it already knows and wait for nothing that will not
// come. Touched by the reading thread and the close, never by a handler.
struct Known {
    bool valid = false;
    TerminalIdentity device;
    bool silent = false; // asked, and nothing answered within the bound
    ModeSet modes = 0;   // what the answers turned on
    KeyProtocol protocol = KeyProtocol::LEGACY;
};
Known known;
TerminalIdentity open_device;
bool any_reply = false;
ModeSet modes_asked = 0;

// The terminal behind /dev/tty, whose own device number is the same for
// every terminal: Linux tells the real one; elsewhere the session stands in
// for it (a process changes terminals only by starting a session).
TerminalIdentity device_of(int fd) {
    TerminalIdentity identity{0, getsid(0)};
#if defined(TIOCGDEV)
    unsigned int device = 0;
    if (ioctl(fd, TIOCGDEV, &device) == 0) identity.device = device;
#else
    struct stat status = {};
    if (fstat(fd, &status) == 0) identity.device = status.st_rdev;
#endif
    return identity;
}

// At the close, with the answers due read: a terminal that answered nothing
// by the bound never will.
void learn_at_close() {
    if (!any_reply && answers_due.load() && terminal_modes::answer_due_ms() == 0)
        known = {true, open_device, true, 0, KeyProtocol::LEGACY};
}

} // namespace

KeyProtocol active_key_protocol() { return protocol_in_effect.load(); }

namespace terminal_modes {

void start(int terminal_fd, const char* term) {
    conversation = TerminalConversation(term);
    protocol_in_effect.store(KeyProtocol::LEGACY);
    static_cast<void>(terminal_fd);
    fence_scanner = FenceScanner{};
    stashed.store(0);
    any_reply = false;
    modes_asked = 0;
    open_device = device_of(terminal_fd);
    if (legacy_only_chosen()) return;
    if (known.valid && known.device == open_device) {
        owner.turn_on(known.modes);
        protocol_in_effect.store(known.protocol);
        return;
    }
    owner.ask(TerminalConversation::opening());
}

void on_reply(int terminal_fd, const TerminalReply& reply) {
    const TerminalConversation::Step step = conversation.on_reply(reply);
    static_cast<void>(terminal_fd);
    any_reply = true;
    modes_asked |= step.turn_on;
    owner.turn_on(step.turn_on);
    if (!step.ask.empty()) owner.ask(step.ask);
    if (!conversation.awaiting_answers()) {
        answers_due.store(false);
        known = {true, open_device, false, modes_asked, conversation.protocol()};
    }
    protocol_in_effect.store(conversation.protocol());
}

void on_other_keys_form() {
    conversation.on_other_keys_form();
    if (known.valid && known.device == open_device) known.protocol = conversation.protocol();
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
    FenceScanner& scanner = fence_scanner;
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
        const std::size_t kept = stashed.load();
        if (kept < stash.size()) {
            stash[kept] = byte;
            stashed.store(kept + 1);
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
        if (fence_scanner.fence_ends_with(byte)) answers_due.store(false);
}

bool has_stashed() { return stashed.load() != 0; }

std::size_t take_stashed(std::span<unsigned char> room) {
    if (stashed.load() == 0 || !owner.claim_waiting()) return 0;
    const std::size_t kept = stashed.load();
    const std::size_t taken = std::min(kept, room.size());
    std::copy_n(stash.begin(), taken, room.begin());
    std::copy(stash.begin() + static_cast<std::ptrdiff_t>(taken), stash.begin() + static_cast<std::ptrdiff_t>(kept),
              stash.begin());
    stashed.store(kept - taken);
    owner.release();
    return taken;
}

bool claim() { return owner.claim(); }
bool claim_waiting() { return owner.claim_waiting(); }
void release() { owner.release(); }
void signal_arrived(int signal_number) { owner.signal_arrived(signal_number); }
void crash_arrived(int signal_number) { owner.crash_arrived(signal_number); }
void handle(OwnerEvent event) {
    const bool closing = event == OwnerEvent::CLOSE && owner.state() == OwnerState::HELD;
    owner.handle(event);
    if (closing) learn_at_close();
    if (owner.state() == OwnerState::NOT_OPEN) {
        answers_due.store(false);
        stashed.store(0);
        protocol_in_effect.store(KeyProtocol::LEGACY);
    }
}
OwnerState state() { return owner.state(); }
void attach(int terminal_fd) { owner.attach(terminal_fd); }
void reset_in_child() {
    answers_due.store(false);
    owner.reset_in_child();
}

} // namespace terminal_modes

} // namespace keyecho
