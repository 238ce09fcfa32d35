// The owner's table. Read it against "The owner's table" in
// doc/terminal-modes-and-signals.md, which lists the same rows.
#include "keys/owner_table.h"

#include <cstddef>

namespace keyecho {

namespace {

using enum OwnerState;
using enum OwnerEvent;

// Taking the terminal back: raw again, the modes undone before on again, and
// whatever was asked for meanwhile written now.
constexpr OwnerActions TAKE_BACK = PUT_RAW_MODE | REDO_MODES | WRITE_ENABLES | WRITE_QUESTIONS;
// Giving it back for a while: no answer may be left for the shell, so the
// answers due are read before the saved mode (in which they would wait,
// echoed, for a newline) is put back.
constexpr OwnerActions GIVE_BACK = UNDO_MODES | READ_TO_FENCE | PUT_SAVED_MODE;

} // namespace

// Outside HELD nothing is written but on the way back to it: a terminal given
// back in the background belongs to the shell, whose mode must survive any
// close, exit or signal of ours. Questions and enables due outside HELD wait
// for the take-back.
const std::array<OwnerTransition, OWNER_STATE_COUNT * OWNER_EVENT_COUNT> OWNER_TABLE{{
    {NOT_OPEN, OPEN, PUT_RAW_MODE, HELD},
    {NOT_OPEN, QUESTIONS, 0, NOT_OPEN},
    {NOT_OPEN, MODES, 0, NOT_OPEN},
    {NOT_OPEN, STOP, 0, NOT_OPEN},
    {NOT_OPEN, CONTINUE_FOREGROUND, 0, NOT_OPEN},
    {NOT_OPEN, CONTINUE_BACKGROUND, 0, NOT_OPEN},
    {NOT_OPEN, READ_IN_FOREGROUND, 0, NOT_OPEN},
    {NOT_OPEN, READ_REFUSED, 0, NOT_OPEN},
    {NOT_OPEN, FENCE_READ, 0, NOT_OPEN},
    {NOT_OPEN, FATAL_SIGNAL, 0, NOT_OPEN},
    {NOT_OPEN, CLOSE, 0, NOT_OPEN},

    {HELD, OPEN, 0, HELD},
    {HELD, QUESTIONS, WRITE_QUESTIONS, HELD},
    {HELD, MODES, WRITE_ENABLES, HELD},
    {HELD, STOP, GIVE_BACK, STOPPED},
    {HELD, CONTINUE_FOREGROUND, PUT_RAW_MODE, HELD}, // after a stop not ours (SIGSTOP): raw again
    {HELD, CONTINUE_BACKGROUND, 0, GIVEN_BACK},
    {HELD, READ_IN_FOREGROUND, 0, HELD},
    {HELD, READ_REFUSED, 0, GIVEN_BACK}, // moved to the background without a stop
    {HELD, FENCE_READ, 0, HELD},
    {HELD, FATAL_SIGNAL, GIVE_BACK, NOT_OPEN},
    {HELD, CLOSE, GIVE_BACK | FORGET, NOT_OPEN},

    {STOPPED, OPEN, 0, STOPPED},
    {STOPPED, QUESTIONS, 0, STOPPED},
    {STOPPED, MODES, 0, STOPPED},
    {STOPPED, STOP, 0, STOPPED},
    {STOPPED, CONTINUE_FOREGROUND, TAKE_BACK, HELD},
    {STOPPED, CONTINUE_BACKGROUND, 0, GIVEN_BACK},
    {STOPPED, READ_IN_FOREGROUND, TAKE_BACK, HELD},
    {STOPPED, READ_REFUSED, 0, GIVEN_BACK},
    {STOPPED, FENCE_READ, 0, STOPPED},
    {STOPPED, FATAL_SIGNAL, 0, NOT_OPEN},
    {STOPPED, CLOSE, FORGET, NOT_OPEN},

    {GIVEN_BACK, OPEN, 0, GIVEN_BACK},
    {GIVEN_BACK, QUESTIONS, 0, GIVEN_BACK},
    {GIVEN_BACK, MODES, 0, GIVEN_BACK},
    {GIVEN_BACK, STOP, 0, GIVEN_BACK},
    {GIVEN_BACK, CONTINUE_FOREGROUND, TAKE_BACK, HELD},
    {GIVEN_BACK, CONTINUE_BACKGROUND, 0, GIVEN_BACK},
    {GIVEN_BACK, READ_IN_FOREGROUND, TAKE_BACK, HELD},
    {GIVEN_BACK, READ_REFUSED, 0, GIVEN_BACK},
    {GIVEN_BACK, FENCE_READ, 0, GIVEN_BACK},
    {GIVEN_BACK, FATAL_SIGNAL, 0, NOT_OPEN},
    {GIVEN_BACK, CLOSE, FORGET, NOT_OPEN},
}};

const OwnerTransition& owner_transition(OwnerState state, OwnerEvent event) {
    return OWNER_TABLE[static_cast<std::size_t>(state) * OWNER_EVENT_COUNT + static_cast<std::size_t>(event)];
}

const char* owner_state_name(OwnerState state) {
    constexpr const char* NAMES[OWNER_STATE_COUNT] = {"not open", "held", "stopped", "given back"};
    return NAMES[static_cast<std::size_t>(state)];
}

const char* owner_event_name(OwnerEvent event) {
    constexpr const char* NAMES[OWNER_EVENT_COUNT] = {"open",
                                                      "questions",
                                                      "modes",
                                                      "stop",
                                                      "continue in the foreground",
                                                      "continue in the background",
                                                      "read in the foreground",
                                                      "read refused",
                                                      "fence read",
                                                      "fatal signal",
                                                      "close"};
    return NAMES[static_cast<std::size_t>(event)];
}

} // namespace keyecho
