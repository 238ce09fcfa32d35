// keyecho: reads the keyboard one key press at a time and echoes, edits and
// reports what it delivered. The command line is ignored.
#include <cstdio>

#include "console/key_input.h"
#include "dialogue/dialogue.h"
#include "dialogue/terminal_output.h"
#include "keyecho/console.h"

int main() {
    keyecho::make_terminal_output_immediate(stdout);
    const int status =
        keyecho::run_dialogue(keyecho::process_key_input(), stdout, stderr, keyecho::terminal_display_encoding(stdout));
    keyecho::close_console_input();
    return status;
}
