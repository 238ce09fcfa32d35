// What a test asks of the program's terminal and how it starts the program,
// and how the program ended.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace keyecho::e2e {

// Who the program is to the terminal.
enum class Launch {
    AS_JOB,            // a foreground job under a shell that owns the terminal (how people run it)
    AS_SESSION_LEADER, // the terminal's session leader itself, with no shell in its session
    WITHOUT_TERMINAL,  // a session of its own with no controlling terminal at all
};
enum class Input { TERMINAL, DEV_NULL };
enum class Output {
    TERMINAL,
    CAPTURED,    // a file the test reads afterwards
    CLOSED,      // descriptor closed before the program starts
    DEV_FULL,    // every write fails as on a full disk
    BROKEN_PIPE, // a pipe whose reader has already gone
};
// What the shell does when the terminal hangs up: pass SIGHUP on to its job
// (as interactive shells do) or keep it to itself (as for a job started with
// nohup's signal disposition, minus the redirections).
enum class ShellOnHangup { FORWARDS, KEEPS };

inline void PrintTo(Output output, std::ostream* os) {
    constexpr const char* NAMES[] = {"terminal", "captured", "closed", "/dev/full", "broken pipe"};
    *os << NAMES[static_cast<int>(output)];
}

// The terminal at the far end: one that answers the device attributes
// question at once, as every terminal does (a plain VT220 that says nothing
// else, so that nothing is turned on), or one the test plays itself, or
// leaves silent. Answered, a short run ends without waiting out the bound
// on answers that keyecho's exit waits for.
enum class Answers { DEVICE_ATTRIBUTES, SCRIPTED };
inline constexpr std::string_view DEVICE_ATTRIBUTES_QUESTION = "\x1b[c";
inline constexpr std::string_view PLAIN_DEVICE_ATTRIBUTES = "\x1b[?62;c";

struct Options {
    Answers answers = Answers::DEVICE_ATTRIBUTES; // how the far end answers
    // How long it takes to answer, as over a remote link; the answer goes out
    // while the test waits for something.
    std::chrono::milliseconds answer_delay{0};
    // The program and its arguments; keyecho itself when empty.
    std::vector<std::string> command = {};
    Launch launch = Launch::AS_JOB;
    Input input = Input::TERMINAL;
    Output output = Output::TERMINAL;
    Output errors = Output::TERMINAL; // TERMINAL or CAPTURED
    ShellOnHangup on_hangup = ShellOnHangup::FORWARDS;
    const char* argument = nullptr; // one argument for keyecho, when command is empty
    // The program's locale (LC_ALL), which names the terminal's character
    // set; never whatever the tests happen to run under.
    const char* locale = "C.UTF-8";
    // The terminal's name (TERM), which decides the modes turned on at
    // start; likewise never the one the tests happen to run in.
    const char* term = "xterm-256color";
    // More of the program's environment, as NAME=value.
    std::vector<std::string> environment = {};
};

// How the program ended.
struct Ending {
    int wait_status = 0;
    double cpu_seconds = 0; // user and system time of the whole run

    bool exited_with(int code) const { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == code; }
    bool killed_by(int signal_number) const {
        return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal_number;
    }
    std::string describe() const {
        if (WIFEXITED(wait_status)) return "exit status " + std::to_string(WEXITSTATUS(wait_status));
        if (WIFSIGNALED(wait_status))
            return "killed by signal " + std::to_string(WTERMSIG(wait_status)) + " (" +
                   strsignal(WTERMSIG(wait_status)) + ")";
        return "wait status " + std::to_string(wait_status);
    }
};

inline std::ostream& operator<<(std::ostream& os, const Ending& ending) { return os << ending.describe(); }

} // namespace keyecho::e2e
