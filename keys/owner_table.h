// The owner of the terminal as one state machine: where keyecho stands with
// the terminal (the state), what can happen to it (the event), and for each
// pair what is written and read and where it leads. Every path that touches
// the terminal (the reading thread, the close, the exit, a signal handler in
// any thread) goes through this one table, held by the claim of the owner
// (see mode_owner.h). doc/terminal-modes-and-signals.md draws the same grid,
// and a unit test renders this one to compare the two.
//
// The rule the table keeps: keyecho writes a terminal mode, an undo or a
// question only while it holds the terminal. Pure data: no I/O here.
#pragma once

#include <array>
#include <cstdint>

namespace keyecho {

enum class OwnerState : std::uint8_t {
    NOT_OPEN,   // no terminal: nothing taken, nothing to put back
    HELD,       // raw mode and the modes on, the process in the foreground
    STOPPED,    // given back for a stop that is under way
    GIVEN_BACK, // continued in the background, or refused a read there: someone else's now
};
inline constexpr std::size_t OWNER_STATE_COUNT = 4;

enum class OwnerEvent : std::uint8_t {
    OPEN,                // the first use
    QUESTIONS,           // a stage of questions is due to go out
    MODES,               // an answer called for modes to be turned on
    STOP,                // SIGTSTP taken up
    CONTINUE_FOREGROUND, // continued (or a stop discarded) with the process in the foreground
    CONTINUE_BACKGROUND, // continued with the process in the background
    READ_IN_FOREGROUND,  // a read found the process back in the foreground
    READ_REFUSED,        // a read refused with EIO: the process is in the background
    FATAL_SIGNAL,        // a signal that ends the process, from any thread
    CLOSE,               // the close, or the exit
};
inline constexpr std::size_t OWNER_EVENT_COUNT = 10;

// What a transition does: the actions its bits name, lowest bit first.
using OwnerActions = std::uint16_t;
enum OwnerAction : OwnerActions {
    UNDO_MODES = 1 << 0,      // writes the undo of every mode on, last first (once until the redo)
    READ_TO_FENCE = 1 << 1,   // reads and drops the answers still due, up to their fence, within the bound
    PUT_SAVED_MODE = 1 << 2,  // writes the termios mode found at the open
    FORGET = 1 << 3,          // forgets every mode and question: given back for good
    PUT_RAW_MODE = 1 << 4,    // writes raw mode
    REDO_MODES = 1 << 5,      // writes the enable of every mode undone before
    WRITE_ENABLES = 1 << 6,   // writes the enables asked for meanwhile
    WRITE_QUESTIONS = 1 << 7, // writes the questions due meanwhile
};
// Actions that write to the terminal: only from HELD, or on the way to it.
inline constexpr OwnerActions OWNER_WRITES =
    UNDO_MODES | PUT_SAVED_MODE | PUT_RAW_MODE | REDO_MODES | WRITE_ENABLES | WRITE_QUESTIONS;

// A cell of the table: what is done, and the state it leads to.
struct OwnerTransition {
    OwnerActions actions;
    OwnerState to;
};

// A line of the table: an event, and its cell in each state.
struct OwnerEventRow {
    OwnerEvent event;
    std::array<OwnerTransition, OWNER_STATE_COUNT> in_state; // in the order of OwnerState
};

// One line per event, in the order of OwnerEvent.
extern const std::array<OwnerEventRow, OWNER_EVENT_COUNT> OWNER_TABLE;

// The cell for a state and an event.
const OwnerTransition& owner_transition(OwnerState state, OwnerEvent event);

// The words of the doc's grid: its column heads, its line heads, and the
// words of its cells.
const char* owner_state_name(OwnerState state);
const char* owner_event_name(OwnerEvent event);
const char* owner_action_name(OwnerAction action);

} // namespace keyecho
