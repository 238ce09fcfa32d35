// keyecho: reads the keyboard one key press at a time and echoes, edits and
// reports what it delivered; with --keys, shows what each key press gives;
// with --check, surveys the keyboard through this terminal.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "dialogue/dialogue.h"
#include "dialogue/inspector.h"
#include "dialogue/options.h"
#include "dialogue/report_text.h"
#include "dialogue/survey.h"
#include "dialogue/terminal_output.h"
#include "keyecho/console.h"
#include "keys/code_pages.h"
#include "keys/console_device.h"
#include "keys/event_wants.h"
#include "keys/key_input.h"

namespace {

// keyecho --check, with the prompts on the terminal even when the report goes
// to a file.
int survey(keyecho::SurveyGroups groups) {
    keyecho::make_terminal_output_immediate(stdout);
    keyecho::SurveySettings settings;
    settings.groups = groups;
    settings.term = std::getenv("TERM");
    settings.kept_after_ms = keyecho::survey_wait_from_setting(std::getenv("KEYECHO_CHECK_WAIT"));
    const std::string_view term = settings.term != nullptr ? settings.term : "";
    // TERM=screen is GNU screen's as much as tmux's: only tmux's own name, or
    // the variable tmux sets, says tmux (its answer says so too, later).
    settings.in_tmux = std::getenv("TMUX") != nullptr || term.starts_with("tmux");
    std::FILE* guide = keyecho::open_prompt_terminal(stdout);
    settings.columns = keyecho::terminal_columns(guide);
    const int status = keyecho::run_survey(keyecho::platform_console_device(), settings, stdout, guide, stderr);
    if (guide != nullptr && guide != stdout) std::fclose(guide);
    return status;
}

// keyecho --keys, with the way to end it shown on the terminal even when
// the lines go to a file.
int inspect_keys(keyecho::InspectorFormat format) {
    keyecho::make_terminal_output_immediate(stdout);
    std::FILE* guide = keyecho::open_prompt_terminal(stdout);
    const int status = keyecho::run_inspector(keyecho::platform_console_device(), stdout, stderr,
                                              keyecho::write_to_stream, guide, format);
    if (guide != nullptr && guide != stdout) std::fclose(guide);
    return status;
}

// KEYECHO_NO_QUERIES set to anything but empty or 0: nothing asked of the
// terminal, nothing turned on.
bool queries_refused() {
    const char* setting = std::getenv("KEYECHO_NO_QUERIES");
    return setting != nullptr && setting[0] != '\0' && std::strcmp(setting, "0") != 0;
}

} // namespace

int main(int argc, char** argv) {
    if (queries_refused()) keyecho::legacy_only();
    const std::span<const char* const> arguments(argv + 1, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    const keyecho::CommandLine line =
        keyecho::with_code_page_setting(keyecho::parse_command_line(arguments), std::getenv("KEYECHO_CODE_PAGE"));
    keyecho::set_current_code_page(line.code_page);
    switch (line.command) {
    case keyecho::Command::DIALOGUE: {
        keyecho::make_terminal_output_immediate(stdout);
        const int status = keyecho::run_dialogue(keyecho::process_key_input(), stdout, stderr,
                                                 keyecho::terminal_display_encoding(stdout));
        keyecho::close_console_input();
        return keyecho::report_output_failure(stdout, stderr, status);
    }
    case keyecho::Command::INSPECT_KEYS:
        // A program reading the lines is told of resizes too.
        if (line.json) keyecho::set_wanted_events(KEYECHO_WANT_RESIZE);
        return keyecho::report_output_failure(
            stdout, stderr, inspect_keys(line.json ? keyecho::InspectorFormat::JSON : keyecho::InspectorFormat::TEXT));
    case keyecho::Command::SURVEY:
        return keyecho::report_output_failure(stdout, stderr, survey(line.survey_groups));
    default:
        return keyecho::answer_command_line(line, stdout, stderr);
    }
}
