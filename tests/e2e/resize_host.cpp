// A host that reads the console device's records itself, with or without
// window resizes wanted, and with or without a window-size handler of its
// own. The end-to-end tests run it on a pseudo-terminal.
//
//   resize_host WANTED HANDLER LOOP
//
// WANTED: resize (resizes wanted) or keys (nothing beyond keys).
// HANDLER: own (a handler of its own for the window-size signal, which
// writes "caught" each time) or default.
// LOOP, how records are waited for:
//   read     a blocking read of each record
//   poll     poll() on the device's descriptor, limited by its wait limit,
//            then a read while records are waiting
//            (both with the signal blocked in the waiting thread and taken
//            by a thread of its own, so that only keyecho's wake-up, not
//            the signal's interruption, can end the wait)
//   after2   with its own handler: waits until that handler has caught two
//            signals, then reads as read does
//   between2 as after2, but looks for records (without reading one) between
//            the two signals
// It prints "open: WHO" (whose handler the signal has: keyecho, own or
// default) and "ready" once the device is open, then "resize CxR" for each
// resize record and "key N" for each key that types a character, until the
// key q; then it closes the device and prints "closed: WHO".
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "keyecho/console.h"
#include "keys/console_device.h"
#include "keys/event_wants.h"

namespace {

int caught_pipe[2] = {-1, -1};

void on_window_size(int /*signal_number*/) {
    const int saved_errno = errno;
    const char text[] = "caught\n";
    if (write(STDOUT_FILENO, text, sizeof text - 1) < 0) {}
    if (write(caught_pipe[1], "", 1) < 0) {}
    errno = saved_errno;
}

const char* window_size_handler() {
    struct sigaction action = {};
    sigaction(SIGWINCH, nullptr, &action);
    if ((action.sa_flags & SA_SIGINFO) != 0) return "keyecho";
    if (action.sa_handler == on_window_size) return "own";
    return action.sa_handler == SIG_DFL ? "default" : "other";
}

void say(const char* format, int a = 0, int b = 0) {
    std::printf(format, a, b);
    std::fflush(stdout);
}

void wait_for_caught(int count) {
    for (int caught = 0; caught < count;) {
        char byte = 0;
        const ssize_t got = read(caught_pipe[0], &byte, 1);
        if (got > 0) ++caught;
        if (got == 0 || (got < 0 && errno != EINTR)) return;
    }
}

// Waits on the device's descriptor as a host's event loop would.
bool wait_polling(keyecho::ConsoleDevice& device) {
    for (;;) {
        std::size_t waiting = 0;
        if (!device.count_waiting(waiting)) return false;
        if (waiting > 0) return true;
        struct pollfd watched = {device.input_descriptor(), POLLIN, 0};
        if (poll(&watched, 1, device.wait_limit_ms()) < 0 && errno != EINTR) return false;
    }
}

// Takes the signals the waiting thread blocks.
void* take_signals(void*) {
    for (;;) pause();
}

void leave_signal_to_another_thread() {
    pthread_t taker{};
    if (pthread_create(&taker, nullptr, take_signals, nullptr) != 0) std::exit(6);
    sigset_t window_size;
    sigemptyset(&window_size);
    sigaddset(&window_size, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &window_size, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string_view wanted = argv[1];
    const std::string_view handler = argv[2];
    const std::string_view loop = argv[3];
    if (pipe(caught_pipe) != 0) return 3;
    if (handler == "own") {
        struct sigaction action = {};
        action.sa_handler = on_window_size;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &action, nullptr);
    }
    keyecho::set_wanted_events(wanted == "resize" ? KEYECHO_WANT_RESIZE : 0);
    keyecho::ConsoleDevice& device = keyecho::platform_console_device();
    if (!device.open()) return 4;
    std::printf("open: %s\nready\n", window_size_handler());
    std::fflush(stdout);
    if (loop == "after2") {
        wait_for_caught(2);
    } else if (loop == "between2") {
        wait_for_caught(1);
        std::size_t waiting = 0;
        device.count_waiting(waiting);
        wait_for_caught(1);
    } else {
        leave_signal_to_another_thread();
    }
    for (;;) {
        if (loop == "poll" && !wait_polling(device)) return 5;
        keyecho::KeyRecord record;
        if (!device.read_record(record)) return 5;
        if (record.is_resize) say("resize %dx%d\n", record.columns, record.rows);
        if (record.is_key_event && record.character != 0) say("key %d\n", record.character);
        if (record.is_key_event && record.character == 'q') break;
    }
    device.close();
    std::printf("closed: %s\n", window_size_handler());
    std::fflush(stdout);
    return 0;
}
