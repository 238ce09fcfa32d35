// The built program on a pseudo-terminal, driven the way a person at a
// terminal would drive it: bytes typed on the master side, the screen read
// back from it, the terminal's mode read from the slave side before the
// program starts and after it ends.
//
// The program runs as a job under a small stand-in for a shell: a session
// leader that owns the terminal, starts the program in a process group of its
// own in the foreground, and reports each change of the program's state (stop,
// continue, end, with the CPU time used) on a pipe. Started that way, a stop
// signal really stops the program, as it does under a real shell; a program
// whose parent sits outside its session would have every stop discarded by
// the kernel.
//
// Waits never sleep: they poll the master and the report pipe until what they
// wait for arrives or a deadline passes. The deadlines only catch hangs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keyecho::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Long enough for a loaded machine; reached only when something hangs.
inline constexpr Clock::duration HANG_TIMEOUT = std::chrono::seconds(10);
// How long a press waits for the program to be waiting for a key before it
// is pressed anyway.
inline constexpr Clock::duration PRESS_SETTLE_LIMIT = std::chrono::seconds(2);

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

// What the program writes to the terminal that is not shown: its questions to
// the terminal and the modes it turns on and off. Kept apart from the screen
// (see PtySession::controls()), so that the screen is compared with what the
// dialogue writes. Each is written in one go, so it arrives whole.
inline constexpr std::string_view CONTROL_SEQUENCES[] = {
    "\x1b[?1h\x1b=", // keypad-transmit on
    "\x1b[?1l\x1b>", // keypad-transmit off
    "\x1b[?u",       // kitty keyboard flags?
    "\x1b[>c",       // which kind of terminal?
    "\x1b[?1036$p",  // meta-sends-escape state?
    "\x1b[?4m",      // modifyOtherKeys level?
    "\x1b[c",        // device attributes?
    "\x1b[>1u",      // kitty keyboard protocol: push flag 1
    "\x1b[<u",       // kitty keyboard protocol: pop
    "\x1b[>4;2m",    // modifyOtherKeys level 2
    "\x1b[>4m",      // modifyOtherKeys back to the configured level
    "\x1b[?1036h",   // meta-sends-escape on
    "\x1b[?1036l",   // meta-sends-escape off
};

// The bytes of the control sequence at the start of text, or empty.
inline std::string_view control_sequence_at(std::string_view text) {
    for (const std::string_view sequence : CONTROL_SEQUENCES)
        if (text.substr(0, sequence.size()) == sequence) return sequence;
    return {};
}

// The fields of a terminal mode, compared byte for byte (the speed fields and
// any padding are left out: nobody changes them and memcmp over padding would
// compare garbage).
inline ::testing::AssertionResult same_mode(const termios& before, const termios& after) {
    std::string differences;
    const auto field = [&](const char* name, const void* a, const void* b, std::size_t size) {
        if (std::memcmp(a, b, size) == 0) return;
        differences += std::string(" ") + name;
        if (size == sizeof(tcflag_t)) {
            char numbers[64];
            std::snprintf(numbers, sizeof numbers, " %#x -> %#x;", *static_cast<const tcflag_t*>(a),
                          *static_cast<const tcflag_t*>(b));
            differences += numbers;
        } else {
            differences += ";";
        }
    };
    field("c_iflag", &before.c_iflag, &after.c_iflag, sizeof before.c_iflag);
    field("c_oflag", &before.c_oflag, &after.c_oflag, sizeof before.c_oflag);
    field("c_cflag", &before.c_cflag, &after.c_cflag, sizeof before.c_cflag);
    field("c_lflag", &before.c_lflag, &after.c_lflag, sizeof before.c_lflag);
    field("c_cc", before.c_cc, after.c_cc, sizeof before.c_cc);
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "terminal mode changed:" << differences;
}

// Raw key input as the program needs it: no line editing, no echo, no signal
// keys, no flow control.
inline bool is_raw(const termios& mode) {
    return (mode.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (mode.c_iflag & (IXON | ICRNL)) == 0;
}

class PtySession {
public:
    explicit PtySession(Options options = {}) : options_(std::move(options)) { start(); }
    ~PtySession() { finish(); }
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    bool started() const { return supervisor_ > 0; }

    // The terminal's mode set as a shell sets its own.
    void set_mode(const termios& mode) const { tcsetattr(slave_, TCSANOW, &mode); }

    // The mode the terminal had before the program started, and has now.
    const termios& mode_before() const { return mode_before_; }
    termios mode_now() const {
        termios mode = {};
        tcgetattr(slave_, &mode);
        return mode;
    }

    // Everything the program has written to the terminal so far, but for
    // the control sequences...
    const std::string& screen() const { return screen_; }
    // ...which are here, in the order written.
    const std::string& controls() const { return controls_; }

    // Waits until the program has written the control sequence after what
    // earlier waits matched.
    bool wait_for_control(std::string_view sequence, Clock::duration timeout = HANG_TIMEOUT) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            const std::size_t at = controls_.find(sequence, controls_matched_);
            if (at != std::string::npos) {
                controls_matched_ = at + sequence.size();
                return true;
            }
            if (!pump(deadline)) return false;
        }
    }

    // Waits until the program next switches the terminal into raw mode. A
    // switch that came before the last wait does not count again. Seen through the pty's packet mode: the terminal
    // driver reports each switch of flow control on the master, and raw mode
    // turns flow control off. Keys typed before the switch would be echoed
    // and translated by the driver, so every test waits for it first.
    bool wait_until_raw() { return wait_for_switch(raw_switches_, raw_switches_seen_); }

    // Types bytes at the keyboard, all of them, reading the screen meanwhile
    // so that neither side blocks on a full buffer.
    bool type(std::string_view bytes, Clock::duration timeout = HANG_TIMEOUT) {
        const Clock::time_point deadline = Clock::now() + timeout;
        std::size_t written = 0;
        while (written < bytes.size()) {
            if (master_ < 0) return false;
            write_answers(); // an answer due goes before more keys
            if (answers_due_.empty()) {
                const ssize_t n = ::write(master_, bytes.data() + written, bytes.size() - written);
                if (n > 0) {
                    written += static_cast<std::size_t>(n);
                    continue;
                }
                if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            }
            if (!pump(deadline, true)) return false;
        }
        return true;
    }

    // Waits until text shows on the screen after what earlier waits matched.
    bool wait_for_screen(std::string_view text, Clock::duration timeout = HANG_TIMEOUT) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (std::size_t from = screen_matched_;;) {
            const std::size_t at = screen_.find(text, from);
            if (at != std::string::npos) {
                screen_matched_ = at + text.size();
                return true;
            }
            if (screen_.size() >= text.size()) from = std::max(from, screen_.size() - text.size() + 1);
            if (!pump(deadline)) return false;
        }
    }

    pid_t program_pid() {
        const Clock::time_point deadline = Clock::now() + HANG_TIMEOUT;
        while (program_ <= 0 && !supervisor_gone_)
            if (!pump(deadline)) break;
        return program_;
    }

    // Waits until nothing typed is left unread on the terminal and the
    // program sleeps, or until the deadline. True when it has ended instead.
    bool wait_until_waiting_for_key(Clock::time_point deadline) {
        const pid_t pid = program_pid();
        while (!ending_ && !supervisor_gone_ && Clock::now() < deadline) {
            int unread = 0;
            if (pid > 0 && ioctl(slave_, FIONREAD, &unread) == 0 && unread == 0 && process_state(pid) == 'S') break;
            pump(std::min(deadline, Clock::now() + milliseconds(5)));
        }
        return ending_.has_value();
    }

    // The state letter of a process (R running, S sleeping...), from /proc;
    // 0 when it cannot be read.
    static char process_state(pid_t pid) {
        const std::string path = "/proc/" + std::to_string(pid) + "/stat";
        std::FILE* stat = std::fopen(path.c_str(), "r");
        if (stat == nullptr) return 0;
        char line[512] = {};
        const std::size_t got = std::fread(line, 1, sizeof line - 1, stat);
        std::fclose(stat);
        // The name, in parentheses, may hold spaces: the state follows the last ')'.
        const std::string_view text(line, got);
        const std::size_t close = text.rfind(')');
        return close != std::string_view::npos && close + 2 < text.size() ? text[close + 2] : char{0};
    }

    void send_signal(int signal_number) {
        const pid_t pid = program_pid();
        ASSERT_GT(pid, 0) << "the program never started";
        ASSERT_EQ(::kill(pid, signal_number), 0) << std::strerror(errno);
    }

    // The program's job moved to the background, as by a shell that takes
    // the terminal back (the job is not signalled), and back to the
    // foreground, as by a shell's fg (which continues it). Only for
    // Launch::AS_JOB.
    bool move_to_background() { return switch_foreground(SIGUSR1); }
    bool bring_to_foreground() { return switch_foreground(SIGUSR2); }

    // How often the program has been stopped so far.
    int stop_count() const { return stops_; }

    // The program's state changes, as the shell stand-in saw them.
    bool wait_until_stopped() { return wait_for_state(stops_, stops_seen_); }
    bool wait_until_continued() { return wait_for_state(continues_, continues_seen_); }

    std::optional<Ending> wait_for_end(Clock::duration timeout = HANG_TIMEOUT) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!ending_ && !supervisor_gone_)
            if (!pump(deadline)) break;
        // What the program wrote last is on the master by now.
        if (ending_ && master_ >= 0)
            while (read_master()) {}
        return ending_;
    }

    // Answers a prompt: waits until it shows, presses key, and waits for the
    // program to end. Nothing when the prompt never showed or the program
    // did not end.
    std::optional<Ending> answer_and_wait_for_end(std::string_view prompt, char key,
                                                  Clock::duration timeout = HANG_TIMEOUT) {
        if (!wait_for_screen(prompt, timeout) || !type(std::string_view(&key, 1))) return std::nullopt;
        return wait_for_end();
    }

    // Presses key until the program ends. For runs whose output does not
    // reach the terminal (a file, nowhere): nothing then shows when the
    // program has drained the keys typed ahead and waits for the last one,
    // and a key pressed before that is rightly discarded. So the key is
    // pressed again each time the program has not ended after a while.
    // Each press waits until the program has read everything typed and is
    // asleep, waiting for a key: pressed any earlier, on a slow run (a
    // sanitizer build on a loaded machine) a second press could arrive after
    // the program had ended and be echoed by the terminal it gave back.
    std::optional<Ending> press_until_end(char key, Clock::duration timeout = HANG_TIMEOUT) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            if (wait_until_waiting_for_key(std::min(deadline, Clock::now() + PRESS_SETTLE_LIMIT))) return ending_;
            if (!type(std::string_view(&key, 1), deadline - Clock::now())) break;
            if (wait_for_end(milliseconds(100))) return ending_;
        }
        return wait_for_end(milliseconds(0));
    }

    // The terminal hangs up, as when its window is closed.
    void hang_up() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    // What was typed and never read by anyone: after the program has ended,
    // whatever is still queued on the terminal's input. Nothing should be.
    // Reading it changes the terminal's mode, so this comes last.
    std::string unread_input() const {
        termios mode = mode_now();
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        mode.c_cc[VMIN] = 0;
        mode.c_cc[VTIME] = 0;
        tcsetattr(slave_, TCSANOW, &mode);
        std::string unread;
        char buffer[4096];
        for (ssize_t n = ::read(slave_, buffer, sizeof buffer); n > 0; n = ::read(slave_, buffer, sizeof buffer))
            unread.append(buffer, static_cast<std::size_t>(n));
        return unread;
    }

    // Whether the program ever threw away keys typed ahead (the driver
    // reports a flush of the input queue on the master).
    bool input_was_flushed() const { return input_flushed_; }

    std::string captured_output() const { return contents(output_file_); }
    std::string captured_errors() const { return contents(errors_file_); }

private:
    struct ShellReport {
        enum Kind : int { PROGRAM_PID, WAIT_STATUS, FOREGROUND_SWITCHED } kind;
        int value;
        long long cpu_microseconds;
    };

    static std::string contents(std::FILE* file) {
        std::string text;
        if (!file) return text;
        char buffer[65536];
        off_t offset = 0;
        for (ssize_t n = ::pread(fileno(file), buffer, sizeof buffer, offset); n > 0;
             n = ::pread(fileno(file), buffer, sizeof buffer, offset)) {
            text.append(buffer, static_cast<std::size_t>(n));
            offset += n;
        }
        return text;
    }

    static int cloexec(int fd) {
        if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
        return fd;
    }

    void start() {
        if (options_.command.empty()) {
            options_.command = {KEYECHO_BINARY};
            if (options_.argument != nullptr) options_.command.emplace_back(options_.argument);
        }
        // Made before the fork: the child only calls async-signal-safe functions.
        for (std::string& argument : options_.command) argv_.push_back(argument.data());
        argv_.push_back(nullptr);
        winsize size = {};
        size.ws_row = 24;
        size.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return;
        }
        cloexec(master_);
        cloexec(slave_);
        tcgetattr(slave_, &mode_before_);
        // Raw mode is seen through the flow-control report, which needs the
        // usual Ctrl+S/Ctrl+Q flow control on to start with.
        if (!(mode_before_.c_iflag & IXON) || mode_before_.c_cc[VSTOP] != 023 || mode_before_.c_cc[VSTART] != 021)
            ADD_FAILURE() << "a new pseudo-terminal here has no Ctrl+S/Ctrl+Q flow control";
        const int packet_mode = 1;
        ioctl(master_, TIOCPKT, &packet_mode);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

        program_environment();
        if (options_.output == Output::CAPTURED) output_file_ = std::tmpfile();
        if (options_.errors == Output::CAPTURED) errors_file_ = std::tmpfile();
        if (output_file_) cloexec(fileno(output_file_));
        if (errors_file_) cloexec(fileno(errors_file_));

        int report_pipe[2];
        if (pipe2(report_pipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            ::close(report_pipe[0]);
            ::close(report_pipe[1]);
            return;
        }
        if (pid == 0) {
            ::close(report_pipe[0]);
            run_shell(report_pipe[1]);
        }
        supervisor_ = pid;
        ::close(report_pipe[1]);
        reports_ = report_pipe[0];
    }

    // The program's environment, built before the fork: the options' locale,
    // terminal and variables, and of this process's own nothing that changes
    // what keyecho does (its settings) or that the options set (a variable
    // there twice is read as its first).
    void program_environment() {
        const auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
        const auto set_here = [&](std::string_view name) {
            if (name == "LC_ALL" || name == "TERM" || name == "ESCDELAY" || name.starts_with("KEYECHO_")) return true;
            return std::any_of(options_.environment.begin(), options_.environment.end(),
                               [&](const std::string& entry) { return name_of(entry) == name; });
        };
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (!set_here(name_of(*entry))) environment_.emplace_back(*entry);
        environment_.push_back(std::string("LC_ALL=") + options_.locale);
        environment_.push_back(std::string("TERM=") + options_.term);
        for (const std::string& entry : options_.environment) environment_.push_back(entry);
        for (std::string& entry : environment_) environment_pointers_.push_back(entry.data());
        environment_pointers_.push_back(nullptr);
    }

    // --- In the children: only async-signal-safe calls from here on. ---

    static inline volatile sig_atomic_t job_pid = 0;
    static inline volatile sig_atomic_t shell_report_fd = -1;

    static void forward_hangup(int) {
        if (job_pid > 0) ::kill(job_pid, SIGHUP);
    }

    // SIGUSR1: the shell takes the terminal (its job is in the background
    // then); SIGUSR2: it gives it to the job and continues it.
    static void switch_job(int signal_number) {
        const int saved_errno = errno;
        if (job_pid > 0) {
            tcsetpgrp(STDIN_FILENO, signal_number == SIGUSR1 ? getpgrp() : job_pid);
            if (signal_number == SIGUSR2) ::kill(-job_pid, SIGCONT);
        }
        send_report(shell_report_fd, {ShellReport::FOREGROUND_SWITCHED, tcgetpgrp(STDIN_FILENO), 0});
        errno = saved_errno;
    }

    static void send_report(int fd, ShellReport report) {
        while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {}
    }

    [[noreturn]] void run_shell(int report_fd) {
        ::close(master_);
        if (options_.launch == Launch::AS_JOB) {
            if (login_tty(slave_) != 0) _exit(120);
            struct sigaction action = {};
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            action.sa_handler = options_.on_hangup == ShellOnHangup::FORWARDS ? forward_hangup : SIG_IGN;
            sigaction(SIGHUP, &action, nullptr);
            // As a shell does, it may set the foreground from the background.
            action.sa_handler = SIG_IGN;
            sigaction(SIGTTOU, &action, nullptr);
            shell_report_fd = report_fd;
            action.sa_handler = switch_job;
            sigaddset(&action.sa_mask, SIGUSR1);
            sigaddset(&action.sa_mask, SIGUSR2);
            sigaction(SIGUSR1, &action, nullptr);
            sigaction(SIGUSR2, &action, nullptr);
        }
        const pid_t pid = fork();
        if (pid < 0) _exit(121);
        if (pid == 0) run_program();
        job_pid = pid;
        send_report(report_fd, {ShellReport::PROGRAM_PID, pid, 0});
        for (;;) {
            int status = 0;
            struct rusage usage = {};
            if (wait4(pid, &status, WUNTRACED | WCONTINUED, &usage) < 0) {
                if (errno == EINTR) continue;
                _exit(122);
            }
            const long long cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
                                  usage.ru_stime.tv_usec;
            send_report(report_fd, {ShellReport::WAIT_STATUS, status, cpu});
            if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
        }
    }

    static void move_to(int fd, int target) {
        if (fd < 0 || fd == target) return;
        dup2(fd, target);
        ::close(fd);
    }

    [[noreturn]] void run_program() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, nullptr);
        struct sigaction default_action = {};
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        for (int s = 1; s < NSIG; ++s) sigaction(s, &default_action, nullptr);

        switch (options_.launch) {
        case Launch::AS_JOB:
            // As a shell starts a job: its own process group, in the
            // foreground (SIGTTOU is blocked, so this may be done from the
            // background).
            setpgid(0, 0);
            tcsetpgrp(STDIN_FILENO, getpid());
            break;
        case Launch::AS_SESSION_LEADER:
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd <= 2; ++fd) dup2(slave_, fd);
            ::close(slave_);
            break;
        case Launch::WITHOUT_TERMINAL:
            setsid();
            ::close(slave_);
            move_to(::open("/dev/null", O_RDONLY), STDIN_FILENO);
            move_to(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
            move_to(::open("/dev/null", O_WRONLY), STDERR_FILENO);
            break;
        }

        if (options_.input == Input::DEV_NULL) move_to(::open("/dev/null", O_RDONLY), STDIN_FILENO);
        redirect(options_.output, output_file_, STDOUT_FILENO);
        redirect(options_.errors, errors_file_, STDERR_FILENO);

        const struct rlimit no_core = {0, 0}; // SIGQUIT would dump core
        setrlimit(RLIMIT_CORE, &no_core);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        execve(argv_[0], argv_.data(), environment_pointers_.data());
        _exit(127);
    }

    static void redirect(Output output, std::FILE* file, int target) {
        switch (output) {
        case Output::TERMINAL:
            break;
        case Output::CAPTURED:
            dup2(fileno(file), target);
            break;
        case Output::CLOSED:
            ::close(target);
            break;
        case Output::DEV_FULL:
            move_to(::open("/dev/full", O_WRONLY), target);
            break;
        case Output::BROKEN_PIPE: {
            int ends[2];
            if (pipe(ends) != 0) _exit(123);
            ::close(ends[0]);
            move_to(ends[1], target);
            break;
        }
        }
    }

    // --- Back in the test process. ---

    // Handles whatever arrives on the master and the report pipe, waiting
    // until something does or the deadline passes. False at the deadline, or
    // when there is nothing left to wait for.
    bool pump(Clock::time_point deadline, bool want_to_write = false) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
        if (want_to_write || !answers_due_.empty()) fds[0].events |= POLLOUT;
        if (master_ < 0 && reports_ < 0) return false;
        send_answers_due();
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        long long wait_ms = std::min<long long>(left, 1000);
        if (!answers_delayed_.empty()) {
            const auto until_answer = std::chrono::ceil<milliseconds>(answers_delayed_.front() - Clock::now()).count();
            wait_ms = std::clamp<long long>(until_answer, 0, wait_ms);
        }
        const int ready = ::poll(fds, 2, static_cast<int>(wait_ms));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) return Clock::now() < deadline;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_master();
        if (fds[0].revents & POLLOUT) write_answers();
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) read_reports();
        return true;
    }

    // False when there was nothing to read.
    bool read_master() {
        char buffer[65536];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false; // EIO once every slave descriptor is closed; ours stays open
        if (buffer[0] == TIOCPKT_DATA) {
            show({buffer + 1, static_cast<std::size_t>(n - 1)});
            return true;
        }
        const int status = static_cast<unsigned char>(buffer[0]);
        if (status & TIOCPKT_NOSTOP) ++raw_switches_;
        if (status & TIOCPKT_FLUSHREAD) input_flushed_ = true;
        return true;
    }

    void show(std::string_view written) {
        while (!written.empty()) {
            const std::string_view control = control_sequence_at(written);
            if (!control.empty()) {
                controls_ += control;
                written.remove_prefix(control.size());
                if (control == DEVICE_ATTRIBUTES_QUESTION && options_.answers == Answers::DEVICE_ATTRIBUTES)
                    answer_after(options_.answer_delay);
            } else {
                screen_ += written.front();
                written.remove_prefix(1);
            }
        }
    }

    void answer_after(milliseconds delay) {
        if (delay.count() == 0)
            answer(PLAIN_DEVICE_ATTRIBUTES);
        else
            answers_delayed_.push_back(Clock::now() + delay);
    }

    void send_answers_due() {
        while (!answers_delayed_.empty() && answers_delayed_.front() <= Clock::now()) {
            answers_delayed_.pop_front();
            answer(PLAIN_DEVICE_ATTRIBUTES);
        }
    }

    // The far end's answer: written at once where the program's input has
    // room, else as soon as it has. Never waited for here: with keys typed
    // ahead filling the input, the program may be blocked writing its echo
    // to a far end that is not reading, and would never make the room.
    void answer(std::string_view bytes) {
        answers_due_ += bytes;
        write_answers();
    }

    // As much of the answers due as the program's input takes now.
    void write_answers() {
        while (!answers_due_.empty() && master_ >= 0) {
            const ssize_t n = ::write(master_, answers_due_.data(), answers_due_.size());
            if (n > 0) {
                answers_due_.erase(0, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n < 0 && errno != EAGAIN) answers_due_.clear(); // the terminal is gone
                return;
            }
        }
    }

    void read_reports() {
        ShellReport report{};
        const ssize_t n = ::read(reports_, &report, sizeof report);
        if (n != static_cast<ssize_t>(sizeof report)) {
            if (n < 0 && errno == EINTR) return;
            ::close(reports_);
            reports_ = -1;
            supervisor_gone_ = true;
            return;
        }
        if (report.kind == ShellReport::PROGRAM_PID) {
            program_ = report.value;
            return;
        }
        if (report.kind == ShellReport::FOREGROUND_SWITCHED) {
            ++foreground_switches_;
            return;
        }
        const int status = report.value;
        if (WIFSTOPPED(status)) ++stops_;
        if (WIFCONTINUED(status)) ++continues_;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            ending_ = Ending{status, static_cast<double>(report.cpu_microseconds) / 1e6};
    }

    bool wait_for_switch(const int& switches, int& seen) {
        const Clock::time_point deadline = Clock::now() + HANG_TIMEOUT;
        while (switches <= seen)
            if (!pump(deadline)) return false;
        seen = switches;
        return true;
    }

    bool switch_foreground(int shell_signal) {
        if (program_pid() <= 0 || ::kill(supervisor_, shell_signal) != 0) return false;
        return wait_for_state(foreground_switches_, foreground_switches_seen_);
    }

    bool wait_for_state(const int& changes, int& seen) {
        const Clock::time_point deadline = Clock::now() + HANG_TIMEOUT;
        while (changes <= seen && !ending_)
            if (!pump(deadline)) return false;
        if (changes <= seen) return false;
        seen = changes;
        return true;
    }

    // Ends whatever is left running and releases everything.
    void finish() {
        if (supervisor_ > 0) {
            if (!ending_ && program_pid() > 0) ::kill(program_, SIGKILL);
            if (!wait_for_end(HANG_TIMEOUT)) ::kill(supervisor_, SIGKILL);
            int status = 0;
            while (waitpid(supervisor_, &status, 0) < 0 && errno == EINTR) {}
        }
        for (int fd : {master_, slave_, reports_})
            if (fd >= 0) ::close(fd);
        if (output_file_) std::fclose(output_file_);
        if (errors_file_) std::fclose(errors_file_);
    }

    Options options_;
    std::vector<char*> argv_;
    int master_ = -1;
    int slave_ = -1;
    int reports_ = -1;
    pid_t supervisor_ = -1;
    pid_t program_ = -1;
    bool supervisor_gone_ = false;
    std::FILE* output_file_ = nullptr;
    std::FILE* errors_file_ = nullptr;
    termios mode_before_ = {};
    std::vector<std::string> environment_;
    std::vector<char*> environment_pointers_;

    std::string screen_;
    std::size_t screen_matched_ = 0;
    std::string controls_;
    std::size_t controls_matched_ = 0;
    std::string answers_due_;                       // the far end's, not yet taken by the program's input
    std::deque<Clock::time_point> answers_delayed_; // when the far end's answers are to go out
    int raw_switches_ = 0;
    int raw_switches_seen_ = 0;
    bool input_flushed_ = false;
    int stops_ = 0;
    int stops_seen_ = 0;
    int continues_ = 0;
    int continues_seen_ = 0;
    int foreground_switches_ = 0;
    int foreground_switches_seen_ = 0;
    std::optional<Ending> ending_;
};

} // namespace keyecho::e2e
