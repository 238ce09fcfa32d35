// A program on a pseudo-terminal: started, typed to, read, and seen to end.
#include "bench/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "bench/failure.h"
#include "bench/proc_figures.h"
#include "keys/terminal_modes.h"

namespace keyecho_bench {

Session::Session(const Program& program, std::string trace_to) : program_(program), trace_to_(std::move(trace_to)) {
    start();
}

Session::~Session() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        forget_child(pid_);
    }
    if (master_ >= 0) close(master_);
}

// keyecho's first questions to the terminal go out right after it turns raw
// mode on; none of them is echo.
Clock::duration Session::wait_until_ready(std::string_view answers) {
    const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
    expect("\n", deadline, "the first prompt line");
    const Clock::duration to_prompt = prompt_seen_ - started_;
    if (!program_.prompt_end.empty()) expect(program_.prompt_end, deadline, "end of the prompt");
    while (!raw_seen_) {
        if (!read_some(deadline)) fail(std::string(program_.name) + ": the terminal never went raw");
    }
    if (program_.is_keyecho) {
        expect(keyecho::TerminalConversation::opening(), deadline, "questions to the terminal");
        send(answers);
    }
    return to_prompt;
}

Clock::duration Session::time_to_exit(std::string_view answers) {
    const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
    if (!answers.empty()) {
        expect(keyecho::TerminalConversation::opening(), deadline, "questions to the terminal");
        send(answers);
    }
    const Clock::time_point ended = wait_for_end(deadline);
    wait_for_exit(deadline);
    return ended - started_;
}

void Session::drain() {
    while (read_some(Clock::now())) {}
}

void Session::run_for(Clock::duration span) {
    const Clock::time_point ran = Clock::now() + span;
    while (Clock::now() < ran && read_some(ran)) {}
}

Session::End Session::key_to_exit(std::string_view key) {
    const CpuSample before = sample_cpu(pid_);
    const Clock::time_point pressed = Clock::now();
    send(key);
    const Clock::time_point deadline = pressed + WAIT_LIMIT;
    const Clock::time_point ended = wait_for_end(deadline);
    const CpuSample after = sample_cpu(pid_);
    wait_for_exit(deadline);
    return {ended - pressed, after.have_run_ns ? (after.run_ns - before.run_ns) / 1000.0 : 0};
}

// The program is left to be reaped, so a descriptor for it (pidfd_open) can
// be had even once it has exited. The exit is seen on its own, as the
// kernel may hang up the terminal before or after it: reading the terminal
// to its hang-up and then reaping the program would count which of the two
// came first.
Clock::time_point Session::wait_for_end(Clock::time_point deadline) {
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (process < 0) fail(std::string(program_.name) + ": pidfd_open failed");
    std::array<pollfd, 2> watch{pollfd{master_, POLLIN, 0}, pollfd{process, POLLIN, 0}};
    Clock::time_point ended = deadline;
    while (poll(watch.data(), watch.size(), poll_timeout_ms(deadline)) > 0) {
        if (watch[1].revents != 0) {
            ended = Clock::now();
            break;
        }
        if (watch[0].revents != 0 && !read_some(Clock::now())) watch[0].fd = -1; // hung up
    }
    close(process);
    while (read_some(deadline)) {}
    return ended;
}

void Session::send(std::string_view bytes) {
    const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
    while (!bytes.empty()) {
        const ssize_t put = write(master_, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno != EAGAIN) fail(std::string(program_.name) + ": write to terminal failed");
        pollfd p{master_, POLLOUT, 0};
        if (poll(&p, 1, poll_timeout_ms(deadline)) == 0) fail(std::string(program_.name) + ": terminal full");
    }
}

void Session::expect(std::string_view needle, Clock::time_point deadline, const char* what) {
    for (;;) {
        const std::size_t at = pending_.find(needle);
        if (at != std::string::npos) {
            pending_.erase(0, at + needle.size());
            return;
        }
        if (!read_some(deadline)) fail(std::string(program_.name) + ": no " + what);
    }
}

std::string Session::take(std::size_t n, Clock::time_point deadline, const char* what) {
    while (pending_.size() < n) {
        if (!read_some(deadline)) fail(std::string(program_.name) + ": no " + what);
    }
    std::string bytes = pending_.substr(0, n);
    pending_.erase(0, n);
    return bytes;
}

bool Session::read_some(Clock::time_point deadline, std::size_t* sink) {
    for (;;) {
        std::array<char, 65536> buffer;
        const ssize_t got = read(master_, buffer.data(), buffer.size());
        if (got > 0) {
            // Packet mode: a 0 byte leads data; anything else is a
            // report of the terminal's state, alone.
            if (buffer[0] != TIOCPKT_DATA) {
                if (buffer[0] & TIOCPKT_NOSTOP) raw_seen_ = true;
                return true;
            }
            const auto n = static_cast<std::size_t>(got - 1);
            if (sink != nullptr) {
                *sink += n;
            } else {
                const bool prompt_now = !prompt_seen_once_ && std::memchr(buffer.data() + 1, '\n', n) != nullptr;
                pending_.append(buffer.data() + 1, n);
                if (prompt_now) {
                    prompt_seen_ = Clock::now();
                    prompt_seen_once_ = true;
                }
            }
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno != EAGAIN) return false; // EIO: the program has ended
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, poll_timeout_ms(deadline)) == 0) return false;
    }
}

long Session::peak_kib() const { return status_field(pid_, "VmHWM"); }

long Session::finish(bool end_key_sent) {
    const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
    if (program_.is_keyecho && !end_key_sent) {
        send("~");
        expect(KEYECHO_LAST_PROMPT, deadline, "closing prompt");
    }
    const long peak = peak_kib();
    if (program_.is_keyecho)
        send("q");
    else if (!end_key_sent)
        send("~");
    while (read_some(deadline)) {}
    wait_for_exit(deadline);
    return peak;
}

void Session::start() {
    int slave = -1;
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = 80;
    // openpty, then fork and login_tty: forkpty in two steps, so packet
    // mode is on before the program can change the terminal's mode.
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) fail("openpty failed");
    int on = 1;
    if (ioctl(master_, TIOCPKT, &on) != 0) fail("packet mode failed");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ < 0) fail("fork failed");
    if (pid_ == 0) {
        close(master_);
        if (login_tty(slave) != 0) _exit(126);
        const char* argument = program_.argument.empty() ? nullptr : program_.argument.c_str();
        if (!trace_to_.empty()) {
            // -c counts calls by name; -qq keeps strace's own notes off the terminal.
            execlp("strace", "strace", "-f", "-qq", "-c", "-o", trace_to_.c_str(), "--", program_.path.c_str(),
                   argument, static_cast<char*>(nullptr));
            _exit(127);
        }
        execl(program_.path.c_str(), program_.path.c_str(), argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    track_child(pid_);
}

// The terminal has hung up, so the program is ending; waitpid does not wait
// long. A program that keeps the terminal open past its deadline is stopped.
void Session::wait_for_exit(Clock::time_point deadline) {
    if (Clock::now() > deadline) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    forget_child(pid_);
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(std::string(program_.name) + ": did not exit with status 0");
}

} // namespace keyecho_bench
