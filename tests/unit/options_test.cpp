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
    };
    for (const OptionCase& c : cases) {
        const CommandLine line = parse_command_line(c.arguments);
        EXPECT_EQ(line.command, c.command) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(line.error, c.error);
    }
}

} // namespace
} // namespace keyecho
