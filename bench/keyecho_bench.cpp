// keyecho_bench: runs keyecho and a minimal echo program (reference_echo.c)
// side by side on pseudo-terminals, the same way and in the same run, and
// prints one table of figures with the ratio keyecho/reference.
//
//   keyecho_bench [--quick] [--exits] [--keyecho PATH] [--reference PATH] [--baseline PATH] [--quick-host PATH]
//
// --keyecho and --quick-host name another build's program and library host,
// for figures of two builds with the same benchmark (A/B); --baseline times
// another build's echo beside keyecho's and the reference's, key by key.
//
// The figures are printed, never asserted: the exit status says only whether
// both programs could be driven to the end. --quick uses small counts, to
// show the benchmark still works; --exits measures the ends of library hosts
// alone. --baseline PATH measures the echo latency
// alone, of keyecho and of another build of it (PATH) beside the reference,
// the three taking turns key by key: a before-and-after comparison in one run.
//
// Linux only: CPU time, context switches and peak memory come from /proc.
// System calls per key of a burst are counted with strace, where it is
// installed and may trace here. Every wait here is a poll() with a deadline;
// nothing spins.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keys/key_decoder.h"
#include "keys/terminal_modes.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// -- Settings -----------------------------------------------------------------

struct Settings {
    bool quick = false;
    bool exits_only = false; // the exit figures alone (5b, 5c), for A/B runs
    std::string keyecho_path = KEYECHO_BENCH_KEYECHO;
    std::string reference_path = KEYECHO_BENCH_REFERENCE;
    std::string waiter_path = KEYECHO_BENCH_WAITER;
    int latency_keys = 3000; // per program, the programs taking turns key by key
    int burst_keys = 100000; // key presses per burst
    int burst_runs = 5;      // per program, alternating; the median counts
    int idle_ms = 5000;      // both programs idle at the same time
    int escape_keys = 20;    // per program
    int startups = 30;       // per program, alternating
    int quick_exits = 5;     // per kind of terminal, alternating
    int late_exits = 60;     // rounds of all programs, past the bound on answers
    std::string quick_host_path = KEYECHO_BENCH_QUICK_HOST;
    std::string raw_key_host_path = KEYECHO_BENCH_RAW_KEY_HOST;
    std::string baseline_path; // another build of keyecho, for --baseline
    // Bursts whose system calls are counted, one run each per program.
    std::vector<int> syscall_burst_keys{1, 10, 100, 1000, 20000, 100000};
};

// keyecho holds at most 510 characters; the latency keys stay far below
// that because each one is taken back by a Backspace before the next.
constexpr unsigned char ERASE = 127;
constexpr unsigned char ESC = 0x1b;
constexpr std::string_view KEYECHO_LAST_PROMPT = "Press any key to continue...";
// keyecho's questions to the terminal end with this one, written right after
// it turns raw mode on; none of it is echo.
constexpr std::string_view KEYECHO_LAST_QUERY = "\x1b[c";
// How a plain terminal answers them: device attributes alone, which ends
// the conversation with nothing turned on and no answer left due.
constexpr std::string_view PLAIN_ANSWERS = "\x1b[?6c";
// How a kitty-protocol terminal answers them, what keyecho then turns on,
// and the answer to keyecho's check that the protocol is on.
constexpr std::string_view KITTY_ANSWERS = "\x1b[?0u\x1b[>1;4000;29c\x1b[?62;c";
constexpr std::string_view KITTY_PUSH = "\x1b[>1u";
constexpr std::string_view KITTY_CHECK_ANSWERS = "\x1b[?1u\x1b[?62;c";
// The Escape key on a terminal with the kitty protocol on.
constexpr std::string_view KITTY_ESCAPE = "\x1b[27u";
constexpr auto WAIT_LIMIT = 10s; // for any one answer; far above any figure

// -- Failure ------------------------------------------------------------------

std::vector<pid_t> running_children;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "keyecho_bench: %s\n", what.c_str());
    for (const pid_t pid : running_children) kill(pid, SIGKILL);
    for (const pid_t pid : running_children) waitpid(pid, nullptr, 0);
    std::exit(2);
}

int poll_timeout_ms(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounded up, so a wait never ends just short of its deadline.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

double to_us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
double to_ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// -- /proc ----------------------------------------------------------------------

std::string read_proc(pid_t pid, const char* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A "Name:   value" line of /proc/PID/status, or -1.
long status_field(pid_t pid, std::string_view name) {
    const std::string status = read_proc(pid, "status");
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':')
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
    return -1;
}

struct CpuSample {
    double cpu_ms = 0; // utime + stime, in clock ticks' resolution
    double run_ns = 0; // time on a CPU from schedstat, if the kernel keeps it
    bool have_run_ns = false;
    long voluntary = 0; // context switches: sleeps, i.e. wake-ups
    long involuntary = 0;
};

CpuSample sample_cpu(pid_t pid) {
    CpuSample sample;
    const std::string stat = read_proc(pid, "stat");
    const std::size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) fail("cannot read /proc/" + std::to_string(pid) + "/stat");
    // Fields after the command name start at field 3 (state); utime is 14.
    std::istringstream fields(stat.substr(after_name + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::stoull(field);
        if (n == 15) stime = std::stoull(field);
    }
    sample.cpu_ms = static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::istringstream schedstat(read_proc(pid, "schedstat"));
    unsigned long long run_ns = 0;
    if (schedstat >> run_ns) {
        sample.run_ns = static_cast<double>(run_ns);
        sample.have_run_ns = true;
    }
    sample.voluntary = status_field(pid, "voluntary_ctxt_switches");
    sample.involuntary = status_field(pid, "nonvoluntary_ctxt_switches");
    return sample;
}

// Waits (up to a second) until the process sleeps: a program seen ready
// may still be on its way to its wait, and that last step would count as
// a wake-up in what follows.
void wait_until_asleep(pid_t pid) {
    const Clock::time_point give_up = Clock::now() + 1s;
    while (Clock::now() < give_up) {
        const std::string stat = read_proc(pid, "stat");
        const std::size_t after_name = stat.rfind(')');
        if (after_name != std::string::npos && after_name + 2 < stat.size() && stat[after_name + 2] == 'S') return;
        poll(nullptr, 0, 1);
    }
}

std::string cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos && colon + 2 <= line.size()) return line.substr(colon + 2);
        }
    }
    return "unknown CPU";
}

// The shared libraries a process has mapped, by file name, sorted.
std::vector<std::string> mapped_libraries(pid_t pid) {
    std::istringstream maps(read_proc(pid, "maps"));
    std::vector<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.rfind('/');
        if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
        names.push_back(line.substr(slash + 1));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// The names in one list and not in the other, or "none".
std::string missing_from(const std::vector<std::string>& these, const std::vector<std::string>& those) {
    std::string text;
    for (const std::string& name : these)
        if (!std::binary_search(those.begin(), those.end(), name)) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// -- A program on a pseudo-terminal ---------------------------------------------

struct Program {
    const char* name;
    std::string path;
    bool is_keyecho;
    std::string erase_echo;    // what a Backspace (byte 127) brings back
    std::string escape_echo;   // what the Escape key (byte 27) brings back
    std::string prompt_end;    // how its prompt ends, after the first line
    std::string argument = {}; // its one argument, if any
};

// One run of a program on a pseudo-terminal of its own. The master is in
// packet mode, so the moment the program takes the terminal out of its
// cooked mode is seen (both programs turn off flow control then); keys are
// written only after that, never into a terminal that would echo them itself.
class Session {
public:
    // trace_to: run the program under strace, its count of system calls
    // going to this file.
    explicit Session(const Program& program, std::string trace_to = {})
        : program_(program), trace_to_(std::move(trace_to)) {
        start();
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ~Session() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            forget_child();
        }
        if (master_ >= 0) close(master_);
    }

    pid_t pid() const { return pid_; }
    int master() const { return master_; }
    const Program& program() const { return program_; }

    // Time from the start to the end of the first prompt line, and waits
    // until the terminal is in raw mode. keyecho's questions are answered
    // as the terminal given by answers would.
    Clock::duration wait_until_ready(std::string_view answers = PLAIN_ANSWERS) {
        const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
        expect("\n", deadline, "the first prompt line");
        const Clock::duration to_prompt = prompt_seen_ - started_;
        if (!program_.prompt_end.empty()) expect(program_.prompt_end, deadline, "end of the prompt");
        while (!raw_seen_) {
            if (!read_some(deadline)) fail(std::string(program_.name) + ": the terminal never went raw");
        }
        if (program_.is_keyecho) {
            expect(KEYECHO_LAST_QUERY, deadline, "questions to the terminal");
            send(answers);
        }
        return to_prompt;
    }

    // For a program that ends by itself: answers keyecho's questions as soon
    // as they have come (unless answers is empty: a terminal that never
    // answers), and returns the time from the program's start to its exit.
    Clock::duration time_to_exit(std::string_view answers) {
        const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
        if (!answers.empty()) {
            expect(KEYECHO_LAST_QUERY, deadline, "questions to the terminal");
            send(answers);
        }
        const Clock::time_point ended = wait_for_end(deadline);
        wait_for_exit(deadline);
        return ended - started_;
    }

    // Reads what the program has written so far, without waiting.
    void drain() {
        while (read_some(Clock::now())) {}
    }

    // Lets the program run for a while, reading what it writes.
    void run_for(Clock::duration span) {
        const Clock::time_point ran = Clock::now() + span;
        while (Clock::now() < ran && read_some(ran)) {}
    }

    // The end of a program that ends at a key: from the key to the moment it
    // has exited, and its own time on a CPU meanwhile (schedstat, read from
    // the exited process before it is reaped; 0 without schedstat).
    struct End {
        Clock::duration wall{};
        double cpu_us = 0;
    };

    // For a program that ends at a key: types key and measures its end.
    End key_to_exit(std::string_view key) {
        const CpuSample before = sample_cpu(pid_);
        const Clock::time_point pressed = Clock::now();
        send(key);
        const Clock::time_point deadline = pressed + WAIT_LIMIT;
        const Clock::time_point ended = wait_for_end(deadline);
        const CpuSample after = sample_cpu(pid_);
        wait_for_exit(deadline);
        return {ended - pressed, after.have_run_ns ? (after.run_ns - before.run_ns) / 1000.0 : 0};
    }

    // Reads what the program writes until it has exited, and returns when
    // it did; the program is left to be reaped, so a descriptor for it
    // (pidfd_open) can be had even once it has exited. The exit is seen on
    // its own, as the kernel may hang up the terminal before or after it:
    // reading the terminal to its hang-up and then reaping the program would
    // count which of the two came first.
    Clock::time_point wait_for_end(Clock::time_point deadline) {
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

    // Writes all of bytes; small writes, a pseudo-terminal takes them at once.
    void send(std::string_view bytes) {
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

    // Reads until the output holds needle; keeps what came after it.
    void expect(std::string_view needle, Clock::time_point deadline, const char* what) {
        for (;;) {
            const std::size_t at = pending_.find(needle);
            if (at != std::string::npos) {
                pending_.erase(0, at + needle.size());
                return;
            }
            if (!read_some(deadline)) fail(std::string(program_.name) + ": no " + what);
        }
    }

    // Reads exactly n bytes of output.
    std::string take(std::size_t n, Clock::time_point deadline, const char* what) {
        while (pending_.size() < n) {
            if (!read_some(deadline)) fail(std::string(program_.name) + ": no " + what);
        }
        std::string bytes = pending_.substr(0, n);
        pending_.erase(0, n);
        return bytes;
    }

    // One read of whatever output has come, waiting until deadline. Appends
    // to the pending output unless sink is given; false on time-out or end.
    bool read_some(Clock::time_point deadline, std::size_t* sink = nullptr) {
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

    std::string& pending() { return pending_; }

    // Peak resident memory so far, in KiB.
    long peak_kib() const { return status_field(pid_, "VmHWM"); }

    // Ends the program the way a user would and waits for it; returns its
    // peak resident memory, read just before its last key. After a burst the
    // end key has gone out already (and keyecho's closing prompt is read).
    long finish(bool end_key_sent = false) {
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

private:
    void start() {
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
        running_children.push_back(pid_);
    }

    void wait_for_exit(Clock::time_point deadline) {
        // The terminal has hung up, so the program is ending; waitpid does not
        // wait long. A program that keeps the terminal open past its deadline
        // is stopped.
        if (Clock::now() > deadline) kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        forget_child();
        pid_ = -1;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail(std::string(program_.name) + ": did not exit with status 0");
    }

    void forget_child() {
        running_children.erase(std::remove(running_children.begin(), running_children.end(), pid_),
                               running_children.end());
    }

    const Program& program_;
    std::string trace_to_;
    int master_ = -1;
    pid_t pid_ = -1;
    Clock::time_point started_;
    Clock::time_point prompt_seen_;
    bool prompt_seen_once_ = false;
    bool raw_seen_ = false;
    std::string pending_;
};

// -- Statistics -------------------------------------------------------------------

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

double median(const std::vector<double>& values) { return percentile(values, 0.5); }

// The median with a 95% interval that assumes nothing of the distribution:
// the order statistics whose ranks a binomial(n, 1/2) count stays between
// 95% of the time (normal approximation).
struct MedianInterval {
    double low = 0;
    double median = 0;
    double high = 0;
};

MedianInterval median_interval(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const double n = static_cast<double>(values.size());
    const double spread = 0.98 * std::sqrt(n);
    // Clamped as a double: a negative rank (few values) must not wrap round.
    const auto rank = [&](double r) { return static_cast<std::size_t>(std::clamp(r, 1.0, n)); };
    return {values[rank(std::floor(n / 2 - spread)) - 1], median(values),
            values[rank(std::ceil(n / 2 + spread + 1)) - 1]};
}

// -- 1. Echo latency --------------------------------------------------------------

// One letter, time until its echo; then a Backspace whose erase must be back
// before the next letter goes out.
void measure_latency(Session& session, int keys, int first_key, std::vector<double>& us) {
    for (int i = 0; i < keys; ++i) {
        const char letter = static_cast<char>('a' + (first_key + i) % 26);
        const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
        const Clock::time_point sent = Clock::now();
        session.send(std::string_view(&letter, 1));
        const std::string echo = session.take(1, deadline, "echo");
        const Clock::time_point back = Clock::now();
        if (echo[0] != letter) fail(std::string(session.program().name) + ": wrong echo");
        us.push_back(to_us(back - sent));
        session.send(std::string_view(reinterpret_cast<const char*>(&ERASE), 1));
        if (session.take(session.program().erase_echo.size(), deadline, "erase") != session.program().erase_echo)
            fail(std::string(session.program().name) + ": wrong erase echo");
    }
}

// -- 2. Burst throughput ------------------------------------------------------------

// A paste or very fast typing: characters, cursor and function keys in the
// sequences terminals send, erases and Enters.
std::string make_burst(int keys) {
    static constexpr std::string_view CHARACTERS = "abcdefXYZ0189.,;!?(";
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(keys) * 2 + 1);
    for (int i = 0; i < keys; ++i) {
        switch (i % 16) {
        case 4:
            bytes += "\x1b[A";
            break;
        case 8:
            bytes += "\x1bOP";
            break;
        case 12:
            bytes += "\x1b[15~";
            break;
        case 6:
        case 14:
            bytes += static_cast<char>(ERASE);
            break;
        case 10:
            bytes += '\r';
            break;
        default:
            bytes += CHARACTERS[static_cast<std::size_t>(i) % CHARACTERS.size()];
            break;
        }
    }
    bytes += '~';
    return bytes;
}

struct BurstResult {
    double keys_per_s = 0;
};

// keyecho's report ends well within this many bytes of its closing prompt.
constexpr std::size_t TAIL_KEPT = 4096;

// The whole burst went through keyecho's key loop: its report counts every
// erase in it (a '~' taken for the end key too early would stop the count).
void check_keyecho_report(const std::string& tail, const std::string& burst) {
    const auto erases = std::count(burst.begin(), burst.end(), static_cast<char>(ERASE));
    const std::string expected = ", " + std::to_string(erases) + " characters deleted,";
    if (tail.find(expected) == std::string::npos) fail("keyecho's report after the burst does not count its erases");
}

// Writes the whole burst as fast as the terminal takes it while reading the
// output, until keyecho's closing prompt or the reference's last echo.
BurstResult measure_burst(Session& session, const std::string& burst, int keys) {
    const int master = session.master();
    std::string_view unsent = burst;
    // The reference echoes every byte but the final '~'.
    const std::size_t reference_bytes = burst.size() - 1;
    std::size_t reference_seen = 0;
    std::string tail; // keyecho's output, enough to find the closing prompt
    const Clock::time_point started = Clock::now();
    const Clock::time_point deadline = started + 60s;
    bool done = false;
    while (!done) {
        pollfd p{master, static_cast<short>(POLLIN | (unsent.empty() ? 0 : POLLOUT)), 0};
        if (poll(&p, 1, poll_timeout_ms(deadline)) == 0)
            fail(std::string(session.program().name) + ": burst did not finish");
        if (!unsent.empty() && (p.revents & POLLOUT)) {
            const ssize_t put = write(master, unsent.data(), unsent.size());
            if (put > 0)
                unsent.remove_prefix(static_cast<std::size_t>(put));
            else if (put < 0 && errno != EAGAIN && errno != EINTR)
                fail("burst write failed");
        }
        if (p.revents & (POLLIN | POLLHUP)) {
            if (session.program().is_keyecho) {
                session.pending().clear();
                if (!session.read_some(Clock::now())) {
                    if (p.revents & POLLHUP) fail("keyecho ended during the burst");
                    continue;
                }
                tail += session.pending();
                if (tail.find(KEYECHO_LAST_PROMPT) != std::string::npos) done = true;
                if (tail.size() > 2 * TAIL_KEPT) tail.erase(0, tail.size() - TAIL_KEPT);
            } else {
                if (!session.read_some(Clock::now(), &reference_seen) && (p.revents & POLLHUP) &&
                    reference_seen < reference_bytes)
                    fail("the reference ended during the burst");
                if (reference_seen >= reference_bytes) done = true;
            }
        }
    }
    const Clock::duration took = Clock::now() - started;
    session.pending().clear();
    if (session.program().is_keyecho) check_keyecho_report(tail, burst);
    BurstResult result;
    result.keys_per_s = keys / std::chrono::duration<double>(took).count();
    return result;
}

// -- 4. Escape delay ------------------------------------------------------------------

// escape_key: the bytes the terminal sends for the Escape key.
void measure_escape(Session& session, std::vector<double>& ms,
                    std::string_view escape_key = {reinterpret_cast<const char*>(&ESC), 1}) {
    const Clock::time_point deadline = Clock::now() + WAIT_LIMIT;
    const Clock::time_point sent = Clock::now();
    session.send(escape_key);
    const std::string& expected = session.program().escape_echo;
    const std::string echo = session.take(expected.size(), deadline, "echo of Escape");
    const Clock::time_point back = Clock::now();
    if (echo != expected) fail(std::string(session.program().name) + ": wrong Escape echo");
    ms.push_back(to_ms(back - sent));
    session.send(std::string_view(reinterpret_cast<const char*>(&ERASE), 1));
    if (session.take(session.program().erase_echo.size(), deadline, "erase") != session.program().erase_echo)
        fail(std::string(session.program().name) + ": wrong erase echo");
}

// -- 7. System calls per key in a burst -------------------------------------------------

// System calls of one run as strace -c counts them, by kind.
struct SyscallCount {
    long reads = 0;
    long writes = 0;
    long waits = 0;
    long other = 0;
    long total() const { return reads + writes + waits + other; }
};

SyscallCount operator-(const SyscallCount& a, const SyscallCount& b) {
    return {a.reads - b.reads, a.writes - b.writes, a.waits - b.waits, a.other - b.other};
}

constexpr std::array<std::string_view, 4> READ_CALLS{"read", "readv", "pread64", "preadv"};
constexpr std::array<std::string_view, 4> WRITE_CALLS{"write", "writev", "pwrite64", "pwritev"};
constexpr std::array<std::string_view, 6> WAIT_CALLS{"select", "pselect6",   "poll",
                                                     "ppoll",  "epoll_wait", "epoll_pwait"};

template <std::size_t N> bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The summary strace -c writes: one row per system call, the number of
// calls in its fourth column and the call's name in its last.
SyscallCount read_strace_summary(const std::string& path) {
    std::ifstream in(path);
    SyscallCount count;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        // Headings, rules and the total row are not calls.
        if (fields.size() < 5 || !std::isdigit(static_cast<unsigned char>(fields[0][0])) || fields.back() == "total")
            continue;
        const long calls = std::strtol(fields[3].c_str(), nullptr, 10);
        const std::string& name = fields.back();
        long& kind = one_of(READ_CALLS, name)    ? count.reads
                     : one_of(WRITE_CALLS, name) ? count.writes
                     : one_of(WAIT_CALLS, name)  ? count.waits
                                                 : count.other;
        kind += calls;
    }
    return count;
}

// Whether strace is there and may trace a child here (containers may not
// allow it).
bool strace_works() {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execlp("strace", "strace", "-f", "-qq", "-c", "-o", "/dev/null", "--", "true", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes bytes as fast as the terminal takes them while reading whatever
// comes back, until the program has closed the terminal.
void type_until_end(Session& session, std::string_view bytes) {
    const int master = session.master();
    const Clock::time_point deadline = Clock::now() + 120s;
    std::size_t seen = 0;
    for (;;) {
        pollfd p{master, static_cast<short>(POLLIN | (bytes.empty() ? 0 : POLLOUT)), 0};
        if (poll(&p, 1, poll_timeout_ms(deadline)) == 0)
            fail(std::string(session.program().name) + ": burst did not finish");
        if (!bytes.empty() && (p.revents & POLLOUT)) {
            const ssize_t put = write(master, bytes.data(), bytes.size());
            if (put > 0)
                bytes.remove_prefix(static_cast<std::size_t>(put));
            else if (put < 0 && errno != EAGAIN && errno != EINTR)
                fail("burst write failed");
        }
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !session.read_some(Clock::now(), &seen) &&
            (p.revents & (POLLHUP | POLLERR))) {
            if (!bytes.empty()) fail(std::string(session.program().name) + ": ended during the burst");
            return;
        }
    }
}

// The burst for the key inspector: the same keys, ended by Ctrl+C twice.
std::string inspector_burst(int keys) {
    std::string bytes = make_burst(keys);
    bytes.back() = '\x03';
    return bytes + '\x03';
}

// The system calls of one run on a pseudo-terminal with keys typed ahead,
// all sent at once, then the end key, counted by strace from the start to
// the end of the program.
SyscallCount traced_burst(const Program& program, int keys, const std::string& trace_path) {
    Session session(program, trace_path);
    session.wait_until_ready();
    if (program.argument == "--keys") {
        type_until_end(session, inspector_burst(keys));
    } else {
        measure_burst(session, make_burst(keys), keys);
    }
    session.finish(true);
    return read_strace_summary(trace_path);
}

struct SyscallsPerKey {
    int keys = 0;
    std::array<SyscallCount, 3> calls{}; // beyond a run with no key typed
    double per_key(std::size_t program) const {
        return static_cast<double>(calls[program].total()) / static_cast<double>(keys);
    }
};

// -- The table ----------------------------------------------------------------------------

struct Row {
    std::string figure;
    std::string keyecho;
    std::string reference;
    std::string ratio;
    std::string target;
    std::string verdict;
};

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ratio_text(double keyecho, double reference) {
    if (reference <= 0) return "-";
    return fixed(keyecho / reference, 2) + "x";
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void print_table(const std::vector<Row>& rows) {
    const std::array<std::string, 6> heads{"figure", "keyecho", "reference", "ratio", "target", "result"};
    std::array<std::size_t, 6> width{};
    for (std::size_t c = 0; c < heads.size(); ++c) width[c] = heads[c].size();
    for (const Row& r : rows) {
        const std::array<const std::string*, 6> cells{&r.figure, &r.keyecho, &r.reference,
                                                      &r.ratio,  &r.target,  &r.verdict};
        for (std::size_t c = 0; c < cells.size(); ++c) width[c] = std::max(width[c], cells[c]->size());
    }
    auto line = [&](const std::array<const std::string*, 6>& cells) {
        std::printf("|");
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const bool left = c == 0 || c == 4;
            std::printf(left ? " %-*s |" : " %*s |", static_cast<int>(width[c]), cells[c]->c_str());
        }
        std::printf("\n");
    };
    line({&heads[0], &heads[1], &heads[2], &heads[3], &heads[4], &heads[5]});
    std::printf("|");
    for (std::size_t c = 0; c < heads.size(); ++c) {
        const bool left = c == 0 || c == 4;
        std::printf("%s%s%s|", left ? ":" : "-", std::string(width[c], '-').c_str(), left ? "-" : ":");
    }
    std::printf("\n");
    for (const Row& r : rows) line({&r.figure, &r.keyecho, &r.reference, &r.ratio, &r.target, &r.verdict});
}

Settings parse(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--quick") {
            s.quick = true;
            s.latency_keys = 200;
            s.burst_keys = 5000;
            s.burst_runs = 1;
            s.idle_ms = 500;
            s.escape_keys = 3;
            s.startups = 3;
            s.quick_exits = 1;
            s.late_exits = 3;
            s.syscall_burst_keys = {1, 100, 20000};
        } else if (arg == "--exits") {
            s.exits_only = true;
        } else if (arg == "--keyecho" && i + 1 < argc) {
            s.keyecho_path = argv[++i];
        } else if (arg == "--reference" && i + 1 < argc) {
            s.reference_path = argv[++i];
        } else if (arg == "--baseline" && i + 1 < argc) {
            s.baseline_path = argv[++i];
        } else if (arg == "--quick-host" && i + 1 < argc) {
            s.quick_host_path = argv[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: keyecho_bench [--quick] [--exits] [--keyecho PATH] [--reference PATH] [--baseline PATH] "
                "[--quick-host PATH]\n");
            std::exit(2);
        }
    }
    return s;
}

// --baseline: the echo latency of keyecho, the baseline build and the
// reference, in one session each, taking turns key by key with each going
// first in its turn, so all three meet the same load.
int compare_with_baseline(const Settings& settings, const Program& keyecho, const Program& reference) {
    Program baseline = keyecho;
    baseline.name = "baseline";
    baseline.path = settings.baseline_path;
    const std::array<const Program*, 3> programs{&keyecho, &baseline, &reference};
    std::array<std::vector<double>, 3> latency_us;
    {
        std::vector<std::unique_ptr<Session>> sessions;
        sessions.reserve(programs.size());
        for (const Program* program : programs) sessions.push_back(std::make_unique<Session>(*program));
        for (const auto& session : sessions) session->wait_until_ready();
        for (int i = 0; i < settings.latency_keys; ++i)
            for (std::size_t turn = 0; turn < programs.size(); ++turn) {
                const std::size_t p = (static_cast<std::size_t>(i) + turn) % programs.size();
                measure_latency(*sessions[p], 1, i, latency_us[p]);
            }
        for (const auto& session : sessions) session->finish();
    }
    std::printf("| figure | keyecho | baseline | reference | keyecho/reference | baseline/reference |\n");
    std::printf("|:--|--:|--:|--:|--:|--:|\n");
    const auto row = [&](const std::string& figure, double share) {
        const double k = percentile(latency_us[0], share);
        const double b = percentile(latency_us[1], share);
        const double r = percentile(latency_us[2], share);
        std::printf("| %s | %s | %s | %s | %s | %s |\n", figure.c_str(), fixed(k, 1).c_str(), fixed(b, 1).c_str(),
                    fixed(r, 1).c_str(), ratio_text(k, r).c_str(), ratio_text(b, r).c_str());
    };
    row("echo latency, median (us, " + std::to_string(latency_us[0].size()) + " keys)", 0.5);
    row("echo latency, p90 (us)", 0.9);
    row("echo latency, p99 (us)", 0.99);
    // Key by key against the reference's key of the same turn: the load the
    // three met together divides out.
    std::array<std::vector<double>, 2> paired;
    for (std::size_t i = 0; i < latency_us[2].size(); ++i)
        for (std::size_t p = 0; p < paired.size(); ++p) paired[p].push_back(latency_us[p][i] / latency_us[2][i]);
    std::printf("| echo latency / the reference's of the same turn, median | | | | %s | %s |\n",
                (fixed(median(paired[0]), 2) + "x").c_str(), (fixed(median(paired[1]), 2) + "x").c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const Settings settings = parse(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    // Both programs run in a UTF-8 locale, as most terminals do; keyecho
    // shows Escape there as its glyph, a left arrow.
    setenv("LC_ALL", "C.UTF-8", 1);
    const std::array<Program, 2> programs{
        Program{"keyecho", settings.keyecho_path, true, "\b \b", "\xe2\x86\x90", "end the program.\r\n"},
        Program{"reference", settings.reference_path, false, std::string(1, static_cast<char>(ERASE)),
                std::string(1, static_cast<char>(ESC)), ""},
    };
    const Program& keyecho = programs[0];
    const Program& reference = programs[1];
    if (!settings.baseline_path.empty()) {
        std::printf("keyecho_bench --baseline %s: echo latency beside the reference\n", settings.baseline_path.c_str());
        std::printf("machine: %s, %ld CPUs online, load average at start %s\n", cpu_model().c_str(),
                    sysconf(_SC_NPROCESSORS_ONLN), load_average().c_str());
        std::fflush(stdout);
        return compare_with_baseline(settings, keyecho, reference);
    }
    std::array<long, 2> peak_kib{0, 0};
    auto note_peak = [&](std::size_t which, long kib) { peak_kib[which] = std::max(peak_kib[which], kib); };

    std::printf("keyecho_bench%s: keyecho against the reference echo, side by side on pseudo-terminals\n",
                settings.quick ? " --quick" : "");
    std::printf("machine: %s, %ld CPUs online, load average at start %s\n", cpu_model().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), load_average().c_str());
    std::fflush(stdout);

    // 5a. Start-up, alternating the programs; also the first peak memory.
    // The CPU time is taken once the program waits for its first key: what
    // it costs to start, whatever the load on the machine.
    std::array<std::vector<double>, 2> startup_ms;
    std::array<std::vector<double>, 2> startup_cpu_ms;
    bool have_startup_cpu = true;
    for (int i = 0; i < (settings.exits_only ? 0 : settings.startups); ++i) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            Session session(programs[p]);
            startup_ms[p].push_back(to_ms(session.wait_until_ready()));
            const CpuSample cpu = sample_cpu(session.pid());
            have_startup_cpu = have_startup_cpu && cpu.have_run_ns;
            startup_cpu_ms[p].push_back(cpu.run_ns / 1e6);
            note_peak(p, session.finish());
        }
    }

    // 5b. A library host that asks once whether a key waits and returns from
    // main() at once, on a terminal that answers at once and on one that
    // never answers (keyecho then waits out its bound for late answers),
    // beside the reference started and ended with its end key at once.
    const Program quick_host{"quick host", settings.quick_host_path, false, "", "", ""};
    std::array<std::vector<double>, 3> quick_exit_ms; // answering, silent, reference
    for (int i = 0; i < settings.quick_exits; ++i) {
        quick_exit_ms[0].push_back(to_ms(Session(quick_host).time_to_exit(PLAIN_ANSWERS)));
        quick_exit_ms[1].push_back(to_ms(Session(quick_host).time_to_exit({})));
        Session r(reference);
        r.wait_until_ready();
        r.send("~");
        quick_exit_ms[2].push_back(to_ms(r.time_to_exit({})));
    }

    // 5c. The end of a library host that has run past the bound on answers
    // (its terminal never answered), from its key to its end: no wait is
    // left to pay. Beside it, floors that run as long before their key,
    // since a program woken after a long sleep ends more slowly than one
    // typed to at once: the reference, and the same host without keyecho
    // (bench/raw_key_host.c). The reference is C alone and prints nothing at
    // its end key; the host prints its key and, linked with libkeyecho, maps
    // the C++ runtime's shared libraries, which any program linked with the
    // runtime pays for at its end, keyecho or not. The host without keyecho
    // does both. It runs twice in each round, so that its ratio to itself
    // shows this machine's noise, and a third time waiting for its key in
    // poll() as keyecho waits for every key: what the host spends beyond that
    // one is keyecho's close and exit, which the target is held to.
    //
    // A round is one session of each, their order turning from round to
    // round. The sessions of a batch of rounds all start together and sleep
    // together, then are typed to one at a time in the order they started,
    // each end over before the next key: many ends for one wait past the
    // bound, none of them overlapping.
    const Program reading_host{"quick host", settings.quick_host_path, false, "", "", "", "read"};
    const Program raw_key_host{"quick host without keyecho", settings.raw_key_host_path, false, "", "", ""};
    const Program polling_raw_key_host{
        "quick host without keyecho, waiting in poll()", settings.raw_key_host_path, false, "", "", "", "poll"};
    const auto past_the_bound = std::chrono::milliseconds(keyecho::ANSWER_BOUND_MS + 100);
    enum LateEnder : std::size_t { HOST, FLOOR, FLOOR_AGAIN, POLLING_FLOOR, REFERENCE, LATE_ENDERS };
    const std::array<std::pair<const Program*, std::string_view>, LATE_ENDERS> late_enders{
        std::pair{&reading_host, "q"}, std::pair{&raw_key_host, "q"}, std::pair{&raw_key_host, "q"},
        std::pair{&polling_raw_key_host, "q"}, std::pair{&reference, "~"}};
    using LateFigures = std::array<std::vector<double>, LATE_ENDERS>;
    LateFigures late_exit_ms;
    LateFigures late_exit_cpu_us;
    std::array<std::vector<std::string>, LATE_ENDERS> late_libraries;
    constexpr int ROUNDS_PER_BATCH = 12;
    for (int first = 0; first < settings.late_exits; first += ROUNDS_PER_BATCH) {
        const int rounds = std::min(ROUNDS_PER_BATCH, settings.late_exits - first);
        std::vector<std::pair<std::size_t, std::unique_ptr<Session>>> batch;
        for (int i = first; i < first + rounds; ++i)
            for (std::size_t turn = 0; turn < late_enders.size(); ++turn) {
                const std::size_t p = (static_cast<std::size_t>(i) + turn) % late_enders.size();
                batch.emplace_back(p, std::make_unique<Session>(*late_enders[p].first));
            }
        batch.back().second->run_for(past_the_bound);
        for (auto& [p, session] : batch) {
            if (late_libraries[p].empty()) late_libraries[p] = mapped_libraries(session->pid());
            // What it wrote while asleep (the host's questions) was read then
            // on a terminal; read here, it would count in its end.
            session->drain();
            const Session::End end = session->key_to_exit(late_enders[p].second);
            late_exit_ms[p].push_back(to_ms(end.wall));
            late_exit_cpu_us[p].push_back(end.cpu_us);
        }
    }
    // Round by round, so that what the machine did in a round divides out.
    const auto paired = [&](const LateFigures& figures, std::size_t p, std::size_t against) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < figures[p].size(); ++i)
            if (figures[against][i] > 0) ratios.push_back(figures[p][i] / figures[against][i]);
        return median_interval(ratios);
    };
    const auto interval_text = [](const MedianInterval& m) {
        return fixed(m.median, 2) + "x (" + fixed(m.low, 2) + "-" + fixed(m.high, 2) + ")";
    };

    std::vector<Row> exit_rows;
    const double quick_r = median(quick_exit_ms[2]);
    const double quick_answering = median(quick_exit_ms[0]);
    const double quick_silent = median(quick_exit_ms[1]);
    exit_rows.push_back({"start to end, host that ends at once, terminal answering, median (ms)",
                         fixed(quick_answering, 2), fixed(quick_r, 2), ratio_text(quick_answering, quick_r), "-", "-"});
    exit_rows.push_back({"start to end, host that ends at once, terminal silent, median (ms)", fixed(quick_silent, 2),
                         fixed(quick_r, 2), ratio_text(quick_silent, quick_r),
                         "<= " + std::to_string(keyecho::ANSWER_BOUND_MS) + " ms + start-up",
                         verdict(quick_silent <= keyecho::ANSWER_BOUND_MS + quick_answering)});
    // The three comparisons with the host, in wall time and then in time on
    // a CPU, which the scheduling of the terminal's far end leaves out.
    const auto late_rows = [&](const LateFigures& figures, const std::string& unit, int decimals) {
        const auto figure = [&](std::size_t p) { return fixed(median(figures[p]), decimals); };
        const MedianInterval close_alone = paired(figures, HOST, POLLING_FLOOR);
        exit_rows.push_back({"  the host against the host without keyecho, round by round (95% interval)", figure(HOST),
                             figure(FLOOR), interval_text(paired(figures, HOST, FLOOR)), "-", "-"});
        exit_rows.push_back({"  the host without keyecho against itself (this machine's noise)", figure(FLOOR_AGAIN),
                             figure(FLOOR), interval_text(paired(figures, FLOOR_AGAIN, FLOOR)), "-", "-"});
        exit_rows.push_back({"  the host against it waiting in poll() as keyecho does: the close alone", figure(HOST),
                             figure(POLLING_FLOOR), interval_text(close_alone),
                             "<= 1.00x " + unit + ", within the interval", verdict(close_alone.low <= 1.0)});
    };
    const std::string late_runs = std::to_string(late_exit_ms[HOST].size());
    exit_rows.push_back({"key to end, host past the bound, terminal silent, median (ms, " + late_runs + " runs)",
                         fixed(median(late_exit_ms[HOST]), 3), fixed(median(late_exit_ms[REFERENCE]), 3),
                         ratio_text(median(late_exit_ms[HOST]), median(late_exit_ms[REFERENCE])), "-", "-"});
    exit_rows.push_back({"  the same host without keyecho, as the reference (C++ runtime, its key printed)",
                         fixed(median(late_exit_ms[FLOOR]), 3), fixed(median(late_exit_ms[REFERENCE]), 3),
                         ratio_text(median(late_exit_ms[FLOOR]), median(late_exit_ms[REFERENCE])), "-", "-"});
    late_rows(late_exit_ms, "in time", 3);
    if (late_exit_cpu_us[HOST].front() > 0) {
        exit_rows.push_back({"key to end, the host's time on a CPU, median (us, schedstat)",
                             fixed(median(late_exit_cpu_us[HOST]), 1), fixed(median(late_exit_cpu_us[REFERENCE]), 1),
                             ratio_text(median(late_exit_cpu_us[HOST]), median(late_exit_cpu_us[REFERENCE])), "-",
                             "-"});
        late_rows(late_exit_cpu_us, "on a CPU", 1);
    }
    const auto print_libraries = [&] {
        std::printf("Shared libraries the host maps and the host without keyecho does not: %s; the other way: %s.\n",
                    missing_from(late_libraries[HOST], late_libraries[FLOOR]).c_str(),
                    missing_from(late_libraries[FLOOR], late_libraries[HOST]).c_str());
    };
    if (settings.exits_only) {
        print_table(exit_rows);
        print_libraries();
        return 0;
    }

    // 1. Echo latency, one session each. The programs take turns key by key,
    // each going first every other time, so both meet the same load on a
    // shared machine.
    std::array<std::vector<double>, 2> latency_us;
    {
        Session k(keyecho);
        Session r(reference);
        k.wait_until_ready();
        r.wait_until_ready();
        for (int i = 0; i < settings.latency_keys; ++i) {
            const bool keyecho_first = i % 2 == 0;
            measure_latency(keyecho_first ? k : r, 1, i, latency_us[keyecho_first ? 0 : 1]);
            measure_latency(keyecho_first ? r : k, 1, i, latency_us[keyecho_first ? 1 : 0]);
        }
        note_peak(0, k.finish());
        note_peak(1, r.finish());
    }

    // 2. Burst throughput, alternating runs.
    const std::string burst = make_burst(settings.burst_keys);
    std::array<std::vector<double>, 2> burst_kps;
    for (int run = 0; run < settings.burst_runs; ++run) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            Session session(programs[p]);
            session.wait_until_ready();
            burst_kps[p].push_back(measure_burst(session, burst, settings.burst_keys).keys_per_s);
            note_peak(p, session.finish(true));
        }
    }

    // 3. Idle cost: both wait for a key at the same time.
    std::array<CpuSample, 2> idle_before;
    std::array<CpuSample, 2> idle_after;
    std::array<std::string, 2> idle_wchan;
    std::array<std::size_t, 2> idle_output{0, 0};
    {
        Session k(keyecho);
        Session r(reference);
        std::array<Session*, 2> sessions{&k, &r};
        std::vector<double> ignored;
        for (Session* s : sessions) {
            s->wait_until_ready();
            measure_latency(*s, 1, 0, ignored); // a key round trip: settled in its key loop
        }
        for (std::size_t p = 0; p < 2; ++p) idle_before[p] = sample_cpu(sessions[p]->pid());
        const Clock::time_point idle_end = Clock::now() + std::chrono::milliseconds(settings.idle_ms);
        // Any output while idle would show here; poll() sleeps till the end.
        std::array<pollfd, 2> watch{pollfd{k.master(), POLLIN, 0}, pollfd{r.master(), POLLIN, 0}};
        while (Clock::now() < idle_end) {
            if (poll(watch.data(), watch.size(), poll_timeout_ms(idle_end)) <= 0) continue;
            for (std::size_t p = 0; p < 2; ++p) {
                if (watch[p].revents & POLLIN) sessions[p]->read_some(Clock::now(), &idle_output[p]);
                if (watch[p].revents & (POLLHUP | POLLERR)) fail("a program ended while idle");
            }
        }
        for (std::size_t p = 0; p < 2; ++p) {
            idle_after[p] = sample_cpu(sessions[p]->pid());
            idle_wchan[p] = read_proc(sessions[p]->pid(), "wchan");
        }
        note_peak(0, k.finish());
        note_peak(1, r.finish());
    }

    // 4. Escape delay, alternating keys.
    std::array<std::vector<double>, 2> escape_ms;
    {
        Session k(keyecho);
        Session r(reference);
        k.wait_until_ready();
        r.wait_until_ready();
        for (int i = 0; i < settings.escape_keys; ++i) {
            measure_escape(k, escape_ms[0]);
            measure_escape(r, escape_ms[1]);
        }
        note_peak(0, k.finish());
        note_peak(1, r.finish());
    }

    // 4b. Escape delay on a terminal that answers as a kitty-protocol one:
    // keyecho turns the protocol on and the Escape key comes as a sequence
    // of its own, with nothing to wait for. A letter's echo in the same
    // session, key for key in turn, is what it is held against.
    std::array<std::vector<double>, 2> kitty_escape_ms;
    std::vector<double> kitty_letter_us;
    {
        Session k(keyecho);
        Session r(reference);
        k.wait_until_ready(KITTY_ANSWERS);
        r.wait_until_ready();
        k.expect(KITTY_PUSH, Clock::now() + WAIT_LIMIT, "kitty protocol turned on");
        k.expect(KEYECHO_LAST_QUERY, Clock::now() + WAIT_LIMIT, "check of the kitty protocol");
        k.send(KITTY_CHECK_ANSWERS);
        // Each goes first every other time: the first key after the other
        // program's turn meets a colder machine.
        for (int i = 0; i < settings.escape_keys; ++i) {
            if (i % 2 == 0) measure_escape(k, kitty_escape_ms[0], KITTY_ESCAPE);
            measure_latency(k, 1, i, kitty_letter_us);
            if (i % 2 == 1) measure_escape(k, kitty_escape_ms[0], KITTY_ESCAPE);
            measure_escape(r, kitty_escape_ms[1]);
        }
        note_peak(0, k.finish());
        note_peak(1, r.finish());
    }

    // 6. The library's timed read while no key comes: one long wait, and a
    // host's loop of 100 ms waits, beside the reference's blocking read, all
    // waiting at the same time.
    const std::array<Program, 3> waiters{
        Program{"timed read, one long wait", settings.waiter_path, false, "", "", "", "60000"},
        Program{"timed read, 100 ms at a time", settings.waiter_path, false, "", "", "", "100"},
        reference,
    };
    std::array<CpuSample, 3> waiting_before;
    std::array<CpuSample, 3> waiting_after;
    {
        Session long_wait(waiters[0]);
        Session short_waits(waiters[1]);
        Session blocking(waiters[2]);
        std::array<Session*, 3> sessions{&long_wait, &short_waits, &blocking};
        for (Session* s : sessions) s->wait_until_ready();
        for (Session* s : sessions) wait_until_asleep(s->pid());
        for (std::size_t p = 0; p < sessions.size(); ++p) waiting_before[p] = sample_cpu(sessions[p]->pid());
        const Clock::time_point idle_end = Clock::now() + std::chrono::milliseconds(settings.idle_ms);
        while (Clock::now() < idle_end) poll(nullptr, 0, poll_timeout_ms(idle_end));
        for (std::size_t p = 0; p < sessions.size(); ++p) waiting_after[p] = sample_cpu(sessions[p]->pid());
        for (Session* s : sessions) s->finish();
    }

    // 7. System calls per key in a burst: keyecho, its key inspector and the
    // reference, each run under strace with the burst and its end key typed
    // ahead at once. A run with the end key alone is taken from each count,
    // leaving what the keys cost.
    const Program inspector{"keyecho --keys", settings.keyecho_path, false, "", "", "", "--keys"};
    const std::array<const Program*, 3> counted{&keyecho, &inspector, &reference};
    std::vector<SyscallsPerKey> syscalls;
    const bool have_strace = strace_works();
    if (have_strace) {
        char trace_path[] = "/tmp/keyecho_bench_strace_XXXXXX";
        const int trace_fd = mkstemp(trace_path);
        if (trace_fd < 0) fail("cannot make a file for strace's counts");
        close(trace_fd);
        std::array<SyscallCount, 3> end_key_alone;
        for (std::size_t p = 0; p < counted.size(); ++p) end_key_alone[p] = traced_burst(*counted[p], 0, trace_path);
        for (const int keys : settings.syscall_burst_keys) {
            SyscallsPerKey row;
            row.keys = keys;
            for (std::size_t p = 0; p < counted.size(); ++p)
                row.calls[p] = traced_burst(*counted[p], keys, trace_path) - end_key_alone[p];
            syscalls.push_back(row);
        }
        unlink(trace_path);
    }

    // The table.
    std::vector<Row> rows;
    const double lat_med_k = median(latency_us[0]);
    const double lat_med_r = median(latency_us[1]);
    const double lat_p99_k = percentile(latency_us[0], 0.99);
    const double lat_p99_r = percentile(latency_us[1], 0.99);
    rows.push_back({"echo latency, median (us, " + std::to_string(latency_us[0].size()) + " keys)", fixed(lat_med_k, 1),
                    fixed(lat_med_r, 1), ratio_text(lat_med_k, lat_med_r), "<= 1.25x",
                    verdict(lat_med_k <= 1.25 * lat_med_r)});
    rows.push_back({"echo latency, p99 (us)", fixed(lat_p99_k, 1), fixed(lat_p99_r, 1),
                    ratio_text(lat_p99_k, lat_p99_r), "<= 1.25x", verdict(lat_p99_k <= 1.25 * lat_p99_r)});

    const double kps_k = median(burst_kps[0]);
    const double kps_r = median(burst_kps[1]);
    rows.push_back({"burst, " + std::to_string(settings.burst_keys) + " keys (keys/s, median of " +
                        std::to_string(settings.burst_runs) + ")",
                    fixed(kps_k, 0), fixed(kps_r, 0), ratio_text(kps_k, kps_r), ">= 0.80x (1.25x slower)",
                    verdict(kps_k * 1.25 >= kps_r)});

    const std::string idle_span = fixed(settings.idle_ms / 1000.0, 1) + " s";
    std::array<double, 2> idle_cpu{};
    std::array<double, 2> idle_run_us{};
    std::array<long, 2> idle_wakeups{};
    std::array<long, 2> idle_preempted{};
    for (std::size_t p = 0; p < 2; ++p) {
        idle_cpu[p] = idle_after[p].cpu_ms - idle_before[p].cpu_ms;
        idle_run_us[p] = (idle_after[p].run_ns - idle_before[p].run_ns) / 1000.0;
        idle_wakeups[p] = idle_after[p].voluntary - idle_before[p].voluntary;
        idle_preempted[p] = idle_after[p].involuntary - idle_before[p].involuntary;
    }
    rows.push_back({"idle CPU over " + idle_span + " (ms, utime+stime)", fixed(idle_cpu[0], 0), fixed(idle_cpu[1], 0),
                    ratio_text(idle_cpu[0], idle_cpu[1]), "0 ms", verdict(idle_cpu[0] == 0)});
    if (idle_before[0].have_run_ns && idle_before[1].have_run_ns)
        rows.push_back({"idle time on CPU over " + idle_span + " (us, schedstat)", fixed(idle_run_us[0], 1),
                        fixed(idle_run_us[1], 1), ratio_text(idle_run_us[0], idle_run_us[1]), "-", "-"});
    rows.push_back({"idle wake-ups over " + idle_span + " (voluntary switches)", std::to_string(idle_wakeups[0]),
                    std::to_string(idle_wakeups[1]),
                    ratio_text(static_cast<double>(idle_wakeups[0]), static_cast<double>(idle_wakeups[1])), "0",
                    verdict(idle_wakeups[0] == 0 && idle_output[0] == 0)});

    // The long wait should cost nothing at all. The loop of 100 ms waits
    // wakes once per time-out by design; what counts is the cost of each.
    const auto waiting_cpu_ms = [&](std::size_t w) { return waiting_after[w].cpu_ms - waiting_before[w].cpu_ms; };
    const auto waiting_run_us = [&](std::size_t w) {
        return (waiting_after[w].run_ns - waiting_before[w].run_ns) / 1000.0;
    };
    const auto waiting_wakeups = [&](std::size_t w) {
        return waiting_after[w].voluntary - waiting_before[w].voluntary;
    };
    rows.push_back({std::string(waiters[0].name) + ": CPU over " + idle_span + " (ms)", fixed(waiting_cpu_ms(0), 0),
                    fixed(waiting_cpu_ms(2), 0), ratio_text(waiting_cpu_ms(0), waiting_cpu_ms(2)), "0 ms",
                    verdict(waiting_cpu_ms(0) == 0)});
    rows.push_back({std::string(waiters[0].name) + ": wake-ups over " + idle_span, std::to_string(waiting_wakeups(0)),
                    std::to_string(waiting_wakeups(2)), "-", "0", verdict(waiting_wakeups(0) == 0)});
    const long expected_wakeups = settings.idle_ms / 100;
    rows.push_back({std::string(waiters[1].name) + ": wake-ups over " + idle_span, std::to_string(waiting_wakeups(1)),
                    std::to_string(waiting_wakeups(2)), "-",
                    "~" + std::to_string(expected_wakeups) + ", one a time-out",
                    verdict(waiting_wakeups(1) <= expected_wakeups + 2)});
    if (waiting_before[1].have_run_ns && waiting_wakeups(1) > 0)
        rows.push_back({std::string(waiters[1].name) + ": time on CPU per time-out (us, schedstat)",
                        fixed(waiting_run_us(1) / static_cast<double>(waiting_wakeups(1)), 1), "-", "-", "-", "-"});

    const double esc_k = median(escape_ms[0]);
    const double esc_r = median(escape_ms[1]);
    const double esc_max_k = percentile(escape_ms[0], 1.0);
    rows.push_back({"Escape delay, median (ms, " + std::to_string(escape_ms[0].size()) + " keys)", fixed(esc_k, 2),
                    fixed(esc_r, 3), ratio_text(esc_k, esc_r),
                    "<= " + std::to_string(keyecho::ESC_DELAY_MS) + " + 5 ms",
                    verdict(esc_k <= keyecho::ESC_DELAY_MS + 5.0)});
    rows.push_back({"Escape delay, longest (ms)", fixed(esc_max_k, 2), fixed(percentile(escape_ms[1], 1.0), 3),
                    ratio_text(esc_max_k, percentile(escape_ms[1], 1.0)), "-", "-"});
    const double kitty_esc_k = median(kitty_escape_ms[0]);
    const double kitty_esc_r = median(kitty_escape_ms[1]);
    // No wait: the Escape key takes as long as any key's echo.
    const double kitty_letter_k = median(kitty_letter_us) / 1000.0;
    rows.push_back({"Escape delay, kitty-protocol terminal, median (ms)", fixed(kitty_esc_k, 3), fixed(kitty_esc_r, 3),
                    ratio_text(kitty_esc_k, kitty_esc_r), "<= 1.25x a letter's echo",
                    verdict(kitty_esc_k <= 1.25 * kitty_letter_k)});
    rows.push_back({"  a letter's echo in that session, median (ms)", fixed(kitty_letter_k, 3), "-", "-", "-", "-"});

    const double start_k = median(startup_ms[0]);
    const double start_r = median(startup_ms[1]);
    rows.push_back({"start-up to first prompt line, before any answer, median (ms, " +
                        std::to_string(startup_ms[0].size()) + " runs)",
                    fixed(start_k, 2), fixed(start_r, 2), ratio_text(start_k, start_r), "< 5 ms",
                    verdict(start_k < 5.0)});
    if (have_startup_cpu) {
        const double cpu_k = median(startup_cpu_ms[0]);
        const double cpu_r = median(startup_cpu_ms[1]);
        rows.push_back({"start-up CPU time until waiting for a key, median (ms)", fixed(cpu_k, 2), fixed(cpu_r, 2),
                        ratio_text(cpu_k, cpu_r), "-", "-"});
    }
    rows.insert(rows.end(), exit_rows.begin(), exit_rows.end());
    const double mib_k = static_cast<double>(peak_kib[0]) / 1024.0;
    const double mib_r = static_cast<double>(peak_kib[1]) / 1024.0;
    rows.push_back({"peak resident memory (MiB, VmHWM)", fixed(mib_k, 2), fixed(mib_r, 2), ratio_text(mib_k, mib_r),
                    "< 4 MiB", verdict(mib_k < 4.0)});

    // At most 0.05 calls per key for 20,000 keys, and never more than the
    // reference for any burst.
    for (const SyscallsPerKey& burst_calls : syscalls) {
        const double reference_per_key = burst_calls.per_key(2);
        const bool capped = burst_calls.keys == 20000;
        const std::string target = capped ? "<= 0.05 and <= reference" : "<= reference";
        for (const std::size_t p : {std::size_t{0}, std::size_t{1}}) {
            const double per_key = burst_calls.per_key(p);
            const std::string keys = std::to_string(burst_calls.keys) + (burst_calls.keys == 1 ? " key" : " keys");
            const std::string figure =
                p == 0 ? "system calls per key, burst of " + keys + " (strace)" : "  the same, keyecho --keys";
            rows.push_back({figure, fixed(per_key, 3), fixed(reference_per_key, 3),
                            ratio_text(per_key, reference_per_key), target,
                            verdict(per_key <= reference_per_key && (!capped || per_key <= 0.05))});
        }
    }

    print_table(rows);
    std::printf("The reference's longest Escape echo shows how late this machine can wake a program;\n"
                "start-up includes fork and exec, the CPU time row does not depend on the load.\n");
    print_libraries();
    std::printf("keyecho's Escape delay (ESC_DELAY_MS): %d ms; the reference decodes nothing and echoes ESC at once,\n"
                "so its Escape figure is for scale only.\n",
                keyecho::ESC_DELAY_MS);
    std::printf("While idle, keyecho waited in %s, the reference in %s; output while idle: %zu and %zu bytes;\n"
                "involuntary switches: %ld and %ld.\n",
                idle_wchan[0].empty() ? "?" : idle_wchan[0].c_str(),
                idle_wchan[1].empty() ? "?" : idle_wchan[1].c_str(), idle_output[0], idle_output[1], idle_preempted[0],
                idle_preempted[1]);
    if (!have_strace) {
        std::printf("System calls per key: not counted, strace is missing or may not trace here.\n");
    } else {
        std::printf("System calls of each burst, beyond a run with the end key alone (reads/writes/waits/other):\n");
        for (const SyscallsPerKey& burst_calls : syscalls) {
            std::printf("  %6d keys:", burst_calls.keys);
            for (std::size_t p = 0; p < counted.size(); ++p) {
                const SyscallCount& c = burst_calls.calls[p];
                std::printf("%s %s %ld/%ld/%ld/%ld", p == 0 ? "" : ",", counted[p]->name, c.reads, c.writes, c.waits,
                            c.other);
            }
            std::printf("\n");
        }
    }
    return 0;
}
