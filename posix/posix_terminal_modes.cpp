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
#include "posix/answer_fence.h"
#include "posix/crash_signals.h"
#include "posix/posix_pipes.h"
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
std::atomic<KeyProtocol> protocol_in_effect{KeyProtocol::LEGACY};
// What the terminal said it is, for whoever shows it.
std::atomic<int> kind_answered{-1};
std::atomic<int> version_answered{-1};
std::atomic<bool> kitty_flags_answered{false};
// The terminal's own rows keys are decoded with now; for the reading thread.
std::span<const EscapeSequence> family_in_force;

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
void claim_released() { posix_pipes::wake_waiter(); }
bool wait_for_release() { return posix_pipes::wait_for_wake(); }
long thread_id() { return crash_signals::current_thread(); }
void await_crash() { crash_signals::await_death(); }
void put_mode(bool raw) { posix_terminal::put_mode(raw); }
void read_answers_due(int terminal_fd) { answer_fence::read_to_fence(terminal_fd); }

void no_switch() {}

void questions_going_out() { answer_fence::asked(); }

constinit ModeOwner owner{{terminal_modes::write_whole, put_mode, read_answers_due, questions_going_out, take_up_signal,
                           claim_released, wait_for_release, thread_id, await_crash, no_switch}};

struct TerminalDevice {
    unsigned long long device = 0;
    pid_t session = 0;
    bool operator==(const TerminalDevice&) const = default;
};

// What an earlier open of the same terminal learnt, for a later open in this
// process to ask nothing it already knows and wait for nothing that will not
// come. Touched by the reading thread and the close, never by a handler.
struct Known {
    bool valid = false;
    TerminalDevice device;
    bool silent = false; // asked, and nothing answered within the bound
    ModeSet modes = 0;   // what the answers turned on
    KeyProtocol protocol = KeyProtocol::LEGACY;
    std::span<const EscapeSequence> family; // the rows those modes call for
};
Known known;
TerminalDevice open_device;
bool any_reply = false;
ModeSet modes_asked = 0;

// The terminal behind /dev/tty, whose own device number is the same for
// every terminal: Linux tells the real one; elsewhere the session stands in
// for it (a process changes terminals only by starting a session).
TerminalDevice device_of(int fd) {
    TerminalDevice identity{0, getsid(0)};
#if defined(TIOCGDEV)
    unsigned int device = 0;
    if (ioctl(fd, TIOCGDEV, &device) == 0) identity.device = device;
#else
    struct stat status = {};
    if (fstat(fd, &status) == 0) identity.device = status.st_rdev;
#endif
    return identity;
}

// A reply, whoever read it: the conversation's next step, and once the
// conversation has ended, what a later open of the same terminal knows.
TerminalConversation::Step learn_from(const TerminalReply& reply) {
    const TerminalConversation::Step step = conversation.on_reply(reply);
    any_reply = true;
    modes_asked |= step.turn_on;
    if (!conversation.awaiting_answers())
        known = {true, open_device, false, modes_asked, conversation.protocol(), conversation.key_family()};
    return step;
}

// At the close, with the answers due read: a terminal that answered nothing
// by the bound never will.
void learn_at_close() {
    if (!any_reply && answer_fence::due() && answer_fence::due_ms() == 0)
        known = {true, open_device, true, 0, KeyProtocol::LEGACY, conversation.key_family()};
}

} // namespace

KeyProtocol active_key_protocol() { return protocol_in_effect.load(); }

TerminalIdentity answered_terminal_identity() {
    return {kind_answered.load(), kitty_flags_answered.load(), version_answered.load()};
}

namespace terminal_modes {

void start(int terminal_fd, const char* term) {
    conversation = TerminalConversation(term);
    protocol_in_effect.store(KeyProtocol::LEGACY);
    answer_fence::forget();
    any_reply = false;
    modes_asked = 0;
    open_device = device_of(terminal_fd);
    family_in_force = conversation.key_family();
    if (legacy_only_chosen()) return;
    if (known.valid && known.device == open_device) {
        // Asked nothing again: what the terminal said it is stays as it said.
        owner.turn_on(known.modes);
        protocol_in_effect.store(known.protocol);
        family_in_force = known.family;
        return;
    }
    kind_answered.store(-1);
    version_answered.store(-1);
    kitty_flags_answered.store(false);
    owner.ask(TerminalConversation::opening());
}

void on_reply(int terminal_fd, const TerminalReply& reply) {
    const TerminalConversation::Step step = learn_from(reply);
    static_cast<void>(terminal_fd);
    owner.turn_on(step.turn_on);
    if (!step.ask.empty()) owner.ask(step.ask);
    if (!conversation.awaiting_answers()) answer_fence::settled();
    protocol_in_effect.store(conversation.protocol());
    family_in_force = conversation.key_family();
    kind_answered.store(conversation.kind_number());
    version_answered.store(conversation.version_number());
    kitty_flags_answered.store(conversation.answered_kitty_flags());
}

void on_reply_at_close(const TerminalReply& reply) { learn_from(reply); }

std::span<const EscapeSequence> key_family() { return family_in_force; }

void on_other_keys_form() {
    conversation.on_other_keys_form();
    if (known.valid && known.device == open_device) known.protocol = conversation.protocol();
    protocol_in_effect.store(conversation.protocol());
}

int answer_due_ms() { return answer_fence::due_ms(); }
void read_to_fence(int terminal_fd) { answer_fence::read_to_fence(terminal_fd); }
void bytes_read(std::span<const unsigned char> bytes) { answer_fence::bytes_read(bytes); }
bool has_stashed() { return answer_fence::kept(); }

std::size_t take_stashed(std::span<unsigned char> room) {
    if (!answer_fence::kept() || !owner.claim_waiting()) return 0;
    const std::size_t taken = answer_fence::take(room);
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
        // What the close read to the fence stays for the console device,
        // which keeps the keys among it for the next open.
        if (event == OwnerEvent::CLOSE)
            answer_fence::settled();
        else
            answer_fence::forget();
        protocol_in_effect.store(KeyProtocol::LEGACY);
    }
}
OwnerState state() { return owner.state(); }
void attach(int terminal_fd) { owner.attach(terminal_fd); }
void reset_in_child() {
    answer_fence::forget();
    owner.reset_in_child();
}

} // namespace terminal_modes

} // namespace keyecho
