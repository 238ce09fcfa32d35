// The window-size signal (see resize_signal.h).
#include "posix/resize_signal.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "posix/pipes.h"
#include "posix/signals.h"

namespace keyecho::resize_signal {

namespace {

std::atomic<bool> resized{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used from signal handlers");
bool handling = false;
struct sigaction programs_handler = {};

// The pipe is written before the note is set, and emptied after the note is
// taken: a byte in the pipe always has its note, set or about to be, so a
// wait never finds the pipe readable with nothing to take.
void on_resize(int signal_number, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    pipes::tell_resized();
    resized.store(true);
    signals::pass_on(programs_handler, signal_number, info, context);
    errno = saved_errno;
}

} // namespace

void start() {
    if (handling) return;
    resized.store(false);
    signals::install_passing_on(SIGWINCH, on_resize, programs_handler);
    handling = true;
}

void stop() {
    if (!handling) return;
    signals::restore_if_still(SIGWINCH, on_resize, programs_handler);
    handling = false;
    resized.store(false);
    pipes::drain_resized();
}

bool pending() { return resized.load(); }

bool take() {
    if (!resized.exchange(false)) return false;
    pipes::drain_resized();
    return true;
}

} // namespace keyecho::resize_signal
