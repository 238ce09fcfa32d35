// The one owner of what keyecho has set on the terminal: the modes written
// as escape sequences (see terminal_modes.h), and the right to touch the
// terminal at all. The thread reading keys turns modes on; signal handlers,
// in any thread, give the terminal back and take it again; the close lets go
// of it. They take turns through a claim that nobody waits for inside a
// signal handler: a handler that finds the claim held leaves its signal to
// the holder, which takes it up when it releases. So a mode is never marked
// on without its enable written, an undo never overlaps an enable, and each
// push of the kitty flags meets exactly one pop, however a stop interleaves.
//
// Everything here is lock-free and async-signal-safe. Platform-neutral: the
// terminal is reached through the two functions of Terminal.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

#include "keys/terminal_modes.h"

namespace keyecho {

class ModeOwner {
public:
    struct Terminal {
        // Writes a sequence whole, or reports that it could not (a terminal
        // hung up, or not reading within the bound).
        bool (*write_whole)(int terminal_fd, std::string_view bytes);
        // Handles a signal that a handler left to the holder of the claim;
        // called with the claim held. May not return (a signal that ends
        // the process).
        void (*take_up_signal)(int signal_number);
        // Told each time the claim is let go, for one waiting to take it.
        void (*claim_released)();
    };

    // Signals above this number are never left to the holder.
    static constexpr int MAX_SIGNAL = 128;

    constexpr explicit ModeOwner(Terminal terminal) : terminal_(terminal) {}

    // The terminal descriptor modes are written to; -1 when none.
    void attach(int terminal_fd) { fd_.store(terminal_fd); }
    int terminal_fd() const { return fd_.load(); }

    // Takes the claim if it is free. Never waits.
    bool claim();
    // Lets the claim go, first doing whatever was left to its holder
    // meanwhile: modes asked for, and signals left by handlers.
    void release();
    // For a signal handler that found the claim held.
    void leave_signal(int signal_number);

    // Turns modes on: now, when the claim is free, or else by its holder as
    // it releases. A mode whose enable cannot be written whole is not on.
    void turn_on(ModeSet modes);

    // With the claim held: writes the undo of every mode that is on, last
    // turned on first, keeping them recorded for redo(). Once per redo().
    void undo();
    // With the claim held: writes the enable of every mode recorded as on.
    // Only after an undo().
    void redo();
    // With the claim held: forgets every mode, the terminal given back for good.
    void forget();
    // Back to the state before any use, the claim free: for a forked child,
    // where the thread that held the claim does not exist.
    void reset_in_child();

    ModeSet active() const { return active_.load(); }

private:
    void write_enables(ModeSet modes);
    void take_up_left_work();
    bool work_left() const { return waiting_modes_.load() != 0 || signal_left_.load(); }

    Terminal terminal_;
    std::atomic<int> fd_{-1};
    std::atomic<bool> claimed_{false};
    // The modes that are on (their enable written, or due at the redo).
    std::atomic<ModeSet> active_{0};
    // Whether the terminal has them on now: false from an undo to the redo.
    std::atomic<bool> written_{true};
    std::atomic<ModeSet> waiting_modes_{0};
    std::atomic<bool> signal_left_{false};
    std::array<std::atomic<bool>, MAX_SIGNAL + 1> left_signals_{};

    static_assert(std::atomic<ModeSet>::is_always_lock_free, "used from signal handlers");
    static_assert(std::atomic<bool>::is_always_lock_free, "used from signal handlers");
    static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");
};

} // namespace keyecho
