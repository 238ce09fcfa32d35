// The command line: what to run, or what to say instead.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "dialogue/survey_keys.h"

namespace keyecho {

enum class Command {
    DIALOGUE,     // no arguments
    INSPECT_KEYS, // --keys, --keys --json
    SURVEY,       // --check, --check=GROUPS
    HELP,         // --help, -h
    VERSION,      // --version
    BAD_USAGE,    // anything else
};

struct CommandLine {
    Command command = Command::DIALOGUE;
    std::string error;                              // for BAD_USAGE: one line, without a newline
    SurveyGroups survey_groups = ALL_SURVEY_GROUPS; // for SURVEY
    bool json = false;                              // for INSPECT_KEYS: one line of JSON per event
    int code_page = 0;                              // for the byte reads, from KEYECHO_CODE_PAGE
};

// arguments: the program's arguments, without its name.
CommandLine parse_command_line(std::span<const char* const> arguments);

// The line with the code page KEYECHO_CODE_PAGE names (setting: its value,
// null when unset): 0, 437, 850 or 1252, and 0 when unset or empty. A value
// naming no code page is a mistake as a bad option is, unless the line only
// asks for help or the version: the keys would come in another code page
// than the one asked for.
CommandLine with_code_page_setting(CommandLine line, const char* setting);

void print_usage(std::FILE* out);
void print_version(std::FILE* out);

// Runs what the command line asks for other than the two programs: prints
// help or version (status 0), or the error and where to find the usage on err
// (status 2).
int answer_command_line(const CommandLine& line, std::FILE* out, std::FILE* err);

} // namespace keyecho
