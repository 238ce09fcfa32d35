// A mode is recorded as on before its enable is written: a signal arriving in
// between then writes an undo too many, which is harmless, rather than one
// too few.
#include "posix/posix_terminal_modes.h"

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

} // namespace

KeyProtocol active_key_protocol() {
    const ModeSet on = active_modes.load();
    if (on & mode_bit(TerminalMode::KITTY_KEYS)) return KeyProtocol::KITTY;
    if (on & mode_bit(TerminalMode::MODIFY_OTHER_KEYS)) return KeyProtocol::MODIFY_OTHER_KEYS;
    return KeyProtocol::LEGACY;
}

namespace terminal_modes {

void start(int terminal_fd, const char* term) {
    modes_written.store(true);
    turn_on(terminal_fd, modes_at_start(term));
    write_bytes(terminal_fd, TERMINAL_QUERIES);
}

void on_reply(int terminal_fd, const TerminalReply& reply) {
    turn_on(terminal_fd, modes_for_reply(reply, active_modes.load()));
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
    active_modes.store(0);
    modes_written.store(false);
}

} // namespace terminal_modes

} // namespace keyecho
