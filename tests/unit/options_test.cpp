// The command line: each spelling to its command, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/options.h"

namespace keyecho {
namespace {

// One argument list, without the program's name, and the outcome expected of it. The error is the
// whole message, and it is empty for every list that is accepted.
struct OptionCase {
    std::vector<const char*> arguments;
    Command command;
    const char* error;
};

// The refusals depend on what came before. A second --json after --keys --json is an unexpected
// argument, while --json twice without --keys is told that it goes with --keys only. Groups are
// taken only after an equals sign, so "--check alt" is refused, and "--check=" counts as naming
// one group with an empty name.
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
        // The full text is compared, so a change to the wording or to the list of groups in a
        // message must be made in these rows as well.
        EXPECT_EQ(line.error, c.error);
    }
}

// The table above compares only the command and the error, which are the same for --keys with or
// without --json. The flag itself is therefore checked here, in both orders.
TEST(CommandLine, JsonOnlyWhereAsked) {
    EXPECT_TRUE(parse_command_line(std::vector<const char*>{"--keys", "--json"}).json);
    EXPECT_TRUE(parse_command_line(std::vector<const char*>{"--json", "--keys"}).json);
    EXPECT_FALSE(parse_command_line(std::vector<const char*>{"--keys"}).json);
}

// The groups come back as a set of bits, so the order in which they are named doesn't matter:
// "keypad,function" equals the two bits joined. A bare --check stands for all of them.
TEST(CommandLine, CheckTakesTheGroupsNamed) {
    EXPECT_EQ(parse_command_line(std::vector<const char*>{"--check"}).survey_groups, ALL_SURVEY_GROUPS);
    EXPECT_EQ(parse_command_line(std::vector<const char*>{"--check=keypad,function"}).survey_groups,
              group_bit(SurveyGroup::KEYPAD) | group_bit(SurveyGroup::FUNCTION));
}

// One argument list together with one value of the environment setting. The error is an owned
// string here, not a pointer as in OptionCase, because some rows build theirs at run time and a
// pointer into that temporary would dangle.
struct CodePageSettingCase {
    std::vector<const char*> arguments;
    const char* setting; // KEYECHO_CODE_PAGE, null when unset
    Command command;
    // Stays 0 when no page is chosen: the setting is null, empty or "0", it is refused, or the
    // command has no use for it.
    int code_page;
    std::string error;
};

// Puts the setting between the quotes exactly as given, so the row for " 437" also checks that the
// stray space is shown to the user.
std::string unknown_code_page(const std::string& setting) {
    return "keyecho: KEYECHO_CODE_PAGE: unknown code page '" + setting + "' (code pages: 437, 850, 1252)";
}

// The code page from the environment: a page known, or a mistake reported as
// a bad option is, but only where a program would read keys in it.
TEST(CommandLine, TheCodePageComesFromTheEnvironment) {
    const auto bad = Command::BAD_USAGE;
    // The setting must match a known page as a whole. Blanks before or after it and a sign are
    // refused, although a lenient number parser such as strtol would accept " 437" and "+437".
    // "4370000000000" is too large for a 32-bit int and must be refused, not cut down to some
    // other number. 1251 and 65001 are well-formed numbers that are not among the known pages.
    const CodePageSettingCase cases[] = {
        {{}, nullptr, Command::DIALOGUE, 0, ""},
        {{}, "", Command::DIALOGUE, 0, ""},
        {{}, "0", Command::DIALOGUE, 0, ""},
        {{}, "437", Command::DIALOGUE, 437, ""},
        {{"--keys"}, "850", Command::INSPECT_KEYS, 850, ""},
        {{"--check"}, "1252", Command::SURVEY, 1252, ""},
        {{}, "cp437", bad, 0, unknown_code_page("cp437")},
        {{"--keys"}, "1251", bad, 0, unknown_code_page("1251")},
        {{"--check=alt"}, "65001", bad, 0, unknown_code_page("65001")},
        {{}, " 437", bad, 0, unknown_code_page(" 437")},
        {{}, "437 ", bad, 0, unknown_code_page("437 ")},
        {{}, "-437", bad, 0, unknown_code_page("-437")},
        {{}, "+437", bad, 0, unknown_code_page("+437")},
        {{}, "4370000000000", bad, 0, unknown_code_page("4370000000000")},
        // Help and the version need no code page; a bad option is told first.
        {{"--help"}, "cp437", Command::HELP, 0, ""},
        {{"--version"}, "cp437", Command::VERSION, 0, ""},
        {{"--key"}, "cp437", bad, 0, "keyecho: unknown option '--key'"},
    };
    for (const CodePageSettingCase& c : cases) {
        // The setting is applied to a line already parsed, which is how an earlier mistake keeps
        // its own message: --key with "cp437" still reports the unknown option.
        const CommandLine line = with_code_page_setting(parse_command_line(c.arguments), c.setting);
        // A null setting can't be appended to a string, so it is shown as "none".
        const std::string context =
            ::testing::PrintToString(c.arguments) + " with " + (c.setting != nullptr ? c.setting : "none");
        EXPECT_EQ(line.command, c.command) << context;
        EXPECT_EQ(line.code_page, c.code_page) << context;
        EXPECT_EQ(line.error, c.error) << context;
    }
}

} // namespace
} // namespace keyecho
