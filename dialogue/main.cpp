// keyecho: reads the keyboard one key press at a time and echoes, edits and
// reports what it delivered; with --keys, shows what each key press gives.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "dialogue/dialogue.h"
#include "dialogue/inspector.h"
#include "dialogue/options.h"
#include "dialogue/terminal_output.h"
#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/key_input.h"

namespace {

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
    const keyecho::CommandLine line = keyecho::parse_command_line(arguments);
    switch (line.command) {
    case keyecho::Command::DIALOGUE: {
        keyecho::make_terminal_output_immediate(stdout);
        const int status = keyecho::run_dialogue(keyecho::process_key_input(), stdout, stderr,
                                                 keyecho::terminal_display_encoding(stdout));
        keyecho::close_console_input();
        return status;
    }
    case keyecho::Command::INSPECT_KEYS:
        keyecho::make_terminal_output_immediate(stdout);
        return keyecho::run_inspector(keyecho::platform_console_device(), keyecho::active_key_protocol, stdout, stderr);
    default:
        return keyecho::answer_command_line(line, stdout, stderr);
    }
}
