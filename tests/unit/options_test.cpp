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
        // --json is a way of --keys, and nothing else's.
        {{"--keys", "--json"}, Command::INSPECT_KEYS, ""},
        {{"--json", "--keys"}, Command::INSPECT_KEYS, ""},
        {{"--json"}, Command::BAD_USAGE, "keyecho: --json goes with --keys only"},
        {{"--check", "--json"}, Command::BAD_USAGE, "keyecho: --json goes with --keys only"},
        {{"--json", "--json"}, Command::BAD_USAGE, "keyecho: --json goes with --keys only"},
        {{"--keys", "--json", "x"}, Command::BAD_USAGE, "keyecho: unexpected argument 'x' after --keys --json"},
        {{"--keys", "--json", "--json"},
         Command::BAD_USAGE,
         "keyecho: unexpected argument '--json' after --keys --json"},
        {{"--keys", "--json", "-h"}, Command::HELP, ""},
    };
    for (const OptionCase& c : cases) {
        const CommandLine line = parse_command_line(c.arguments);
        EXPECT_EQ(line.command, c.command) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(CommandLine, JsonOnlyWhereAsked) {
    EXPECT_TRUE(parse_command_line(std::vector<const char*>{"--keys", "--json"}).json);
    EXPECT_TRUE(parse_command_line(std::vector<const char*>{"--json", "--keys"}).json);
    EXPECT_FALSE(parse_command_line(std::vector<const char*>{"--keys"}).json);
}

TEST(CommandLine, CheckTakesTheGroupsNamed) {
    EXPECT_EQ(parse_command_line(std::vector<const char*>{"--check"}).survey_groups, ALL_SURVEY_GROUPS);
    EXPECT_EQ(parse_command_line(std::vector<const char*>{"--check=keypad,function"}).survey_groups,
              group_bit(SurveyGroup::KEYPAD) | group_bit(SurveyGroup::FUNCTION));
}

} // namespace
} // namespace keyecho
