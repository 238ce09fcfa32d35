// The owner's table: one row for each state and event, and the rule it keeps,
// that nothing is written outside HELD but on the way back to it.
#include <gtest/gtest.h>

#include "keys/owner_table.h"

namespace keyecho {
namespace {

TEST(OwnerTable, HasOneRowPerStateAndEventInOrder) {
    for (std::size_t s = 0; s < OWNER_STATE_COUNT; ++s) {
        for (std::size_t e = 0; e < OWNER_EVENT_COUNT; ++e) {
            const auto state = static_cast<OwnerState>(s);
            const auto event = static_cast<OwnerEvent>(e);
            const OwnerTransition& row = owner_transition(state, event);
            EXPECT_EQ(row.from, state) << owner_state_name(state) << ", " << owner_event_name(event);
            EXPECT_EQ(row.event, event) << owner_state_name(state) << ", " << owner_event_name(event);
        }
    }
}

TEST(OwnerTable, WritesOnlyWhileHeldOrOnTheWayBackToIt) {
    for (const OwnerTransition& row : OWNER_TABLE) {
        if (row.from == OwnerState::HELD || row.to == OwnerState::HELD) continue;
        EXPECT_EQ(row.actions & OWNER_WRITES, 0)
            << owner_state_name(row.from) << ", " << owner_event_name(row.event) << " writes";
    }
}

// Every way of letting go from HELD reads the answers due first, so none is
// left for the shell; every way back writes what was asked for meanwhile.
TEST(OwnerTable, GivingBackReadsTheAnswersAndTakingBackCatchesUp) {
    for (const OwnerTransition& row : OWNER_TABLE) {
        const bool gives_back = row.from == OwnerState::HELD && (row.actions & PUT_SAVED_MODE);
        if (gives_back) {
            EXPECT_TRUE(row.actions & READ_TO_FENCE) << owner_event_name(row.event);
        }
        const bool takes_back =
            row.from != OwnerState::HELD && row.from != OwnerState::NOT_OPEN && row.to == OwnerState::HELD;
        if (takes_back) {
            EXPECT_EQ(row.actions & (WRITE_ENABLES | WRITE_QUESTIONS | REDO_MODES),
                      WRITE_ENABLES | WRITE_QUESTIONS | REDO_MODES)
                << owner_state_name(row.from) << ", " << owner_event_name(row.event);
        }
    }
}

} // namespace
} // namespace keyecho
