// The owner's table: a line per event in order, the rule it keeps (nothing is
// written outside HELD but on the way back to it), and the grid the doc
// draws, which must be this one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "keys/owner_table.h"

namespace keyecho {
namespace {

OwnerState state_at(std::size_t index) { return static_cast<OwnerState>(index); }
OwnerEvent event_at(std::size_t index) { return static_cast<OwnerEvent>(index); }

template <typename Check> void for_each_cell(Check check) {
    for (std::size_t e = 0; e < OWNER_EVENT_COUNT; ++e)
        for (std::size_t s = 0; s < OWNER_STATE_COUNT; ++s)
            check(state_at(s), event_at(e), owner_transition(state_at(s), event_at(e)));
}

TEST(OwnerTable, HasOneLinePerEventInOrder) {
    for (std::size_t e = 0; e < OWNER_EVENT_COUNT; ++e)
        EXPECT_EQ(OWNER_TABLE[e].event, event_at(e)) << "line " << e << ", " << owner_event_name(event_at(e));
}

TEST(OwnerTable, WritesOnlyWhileHeldOrOnTheWayBackToIt) {
    for_each_cell([](OwnerState from, OwnerEvent event, const OwnerTransition& cell) {
        if (from == OwnerState::HELD || cell.to == OwnerState::HELD) return;
        EXPECT_EQ(cell.actions & OWNER_WRITES, 0) << owner_state_name(from) << ", " << owner_event_name(event);
    });
}

// Every way of letting go from HELD reads the answers due first, so none is
// left for the shell; every way back writes what was asked for meanwhile.
TEST(OwnerTable, GivingBackReadsTheAnswersAndTakingBackCatchesUp) {
    for_each_cell([](OwnerState from, OwnerEvent event, const OwnerTransition& cell) {
        const bool gives_back = from == OwnerState::HELD && (cell.actions & PUT_SAVED_MODE);
        if (gives_back) {
            EXPECT_TRUE(cell.actions & READ_TO_FENCE) << owner_event_name(event);
        }
        const bool takes_back = from != OwnerState::HELD && from != OwnerState::NOT_OPEN && cell.to == OwnerState::HELD;
        if (takes_back) {
            EXPECT_EQ(cell.actions & (WRITE_ENABLES | WRITE_QUESTIONS | REDO_MODES),
                      WRITE_ENABLES | WRITE_QUESTIONS | REDO_MODES)
                << owner_state_name(from) << ", " << owner_event_name(event);
        }
    });
}

// A cell as the doc writes it: the actions in the order they are done (their
// bits, lowest first), "—" for none, then the next state when it is another.
std::string rendered_cell(OwnerState from, const OwnerTransition& cell) {
    std::string text;
    for (unsigned bit = 1; bit <= cell.actions; bit <<= 1) {
        if (!(cell.actions & bit)) continue;
        if (!text.empty()) text += ", ";
        text += owner_action_name(static_cast<OwnerAction>(bit));
    }
    if (text.empty()) text = "—";
    if (cell.to != from) text += std::string(" → ") + owner_state_name(cell.to);
    return text;
}

std::string rendered_grid() {
    std::string grid = "| event |";
    for (std::size_t s = 0; s < OWNER_STATE_COUNT; ++s) grid += std::string(" ") + owner_state_name(state_at(s)) + " |";
    grid += "\n|:--|";
    for (std::size_t s = 0; s < OWNER_STATE_COUNT; ++s) grid += ":--|";
    grid += "\n";
    for (std::size_t e = 0; e < OWNER_EVENT_COUNT; ++e) {
        grid += std::string("| ") + owner_event_name(event_at(e)) + " |";
        for (std::size_t s = 0; s < OWNER_STATE_COUNT; ++s)
            grid += " " + rendered_cell(state_at(s), owner_transition(state_at(s), event_at(e))) + " |";
        grid += "\n";
    }
    return grid;
}

// The first table under the heading, line by line.
std::string table_under(const char* heading, std::istream& doc) {
    std::string line;
    while (std::getline(doc, line) && line != heading) {}
    while (std::getline(doc, line) && line.rfind('|', 0) != 0) {}
    std::string table;
    for (; doc && line.rfind('|', 0) == 0; std::getline(doc, line)) table += line + "\n";
    return table;
}

TEST(OwnerTable, IsTheGridTheDocDraws) {
    std::ifstream doc(KEYECHO_OWNER_TABLE_DOC);
    ASSERT_TRUE(doc) << "cannot read " << KEYECHO_OWNER_TABLE_DOC;
    EXPECT_EQ(table_under("## The owner's table", doc), rendered_grid())
        << "the table in " << KEYECHO_OWNER_TABLE_DOC << " and keys/owner_table.cpp differ";
}

} // namespace
} // namespace keyecho
