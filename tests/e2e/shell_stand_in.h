// The small stand-in for a shell that the program under test runs under: a
// session leader that owns the terminal, starts the program in a process
// group of its own in the foreground, and reports each change of the
// program's state (stop, continue, end, with the CPU time used) on a pipe.
// Started that way, a stop signal really stops the program, as it does under
// a real shell; a program whose parent sits outside its session would have
// every stop discarded by the kernel. SIGUSR1 and SIGUSR2 make it take the
// terminal back and give it to the job again, as a shell's bg and fg do.
#pragma once

#include <fcntl.h>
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
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/session_options.h"

namespace keyecho::e2e {

// What the stand-in reports on its pipe.
struct ShellReport {
    enum Kind : int { PROGRAM_PID, WAIT_STATUS, FOREGROUND_SWITCHED } kind;
    int value;
    long long cpu_microseconds;
};

// The state letter of a process (R running, S sleeping...), from /proc;
// 0 when it cannot be read.
inline char process_state(pid_t pid) {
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

// The program's state as the stand-in has reported it so far.
struct JobState {
    pid_t program = -1;
    int stops = 0;
    int continues = 0;
    int foreground_switches = 0;
    std::optional<Ending> ending;

    void take(const ShellReport& report) {
        switch (report.kind) {
        case ShellReport::PROGRAM_PID:
            program = report.value;
            return;
        case ShellReport::FOREGROUND_SWITCHED:
            ++foreground_switches;
            return;
        case ShellReport::WAIT_STATUS:
            break;
        }
        const int status = report.value;
        if (WIFSTOPPED(status)) ++stops;
        if (WIFCONTINUED(status)) ++continues;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            ending = Ending{status, static_cast<double>(report.cpu_microseconds) / 1e6};
    }
};

class ShellStandIn {
public:
    ShellStandIn() = default;
    ~ShellStandIn() {
        if (reports_ >= 0) ::close(reports_);
        if (output_file_) std::fclose(output_file_);
        if (errors_file_) std::fclose(errors_file_);
    }
    ShellStandIn(const ShellStandIn&) = delete;
    ShellStandIn& operator=(const ShellStandIn&) = delete;

    // Starts the stand-in on the terminal's slave side, and the program under
    // it as options say. False (with a test failure) when it could not.
    bool start(const Options& options, int master, int slave) {
        options_ = options;
        master_ = master;
        slave_ = slave;
        if (options_.command.empty()) {
            options_.command = {KEYECHO_BINARY};
            if (options_.argument != nullptr) options_.command.emplace_back(options_.argument);
        }
        // Made before the fork: the child only calls async-signal-safe functions.
        for (std::string& argument : options_.command) argv_.push_back(argument.data());
        argv_.push_back(nullptr);
        program_environment();
        if (options_.output == Output::CAPTURED) output_file_ = std::tmpfile();
        if (options_.errors == Output::CAPTURED) errors_file_ = std::tmpfile();
        if (output_file_) cloexec(fileno(output_file_));
        if (errors_file_) cloexec(fileno(errors_file_));

        int report_pipe[2];
        if (pipe2(report_pipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return false;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            ::close(report_pipe[0]);
            ::close(report_pipe[1]);
            return false;
        }
        if (pid == 0) {
            ::close(report_pipe[0]);
            run_shell(report_pipe[1]);
        }
        pid_ = pid;
        ::close(report_pipe[1]);
        reports_ = report_pipe[0];
        return true;
    }

    pid_t pid() const { return pid_; }
    // The pipe its reports come on; -1 once it has gone.
    int reports() const { return reports_; }
    bool gone() const { return gone_; }

    // The next report, once one has come whole; nothing when none has (the
    // pipe is closed when the stand-in has gone).
    std::optional<ShellReport> read_report() {
        ShellReport report{};
        const ssize_t n = ::read(reports_, &report, sizeof report);
        if (n == static_cast<ssize_t>(sizeof report)) return report;
        if (n < 0 && errno == EINTR) return std::nullopt;
        ::close(reports_);
        reports_ = -1;
        gone_ = true;
        return std::nullopt;
    }

    std::string captured_output() const { return contents(output_file_); }
    std::string captured_errors() const { return contents(errors_file_); }

    static int cloexec(int fd) {
        if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
        return fd;
    }

private:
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

    Options options_;
    int master_ = -1;
    int slave_ = -1;
    std::vector<char*> argv_;
    std::vector<std::string> environment_;
    std::vector<char*> environment_pointers_;
    std::FILE* output_file_ = nullptr;
    std::FILE* errors_file_ = nullptr;
    pid_t pid_ = -1;
    int reports_ = -1;
    bool gone_ = false;
};

} // namespace keyecho::e2e
