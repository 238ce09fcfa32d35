// The one owner of the terminal: the right to touch it at all (the claim),
// where keyecho stands with it (the states of owner_table.h), and what
// keyecho has set on it (the modes written as escape sequences, see
// terminal_modes.h). The thread reading keys turns modes on and asks
// questions; signal handlers, in any thread, give the terminal back and take
// it again; the close lets go of it. Each of them takes the claim and feeds
// the table an event; the table says what is written and read.
//
// Nobody waits for the claim inside a handler of an asynchronous signal: it
// records its signal first, then tries the claim, and a holder that releases
// in between finds the record. A crash (a signal the thread itself caused)
// cannot be put off, as returning from its handler would only fault again:
// its handler waits for the claim in its own thread, or acts at once when its
// own thread holds it.
//
// Everything here is lock-free and async-signal-safe. Platform-neutral: the
// terminal and the process are reached through the seams of Terminal.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

#include "keys/owner_table.h"
#include "keys/terminal_modes.h"

namespace keyecho {

class ModeOwner {
public:
    struct Terminal {
        // Writes a sequence whole, or reports that it could not (a terminal
        // hung up, or not reading within the bound).
        bool (*write_whole)(int terminal_fd, std::string_view bytes);
        // Writes the termios mode: raw, or the one found at the open.
        void (*put_mode)(bool raw);
        // Reads and drops the answers still due, up to their fence.
        void (*read_to_fence)(int terminal_fd);
        // Questions go out now: their answers are due from here.
        void (*questions_going_out)();
        // Handles a signal, with the claim held: maps it to its event, feeds
        // it to handle() and does what the process does (stop, die). May
        // not return.
        void (*take_up_signal)(int signal_number);
        // Told when the claim is let go while someone waits for it.
        void (*claim_released)();
        // Blocks until the claim is let go (after claim_released()), or
        // returns false when it cannot wait.
        bool (*wait_for_release)();
        // The calling thread, told apart from the others.
        long (*thread_id)(); // never 0, which stands for no holder
        // Never returns: the thread waits for the process to die of a crash
        // in another thread, which waits for the claim just let go.
        void (*await_crash)();
        // Where another thread, or a signal, may come in: before and after
        // each step on the claim. Nothing in the program; the tests' explorer
        // switches threads and delivers signals here.
        void (*switch_point)();
    };

    // Signals above this number are never left to the holder.
    static constexpr int MAX_SIGNAL = 128;

    constexpr explicit ModeOwner(Terminal terminal) : terminal_(terminal) {}

    // The terminal descriptor modes are written to; -1 when none.
    void attach(int terminal_fd) { fd_.store(terminal_fd); }
    int terminal_fd() const { return fd_.load(); }

    // Takes the claim if it is free. Never waits.
    bool claim();
    // Takes the claim, waiting for its holder in another thread to let go.
    // False when the wait failed: then the claim is not held.
    bool claim_waiting();
    // Lets the claim go, first doing whatever was left to its holder
    // meanwhile: modes and questions asked for, and signals left by handlers.
    void release();

    // From the handler of an asynchronous signal: taken up now if the claim
    // is free, else by its holder as it releases.
    void signal_arrived(int signal_number);
    // From the handler of a crash: taken up in this thread, after waiting for
    // a holder in another thread, at once when this thread holds the claim.
    // The holder, once it has let go, goes no further (it might end the
    // process first, the crash lost): the crash ends it.
    void crash_arrived(int signal_number);

    // With the claim held: does what the table says for the event in the
    // present state, and moves to the next.
    void handle(OwnerEvent event);

    // Turns modes on: now when the claim is free and the terminal held, else
    // by whoever takes it back or releases the claim.
    void turn_on(ModeSet modes);
    // Asks questions (one of QUESTION_STAGES) likewise.
    void ask(std::string_view questions);

    // Back to the state before any use, the claim free: for a forked child,
    // where the thread that held the claim does not exist.
    void reset_in_child();

    OwnerState state() const { return state_.load(); }
    bool claimed() const { return holder_.load() != 0; }
    ModeSet active() const { return active_.load(); }
    bool questions_waiting() const { return waiting_question_.load() != 0; }
    bool signals_waiting() const { return signal_left_.load(); }

private:
    void leave_signal(int signal_number);
    void take_up_left_work();
    bool work_left() const;
    void write_enables();
    void write_questions();
    void undo();
    void redo();
    void forget();

    Terminal terminal_;
    std::atomic<int> fd_{-1};
    std::atomic<OwnerState> state_{OwnerState::NOT_OPEN};
    std::atomic<long> holder_{0}; // the thread holding the claim; 0: free
    std::atomic<int> waiting_for_claim_{0};
    std::atomic<int> crashes_waiting_{0};
    // The modes that are on (their enable written, or due at the redo).
    std::atomic<ModeSet> active_{0};
    // Whether the terminal has them on now: false from an undo to the redo.
    std::atomic<bool> written_{true};
    std::atomic<ModeSet> waiting_modes_{0};
    // One more than the index in QUESTION_STAGES of the questions due; 0: none.
    std::atomic<int> waiting_question_{0};
    std::atomic<bool> signal_left_{false};
    std::array<std::atomic<bool>, MAX_SIGNAL + 1> left_signals_{};

    static_assert(std::atomic<ModeSet>::is_always_lock_free, "used from signal handlers");
    static_assert(std::atomic<bool>::is_always_lock_free, "used from signal handlers");
    static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");
    static_assert(std::atomic<long>::is_always_lock_free, "used from signal handlers");
    static_assert(std::atomic<OwnerState>::is_always_lock_free, "used from signal handlers");
};

} // namespace keyecho
