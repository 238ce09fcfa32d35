// The keys keyecho --check asks for, in groups, each with the name the
// inspector writes for it and the codes it has on the console.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_input.h"
#include "keys/key_record.h"

namespace keyecho {

enum class CheckGroup : std::uint8_t { FUNCTION, CURSOR, EDITING, CTRL, ALT, KEYPAD };

struct CheckGroupInfo {
    CheckGroup group;
    std::string_view name;  // as --check=GROUPS spells it
    std::string_view title; // as the report names it
};

inline constexpr std::size_t CHECK_GROUP_COUNT = 6;
extern const std::array<CheckGroupInfo, CHECK_GROUP_COUNT> CHECK_GROUPS;

// A set of groups, one bit per group.
using CheckGroups = std::uint32_t;
constexpr CheckGroups group_bit(CheckGroup group) { return CheckGroups{1} << static_cast<unsigned>(group); }
inline constexpr CheckGroups ALL_CHECK_GROUPS = (CheckGroups{1} << CHECK_GROUP_COUNT) - 1;

const CheckGroupInfo& group_info(CheckGroup group);

// The groups a comma-separated list names ("function,keypad"); nothing when
// a name is no group's or the list is empty. unknown is set to the first
// name that is no group's.
std::optional<CheckGroups> parse_check_groups(std::string_view list, std::string& unknown);

// The group names, comma-separated, for messages.
std::string check_group_names();

struct CheckKey {
    CheckGroup group;
    std::string name;              // as the inspector names the key the terminal reported
    KeyRecord record;              // the console's record of the key
    std::optional<KeyCodes> codes; // what read_key() gives for it; nothing where the console gives none
};

// The keys of the chosen groups, in the order they are asked for: group by
// group, and within a group one modifier at a time, so that the hand stays
// on it.
std::vector<CheckKey> check_keys(CheckGroups groups);

} // namespace keyecho
