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

enum class SurveyGroup : std::uint8_t { FUNCTION, CURSOR, EDITING, CTRL, ALT, KEYPAD };

struct SurveyGroupInfo {
    SurveyGroup group;
    std::string_view name;  // as --check=GROUPS spells it
    std::string_view title; // as the report names it
};

inline constexpr std::size_t SURVEY_GROUP_COUNT = 6;
extern const std::array<SurveyGroupInfo, SURVEY_GROUP_COUNT> SURVEY_GROUPS;

// A set of groups, one bit per group.
using SurveyGroups = std::uint32_t;
constexpr SurveyGroups group_bit(SurveyGroup group) { return SurveyGroups{1} << static_cast<unsigned>(group); }
inline constexpr SurveyGroups ALL_SURVEY_GROUPS = (SurveyGroups{1} << SURVEY_GROUP_COUNT) - 1;

const SurveyGroupInfo& group_info(SurveyGroup group);

// The groups a comma-separated list names ("function,keypad"); nothing when
// a name is no group's or the list is empty. unknown is set to the first
// name that is no group's.
std::optional<SurveyGroups> parse_survey_groups(std::string_view list, std::string& unknown);

// The group names, comma-separated, for messages.
std::string survey_group_names();

struct SurveyKey {
    SurveyGroup group;
    std::string name;              // as the inspector names the key the terminal reported
    KeyRecord record;              // the console's record of the key
    std::optional<KeyCodes> codes; // what read_key() gives for it; nothing where the console gives none
};

// The keys of the chosen groups, in the order they are asked for: group by
// group, and within a group one modifier at a time, so that the hand stays
// on it.
std::vector<SurveyKey> survey_keys(SurveyGroups groups);

} // namespace keyecho
