// The built program on a pseudo-terminal, driven the way a person at a
// terminal would drive it: bytes typed on the master side, the screen read
// back from it, the terminal's mode read from the slave side before the
// program starts and after it ends.
//
// The program runs as a job under a small stand-in for a shell
// (shell_stand_in.h), which reports each change of the program's state.
//
// Waits never sleep: they poll the master and the report pipe until what they
// wait for arrives or a deadline passes. The deadlines only catch hangs.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "e2e/far_end_answers.h"
#include "e2e/session_options.h"
#include "e2e/shell_stand_in.h"
#include "e2e/terminal_screen.h"

namespace keyecho::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Long enough for a loaded machine; reached only when something hangs.
inline constexpr Clock::duration HANG_TIMEOUT = std::chrono::seconds(10);
// How long a press waits for the program to be waiting for a key before it
// is pressed anyway.
inline constexpr Clock::duration PRESS_SETTLE_LIMIT = std::chrono::seconds(2);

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

    bool started() const { return shell_.pid() > 0; }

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
    const std::string& screen() const { return written_.screen(); }
    // ...which are here, in the order written.
    const std::string& controls() const { return written_.controls(); }

    // Waits until the program has written the control sequence after what
    // earlier waits matched.
    bool wait_for_control(std::string_view sequence, Clock::duration timeout = HANG_TIMEOUT) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!written_.find_control(sequence))
            if (!pump(deadline)) return false;
        return true;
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
            answers_.write(); // an answer due goes before more keys
            if (!answers_.waiting_for_room()) {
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
        written_.start_screen_wait();
        while (!written_.find_on_screen(text))
            if (!pump(deadline)) return false;
        return true;
    }

    pid_t program_pid() {
        const Clock::time_point deadline = Clock::now() + HANG_TIMEOUT;
        while (job_.program <= 0 && !shell_.gone())
            if (!pump(deadline)) break;
        return job_.program;
    }

    // Waits until nothing typed is left unread on the terminal and the
    // program sleeps, or until the deadline. True when it has ended instead.
    bool wait_until_waiting_for_key(Clock::time_point deadline) {
        const pid_t pid = program_pid();
        while (!job_.ending && !shell_.gone() && Clock::now() < deadline) {
            int unread = 0;
            if (pid > 0 && ioctl(slave_, FIONREAD, &unread) == 0 && unread == 0 && process_state(pid) == 'S') break;
            pump(std::min(deadline, Clock::now() + milliseconds(5)));
        }
        return job_.ending.has_value();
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
    int stop_count() const { return job_.stops; }

    // The program's state changes, as the shell stand-in saw them.
    bool wait_until_stopped() { return wait_for_state(job_.stops, stops_seen_); }
    bool wait_until_continued() { return wait_for_state(job_.continues, continues_seen_); }

    std::optional<Ending> wait_for_end(Clock::duration timeout = HANG_TIMEOUT) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!job_.ending && !shell_.gone())
            if (!pump(deadline)) break;
        // What the program wrote last is on the master by now.
        if (job_.ending && master_ >= 0)
            while (read_master()) {}
        return job_.ending;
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
            if (wait_until_waiting_for_key(std::min(deadline, Clock::now() + PRESS_SETTLE_LIMIT))) return job_.ending;
            if (!type(std::string_view(&key, 1), deadline - Clock::now())) break;
            if (wait_for_end(milliseconds(100))) return job_.ending;
        }
        return wait_for_end(milliseconds(0));
    }

    // The window takes a new size, as when it is dragged: the terminal
    // signals its foreground job (when the size is a new one).
    bool resize_window(int columns, int rows) const {
        winsize size = {};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        return ioctl(master_, TIOCSWINSZ, &size) == 0;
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

    std::string captured_output() const { return shell_.captured_output(); }
    std::string captured_errors() const { return shell_.captured_errors(); }

private:
    void start() {
        winsize size = {};
        size.ws_row = 24;
        size.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return;
        }
        ShellStandIn::cloexec(master_);
        ShellStandIn::cloexec(slave_);
        tcgetattr(slave_, &mode_before_);
        // Raw mode is seen through the flow-control report, which needs the
        // usual Ctrl+S/Ctrl+Q flow control on to start with.
        if (!(mode_before_.c_iflag & IXON) || mode_before_.c_cc[VSTOP] != 023 || mode_before_.c_cc[VSTART] != 021)
            ADD_FAILURE() << "a new pseudo-terminal here has no Ctrl+S/Ctrl+Q flow control";
        const int packet_mode = 1;
        ioctl(master_, TIOCPKT, &packet_mode);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        shell_.start(options_, master_, slave_);
    }

    // Handles whatever arrives on the master and the report pipe, waiting
    // until something does or the deadline passes. False at the deadline, or
    // when there is nothing left to wait for.
    bool pump(Clock::time_point deadline, bool want_to_write = false) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {shell_.reports(), POLLIN, 0}};
        if (want_to_write || answers_.waiting_for_room()) fds[0].events |= POLLOUT;
        if (master_ < 0 && shell_.reports() < 0) return false;
        answers_.send_due();
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        const long long wait_ms = answers_.wait_ms_before_next(std::min<long long>(left, 1000));
        const int ready = ::poll(fds, 2, static_cast<int>(wait_ms));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) return Clock::now() < deadline;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_master();
        if (fds[0].revents & POLLOUT) answers_.write();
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
        const int questions = written_.take(written, DEVICE_ATTRIBUTES_QUESTION);
        if (options_.answers != Answers::DEVICE_ATTRIBUTES) return;
        for (int i = 0; i < questions; ++i) answers_.answer_after(options_.answer_delay, PLAIN_DEVICE_ATTRIBUTES);
    }

    void read_reports() {
        if (const std::optional<ShellReport> report = shell_.read_report()) job_.take(*report);
    }

    bool wait_for_switch(const int& switches, int& seen) {
        const Clock::time_point deadline = Clock::now() + HANG_TIMEOUT;
        while (switches <= seen)
            if (!pump(deadline)) return false;
        seen = switches;
        return true;
    }

    bool switch_foreground(int shell_signal) {
        if (program_pid() <= 0 || ::kill(shell_.pid(), shell_signal) != 0) return false;
        return wait_for_state(job_.foreground_switches, foreground_switches_seen_);
    }

    bool wait_for_state(const int& changes, int& seen) {
        const Clock::time_point deadline = Clock::now() + HANG_TIMEOUT;
        while (changes <= seen && !job_.ending)
            if (!pump(deadline)) return false;
        if (changes <= seen) return false;
        seen = changes;
        return true;
    }

    // Ends whatever is left running and releases everything.
    void finish() {
        if (shell_.pid() > 0) {
            if (!job_.ending && program_pid() > 0) ::kill(job_.program, SIGKILL);
            if (!wait_for_end(HANG_TIMEOUT)) ::kill(shell_.pid(), SIGKILL);
            int status = 0;
            while (waitpid(shell_.pid(), &status, 0) < 0 && errno == EINTR) {}
        }
        for (int fd : {master_, slave_})
            if (fd >= 0) ::close(fd);
    }

    Options options_;
    int master_ = -1;
    int slave_ = -1;
    ShellStandIn shell_;
    FarEndAnswers answers_{master_};
    JobState job_;
    termios mode_before_ = {};

    TerminalScreen written_;
    int raw_switches_ = 0;
    int raw_switches_seen_ = 0;
    bool input_flushed_ = false;
    int stops_seen_ = 0;
    int continues_seen_ = 0;
    int foreground_switches_seen_ = 0;
};

} // namespace keyecho::e2e
