// A crash in a host dies of its own fault once the terminal is given back:
// the signal that ends the process comes to the thread that faulted, with
// the kernel's code and address, as a core file or a debugger would show it,
// not one keyecho raised itself. The host runs on a pseudo-terminal under
// ptrace, which sees every signal as it is delivered.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace keyecho::e2e {
namespace {

struct Delivery {
    pid_t thread;
    int code;
};

struct TracedRun {
    bool traced = false; // false: ptrace is not allowed here
    std::vector<Delivery> faults;
    int wait_status = 0;
};

// Runs the host, types q once it is ready, and follows every thread.
TracedRun run_traced(std::vector<std::string> arguments) {
    TracedRun run;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) return run;
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return run; // stopped at the exec
    run.traced = true;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    std::string written;
    bool typed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd output = {master, POLLIN, 0};
        char buffer[256];
        if (poll(&output, 1, 5) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) written.append(buffer, static_cast<std::size_t>(n));
        }
        if (!typed && written.find("ready") != std::string::npos) typed = write(master, "q", 1) == 1;
        const pid_t stopped = waitpid(-1, &status, __WALL | WNOHANG);
        if (stopped <= 0) continue;
        if (stopped == child && (WIFEXITED(status) || WIFSIGNALED(status))) {
            run.wait_status = status;
            break;
        }
        if (!WIFSTOPPED(status)) continue;
        int deliver = WSTOPSIG(status);
        if (deliver == SIGSEGV) {
            siginfo_t info = {};
            ptrace(PTRACE_GETSIGINFO, stopped, nullptr, &info);
            run.faults.push_back({stopped, info.si_code});
        } else if (deliver == SIGTRAP || deliver == SIGSTOP) {
            deliver = 0; // a new thread, or the tracer's own stops
        }
        // ptrace takes the signal to deliver in its pointer argument.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        ptrace(PTRACE_CONT, stopped, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    close(master);
    if (run.wait_status == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return run;
}

// The thread that faults does so as the close begins in the main thread,
// which holds the terminal while it waits for answers that never come: the
// crash waits for it, then ends the process.
TEST(CrashInAHost, DiesOfItsOwnFaultOnItsOwnThread) {
    const TracedRun run = run_traced({KEYECHO_HOST_BINARY, "read", "close", "crash:0"});
    if (!run.traced) GTEST_SKIP() << "ptrace is not allowed here";
    ASSERT_TRUE(WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == SIGSEGV)
        << "wait status " << run.wait_status;
    ASSERT_FALSE(run.faults.empty());
    for (const Delivery& delivery : run.faults) {
        EXPECT_EQ(delivery.thread, run.faults.front().thread) << "delivered to another thread";
        EXPECT_EQ(delivery.code, SEGV_MAPERR) << "not the kernel's code for the fault";
    }
}

} // namespace
} // namespace keyecho::e2e
