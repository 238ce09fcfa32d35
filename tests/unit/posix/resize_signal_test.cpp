// The window-size signal while resizes are wanted: noted once however often
// it comes, the resize pipe readable until the note is taken, the program's
// own handler still told, and the program's disposition back at the stop.
#include <poll.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>

#include "posix/pipes.h"
#include "posix/resize_signal.h"

namespace keyecho {
namespace {

// Both handlers add to these counters while a signal is being handled, where lock-free atomics may
// be touched and ordinary shared variables may not.
std::atomic<int> plain_calls{0};
std::atomic<int> informed_calls{0};

void plain_handler(int) { ++plain_calls; }
// A call counts only when it carries the signal's own information, so a handler passed on to with
// null or with another signal's number shows up as a missing count.
void informed_handler(int, siginfo_t* info, void*) {
    if (info != nullptr && info->si_signo == SIGWINCH) ++informed_calls;
}

// When informed is not null it wins and plain is ignored. SA_SIGINFO has to go with it, since that
// flag tells the system which of the two handler members to use. SIG_DFL and SIG_IGN come in
// through plain.
struct sigaction disposition(void (*plain)(int), void (*informed)(int, siginfo_t*, void*)) {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    if (informed != nullptr) {
        action.sa_sigaction = informed;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = plain;
    }
    return action;
}

bool resize_pipe_readable() {
    // The timeout of 0 makes this a question and not a wait: an empty pipe gives false at once.
    struct pollfd readable = {pipes::resize_descriptor(), POLLIN, 0};
    return poll(&readable, 1, 0) == 1;
}

struct sigaction current() {
    struct sigaction action = {};
    sigaction(SIGWINCH, nullptr, &action);
    return action;
}

// Recognised by elimination: the default, ignoring and plain_handler all lack SA_SIGINFO, and
// informed_handler is the one handler of these tests that has it. The flag is tested first because
// sa_sigaction means something only with it.
bool is_keyechos(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction != informed_handler;
}

class ResizeSignal : public ::testing::Test {
protected:
    void SetUp() override {
        sigaction(SIGWINCH, nullptr, &saved_);
        pipes::open_resize_pipe();
        plain_calls = informed_calls = 0;
    }
    // The stop comes while the resize pipe is still open, and the saved disposition goes back
    // last, over whatever the test or the stop left. Both tests have stopped already, so stop()
    // must bear a second call.
    void TearDown() override {
        resize_signal::stop();
        pipes::close_pipes();
        sigaction(SIGWINCH, &saved_, nullptr);
    }

    struct sigaction saved_ = {};
};

struct ProgramsDisposition {
    const char* what;
    struct sigaction action;
    int plain_calls_per_signal;
    int informed_calls_per_signal;
};

TEST_F(ResizeSignal, NotedOnceAndPassedOnToTheProgramsHandlerWhichComesBackAtTheStop) {
    const ProgramsDisposition cases[] = {
        {"the default", disposition(SIG_DFL, nullptr), 0, 0},
        {"ignored", disposition(SIG_IGN, nullptr), 0, 0},
        {"a plain handler", disposition(plain_handler, nullptr), 1, 0},
        {"a handler told the signal's information", disposition(nullptr, informed_handler), 0, 1},
    };
    for (const ProgramsDisposition& c : cases) {
        SCOPED_TRACE(c.what);
        plain_calls = informed_calls = 0;
        // This has to come before start(), which can only pass signals on to, and later restore,
        // what it finds in place.
        sigaction(SIGWINCH, &c.action, nullptr);
        resize_signal::start();
        EXPECT_TRUE(is_keyechos(current()));
        EXPECT_FALSE(resize_signal::pending());
        // raise() returns after the handler has run in this thread, so the counts can be read
        // without waiting. For the plain handler two signals make 2 * 1 calls, yet leave a single
        // note to take.
        raise(SIGWINCH);
        raise(SIGWINCH);
        EXPECT_EQ(plain_calls, 2 * c.plain_calls_per_signal);
        EXPECT_EQ(informed_calls, 2 * c.informed_calls_per_signal);
        EXPECT_TRUE(resize_signal::pending());
        EXPECT_TRUE(resize_pipe_readable());
        EXPECT_TRUE(resize_signal::take()); // both signals, one resize
        EXPECT_FALSE(resize_pipe_readable()) << "a wait on the pipe would spin";
        EXPECT_FALSE(resize_signal::take());
        resize_signal::stop();
        const struct sigaction back = current();
        // Only this flag is compared, as the system may report others of its own.
        EXPECT_EQ(back.sa_flags & SA_SIGINFO, c.action.sa_flags & SA_SIGINFO);
        EXPECT_EQ(reinterpret_cast<void*>(back.sa_handler), reinterpret_cast<void*>(c.action.sa_handler));
    }
}

// A handler the program put in since is the program's to keep; a resize
// noted and not taken is forgotten with the stop.
TEST_F(ResizeSignal, TheStopLeavesAHandlerInstalledSinceAndForgetsTheNote) {
    resize_signal::start();
    raise(SIGWINCH);
    const struct sigaction programs = disposition(plain_handler, nullptr);
    // Installed after start(), so the stop finds a handler that is not keyecho's and must not put
    // the old disposition over it.
    sigaction(SIGWINCH, &programs, nullptr);
    resize_signal::stop();
    EXPECT_EQ(current().sa_handler, plain_handler);
    EXPECT_FALSE(resize_signal::pending());
    EXPECT_FALSE(resize_pipe_readable());
}

} // namespace
} // namespace keyecho
