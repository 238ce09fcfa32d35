// Each sequence is written whole: the descriptor is non-blocking, and a
// terminal slow to read would otherwise be left with half a sequence, which
// it would then read together with whatever comes next.
#include "posix/posix_terminal_modes.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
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

long now_ms() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

namespace terminal_modes {

bool write_whole(int fd, std::string_view bytes) {
    if (fd < 0) return false;
    const long deadline = now_ms() + WRITE_BOUND_MS;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        const long left = deadline - now_ms();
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

constinit ModeOwner owner{{terminal_modes::write_whole, take_up_signal, claim_released}};

} // namespace

KeyProtocol active_key_protocol() {
    const ModeSet on = owner.active();
    if (on & mode_bit(TerminalMode::KITTY_KEYS)) return KeyProtocol::KITTY;
    if (on & mode_bit(TerminalMode::MODIFY_OTHER_KEYS)) return KeyProtocol::MODIFY_OTHER_KEYS;
    return KeyProtocol::LEGACY;
}

namespace terminal_modes {

void start(int terminal_fd, const char* term) {
    owner.turn_on(modes_at_start(term));
    write_whole(terminal_fd, TERMINAL_QUERIES);
}

void on_reply(int, const TerminalReply& reply) { owner.turn_on(modes_for_reply(reply, owner.active())); }

bool claim() { return owner.claim(); }
void release() { owner.release(); }
void leave_signal(int signal_number) { owner.leave_signal(signal_number); }
void attach(int terminal_fd) { owner.attach(terminal_fd); }
void undo() { owner.undo(); }
void redo() { owner.redo(); }
void forget() { owner.forget(); }
void reset_in_child() { owner.reset_in_child(); }

} // namespace terminal_modes

} // namespace keyecho
