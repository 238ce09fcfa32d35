// One key press of keyecho --check, read from the console as the key events
// the library's event read makes of its records.
#pragma once

#include <vector>

#include "keyecho/console.h"
#include "keys/console_device.h"

namespace keyecho {

enum class PressOutcome { PRESSED, NOTHING, FAILED };

// Waits for one key press, up to kept_after_ms, and takes its events (those
// that are part of a press, survey_verdict.h): the first, and those that
// came with it in the same read (a terminal's bytes for one press come
// together; a character whose bytes stop short is given up as it stands).
// Releases and modifier keys alone are read and passed over. Never waits for
// a second press: the next prompt is not out yet, so whatever comes later
// answers it. NOTHING: no key came in that time; FAILED: the console went
// away.
PressOutcome read_press(ConsoleDevice& device, int kept_after_ms, std::vector<keyecho_event>& events);

} // namespace keyecho
