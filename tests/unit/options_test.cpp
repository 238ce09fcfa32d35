// The command line: each spelling to its command, and what is refused.
#include <gtest/gtest.h>

#include <vector>

#include "dialogue/options.h"

namespace keyecho {
namespace {

struct OptionCase {
    std::vector<const char*> arguments;
    Command command;
    const char* error;
};

TEST(CommandLine, EachArgumentListToItsCommand) {
    const OptionCase cases[] = {
        {{}, Command::DIALOGUE, ""},
        {{"--keys"}, Command::INSPECT_KEYS, ""},
        {{"--help"}, Command::HELP, ""},
        {{"-h"}, Command::HELP, ""},
        {{"--version"}, Command::VERSION, ""},
        {{"--key"}, Command::BAD_USAGE, "keyecho: unknown option '--key'"},
        {{"-"}, Command::BAD_USAGE, "keyecho: unknown option '-'"},
        {{"keys"}, Command::BAD_USAGE, "keyecho: unexpected argument 'keys'"},
        {{""}, Command::BAD_USAGE, "keyecho: unexpected argument ''"},
        {{"--keys", "--version"}, Command::BAD_USAGE, "keyecho: unexpected argument '--version' after --keys"},
        // Help asked for anywhere is given, whatever else is there.
        {{"--keys", "--help"}, Command::HELP, ""},
        {{"--bogus", "-h"}, Command::HELP, ""},
        {{"text", "--help"}, Command::HELP, ""},
        {{"--check"}, Command::SURVEY, ""},
        {{"--check=function,keypad"}, Command::SURVEY, ""},
        {{"--check="},
         Command::BAD_USAGE,
         "keyecho: unknown key group '' (groups: function, cursor, editing, ctrl, alt, keypad)"},
        {{"--check=function,pedals"},
         Command::BAD_USAGE,
         "keyecho: unknown key group 'pedals' (groups: function, cursor, editing, ctrl, alt, keypad)"},
        {{"--check", "alt"}, Command::BAD_USAGE, "keyecho: unexpected argument 'alt' after --check"},
        {{"--checks"}, Command::BAD_USAGE, "keyecho: unknown option '--checks'"},
    };
    for (const OptionCase& c : cases) {
        const CommandLine line = parse_command_line(c.arguments);
        EXPECT_EQ(line.command, c.command) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(CommandLine, CheckTakesTheGroupsNamed) {
    EXPECT_EQ(parse_command_line(std::vector<const char*>{"--check"}).survey_groups, ALL_SURVEY_GROUPS);
    EXPECT_EQ(parse_command_line(std::vector<const char*>{"--check=keypad,function"}).survey_groups,
              group_bit(SurveyGroup::KEYPAD) | group_bit(SurveyGroup::FUNCTION));
}

} // namespace
} // namespace keyecho
