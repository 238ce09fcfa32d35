// The owner's table, laid out as "The owner's table" in
// doc/terminal-modes-and-signals.md draws it: a line per event, a column per
// state.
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
// Letting go for good: given back, and every mode and question forgotten.
constexpr OwnerActions LET_GO = GIVE_BACK | FORGET;

} // namespace

// Outside HELD nothing is written but on the way back to it: a terminal given
// back in the background belongs to the shell, whose mode must survive any
// close, exit or signal of ours. Questions and enables due outside HELD wait
// for the take-back. A continue that finds the terminal held follows a stop
// not ours (SIGSTOP): raw mode is written again. A read refused while held:
// moved to the background without a stop. Each cell: what is done (0:
// nothing), and the next state.
// clang-format off
const std::array<OwnerEventRow, OWNER_EVENT_COUNT> OWNER_TABLE{{
    //                      not open              held                     stopped             given back
    {OPEN,                {{{PUT_RAW_MODE, HELD}, {0, HELD},               {0, STOPPED},       {0, GIVEN_BACK}}}},
    {QUESTIONS,           {{{0, NOT_OPEN},        {WRITE_QUESTIONS, HELD}, {0, STOPPED},       {0, GIVEN_BACK}}}},
    {MODES,               {{{0, NOT_OPEN},        {WRITE_ENABLES, HELD},   {0, STOPPED},       {0, GIVEN_BACK}}}},
    {STOP,                {{{0, NOT_OPEN},        {GIVE_BACK, STOPPED},    {0, STOPPED},       {0, GIVEN_BACK}}}},
    {CONTINUE_FOREGROUND, {{{0, NOT_OPEN},        {PUT_RAW_MODE, HELD},    {TAKE_BACK, HELD},  {TAKE_BACK, HELD}}}},
    {CONTINUE_BACKGROUND, {{{0, NOT_OPEN},        {0, GIVEN_BACK},         {0, GIVEN_BACK},    {0, GIVEN_BACK}}}},
    {READ_IN_FOREGROUND,  {{{0, NOT_OPEN},        {0, HELD},               {TAKE_BACK, HELD},  {TAKE_BACK, HELD}}}},
    {READ_REFUSED,        {{{0, NOT_OPEN},        {0, GIVEN_BACK},         {0, GIVEN_BACK},    {0, GIVEN_BACK}}}},
    {FATAL_SIGNAL,        {{{0, NOT_OPEN},        {GIVE_BACK, NOT_OPEN},   {0, NOT_OPEN},      {0, NOT_OPEN}}}},
    {CLOSE,               {{{0, NOT_OPEN},        {LET_GO, NOT_OPEN},      {FORGET, NOT_OPEN}, {FORGET, NOT_OPEN}}}},
}};
// clang-format on

const OwnerTransition& owner_transition(OwnerState state, OwnerEvent event) {
    return OWNER_TABLE[static_cast<std::size_t>(event)].in_state[static_cast<std::size_t>(state)];
}

const char* owner_state_name(OwnerState state) {
    constexpr const char* NAMES[OWNER_STATE_COUNT] = {"not open", "held", "stopped", "given back"};
    return NAMES[static_cast<std::size_t>(state)];
}

const char* owner_event_name(OwnerEvent event) {
    constexpr const char* NAMES[OWNER_EVENT_COUNT] = {"open",
                                                      "questions due",
                                                      "modes due",
                                                      "stop (SIGTSTP)",
                                                      "continue, foreground",
                                                      "continue, background",
                                                      "read, foreground",
                                                      "read refused (EIO)",
                                                      "fatal signal",
                                                      "close or exit"};
    return NAMES[static_cast<std::size_t>(event)];
}

const char* owner_action_name(OwnerAction action) {
    switch (action) {
    case UNDO_MODES:
        return "undo";
    case READ_TO_FENCE:
        return "read to the fence";
    case PUT_SAVED_MODE:
        return "saved mode";
    case FORGET:
        return "forget";
    case PUT_RAW_MODE:
        return "raw";
    case REDO_MODES:
        return "redo";
    case WRITE_ENABLES:
        return "enables";
    case WRITE_QUESTIONS:
        return "questions";
    }
    return "?";
}

} // namespace keyecho
