// What the program wants of key events beyond key presses (the
// KEYECHO_WANT_* flags): asked for before the console is opened, read by
// whatever turns them on (the terminal's key protocol, the window-size
// signal, the Windows console's window input).
#pragma once

namespace keyecho {

unsigned long wanted_events();
void set_wanted_events(unsigned long flags_wanted);

} // namespace keyecho
