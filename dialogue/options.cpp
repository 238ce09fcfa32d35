// Options are whole words, one at a time: there are too few to combine, but
// for --json, which is a way of --keys and goes only with it. A request for
// help anywhere on the line is answered, as other tools do.
#include "dialogue/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "keys/code_pages.h"

namespace keyecho {

namespace {

struct Option {
    std::string_view spelling;
    Command command;
};

// parse_command_line() matches these by whole spelling. --json is not among them because it is
// dealt with before the search, and --check=GROUPS is looked up as --check.
constexpr auto OPTIONS = std::to_array<Option>({
    {"--keys", Command::INSPECT_KEYS},
    {"--check", Command::SURVEY},
    {"--help", Command::HELP},
    {"-h", Command::HELP},
    {"--version", Command::VERSION},
});

CommandLine bad_usage(std::string error) { return {Command::BAD_USAGE, std::move(error)}; }

bool asks_for_help(std::string_view argument) { return argument == "--help" || argument == "-h"; }

constexpr std::string_view CHECK_WITH_GROUPS = "--check=";

// --check=GROUPS: the survey of the groups named.
CommandLine survey_with_groups(std::string_view list) {
    std::string unknown;
    const std::optional<SurveyGroups> groups = parse_survey_groups(list, unknown);
    if (!groups)
        return bad_usage("keyecho: unknown key group '" + unknown + "' (groups: " + survey_group_names() + ")");
    CommandLine line{Command::SURVEY, {}};
    line.survey_groups = *groups;
    return line;
}

constexpr std::string_view JSON = "--json";

// --keys --json, in either order.
CommandLine keys_as_json(std::span<const char* const> arguments) {
    // Going through string_view compares the characters; two const char* would compare addresses.
    // The inner lambda holds its own copy of spelling, as the parameter is gone once is() returns.
    const auto is = [](std::string_view spelling) {
        return [spelling](const char* argument) { return spelling == argument; };
    };
    if (std::none_of(arguments.begin(), arguments.end(), is("--keys")))
        return bad_usage("keyecho: --json goes with --keys only");
    // The caller has already found --json and the test above found --keys, so two arguments can
    // only be that pair. With more, the first that is neither gets named.
    if (arguments.size() > 2) {
        const auto other = std::find_if_not(arguments.begin(), arguments.end(), [](std::string_view argument) {
            return argument == "--keys" || argument == JSON;
        });
        // When all are repeats, as in "--keys --json --json", the search finds nothing and the
        // third argument is named.
        const std::string_view extra = other != arguments.end() ? *other : arguments[2];
        return bad_usage("keyecho: unexpected argument '" + std::string(extra) + "' after --keys --json");
    }
    CommandLine line{Command::INSPECT_KEYS, {}};
    line.json = true;
    return line;
}

// Digits only, as the other settings are read: "cp437" or " 437" names no
// code page.
std::optional<int> code_page_named(std::string_view setting) {
    // Has to come before the parse: from_chars fails on an empty string, which would turn an empty
    // setting into a mistake.
    if (setting.empty()) return 0;
    // from_chars stops at the first character it cannot use and still succeeds, so without this
    // test "437x" would pass as 437.
    if (setting.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    int page = 0;
    const auto [end, error] = std::from_chars(setting.data(), setting.data() + setting.size(), page);
    // A number too large for int, such as 99999999999, sets error and so names no page either.
    if (error != std::errc{} || !known_code_page(page)) return std::nullopt;
    return page;
}

bool runs_a_program(Command command) {
    return command == Command::DIALOGUE || command == Command::INSPECT_KEYS || command == Command::SURVEY;
}

} // namespace

CommandLine with_code_page_setting(CommandLine line, const char* setting) {
    const std::string_view value = setting != nullptr ? setting : "";
    const std::optional<int> page = code_page_named(value);
    if (!page) {
        // A line that is already BAD_USAGE comes back with its own error, so a bad option is
        // reported ahead of a bad setting.
        if (!runs_a_program(line.command)) return line;
        return bad_usage("keyecho: KEYECHO_CODE_PAGE: unknown code page '" + std::string(value) +
                         "' (code pages: 437, 850, 1252)");
    }
    line.code_page = *page;
    return line;
}

// The order of the tests decides which mistake is told: help wins, then come --json, the first
// argument, whatever follows it, and last the group names. "--check=bad extra" complains of extra,
// not of the groups.
CommandLine parse_command_line(std::span<const char* const> arguments) {
    if (arguments.empty()) return {};
    if (std::any_of(arguments.begin(), arguments.end(), asks_for_help)) return {Command::HELP, {}};
    if (std::any_of(arguments.begin(), arguments.end(), [](std::string_view argument) { return argument == JSON; }))
        return keys_as_json(arguments);
    const std::string_view first = arguments[0];
    // "--check=ctrl" is looked up as "--check"; first keeps the whole word for the messages and
    // the group list.
    const std::string_view spelling = first.starts_with(CHECK_WITH_GROUPS) ? "--check" : first;
    const auto option =
        std::find_if(OPTIONS.begin(), OPTIONS.end(), [spelling](const Option& o) { return o.spelling == spelling; });
    if (option == OPTIONS.end()) {
        if (first.starts_with('-')) return bad_usage("keyecho: unknown option '" + std::string(first) + "'");
        return bad_usage("keyecho: unexpected argument '" + std::string(first) + "'");
    }
    if (arguments.size() > 1)
        return bad_usage("keyecho: unexpected argument '" + std::string(arguments[1]) + "' after " +
                         std::string(first));
    if (first.starts_with(CHECK_WITH_GROUPS)) return survey_with_groups(first.substr(CHECK_WITH_GROUPS.size()));
    return {option->command, {}};
}

void print_usage(std::FILE* out) {
    std::fputs("Usage: keyecho [--keys [--json] | --check[=GROUPS] | --help | --version]\n"
               "\n"
               "With no option, read keys one at a time, echo and edit the text, and\n"
               "report it when ~ is typed.\n"
               "\n"
               "  --keys     show each key press: its name, the codes it gives and what the\n"
               "             terminal sent for it; Ctrl+C twice in a row ends\n"
               "  --json     with --keys: one line of JSON per key event instead, for\n"
               "             programs\n"
               "  --check    ask for keys one at a time and report, key by key, what this\n"
               "             terminal gives for each and why; GROUPS (default all): function,\n"
               "             cursor, editing, ctrl, alt, keypad, comma-separated\n"
               "  -h, --help show this help and exit\n"
               "  --version  show the version and exit\n",
               out);
}

// KEYECHO_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time.
void print_version(std::FILE* out) { std::fputs("keyecho " KEYECHO_VERSION "\n", out); }

// Expects the caller to have handled the commands that run a program: one of those would fall to
// the default branch, print its empty error and return 2.
int answer_command_line(const CommandLine& line, std::FILE* out, std::FILE* err) {
    switch (line.command) {
    case Command::HELP:
        print_usage(out);
        return 0;
    case Command::VERSION:
        print_version(out);
        return 0;
    default:
        // One line of what is wrong and where to look: the whole usage would
        // bury the mistake.
        std::fprintf(err, "%s\nTry 'keyecho --help'.\n", line.error.c_str());
        // Differs from the 1 of report_no_console() and report_output_failure(), so a script can
        // tell a mistyped line from a failed run.
        return 2;
    }
}

} // namespace keyecho
