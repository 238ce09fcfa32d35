// The owner of the terminal under every order of events: an explorer runs
// every interleaving of a few bounded event sequences (a reading thread,
// a closing thread, signals on either between any two steps, the shell's fg
// and bg, the reading thread taking answers while another reads to the
// fence under the claim) through the owner's seams, and checks after each
// step that
// - nothing is written while the shell holds the terminal, and no write cuts
//   into the middle of another;
// - whenever the shell holds the terminal, its mode and every protocol mode
//   are as it expects, and each push of the kitty flags met its pop;
// - no answer is left for the shell when the terminal is handed over from
//   the foreground;
// - every signal is acted on: none is left recorded with nobody to take it up.
// Threads are real, but only one runs at a time: each hands over at the
// owner's seams, as the explorer chooses, so every run can be replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "keys/mode_owner.h"
#include "support/interleaved_threads.h"
#include "support/parked_threads.h"
#include "support/shell_terminal.h"

namespace keyecho {
namespace {

// Signals by the explorer's own numbers: nothing is really sent.
constexpr int STOP_SIGNAL = 20;       // SIGTSTP
constexpr int FOREGROUND_SIGNAL = 18; // the shell's fg: the terminal given to the job, then SIGCONT
constexpr int TERMINATE_SIGNAL = 15;  // SIGTERM, from a supervisor
constexpr int CRASH_SIGNAL = 11;      // SIGSEGV, caused by the thread it arrives on

constexpr ModeSet KEYPAD = mode_bit(TerminalMode::KEYPAD_TRANSMIT);
constexpr ModeSet KITTY = mode_bit(TerminalMode::KITTY_KEYS);

// How much one run may hold: signals delivered, and switches of threads
// where the running one could have gone on.
struct Bounds {
    int signals;
    int preemptions;
};

void PrintTo(const Bounds& bounds, std::ostream* os) {
    *os << bounds.signals << " signals, " << bounds.preemptions << " switches";
}

class World;
World* world = nullptr;

int me() { return InterleavedThreads::current(); }

// The process around the owner, and its seams, through which the owner
// reaches the terminal (shell_terminal.h) and the run's threads hand over.
class World {
public:
    World(ParkedThreads& parked, Choices& choices, Bounds bounds, void (*exit_handler)())
        : owner({write_whole, put_mode, read_to_fence, questions_going_out, take_up_signal, claim_released,
                 wait_for_release, thread_id, await_crash, switch_point}),
          threads(parked, [this, exit_handler] { exit_process(exit_handler); }),
          terminal([this](const std::string& what) { fail(what); }), choices_(choices), left_(bounds) {}

    ModeOwner owner;
    InterleavedThreads threads;
    ShellTerminal terminal;
    std::string failure;
    std::vector<std::string> trace;

    void run() {
        threads.run();
        if (threads.stuck() && failure.empty()) failure = "a thread waits for the claim forever";
    }

    // A point where another thread may run or a signal arrive.
    void point() {
        check_invariants();
        if (threads.ended()) throw RunEnded{};
        struct Option {
            int thread = -1;
            int signal = 0;
            bool elsewhere = false;
        };
        std::vector<Option> options{{}};
        if (left_.preemptions > 0)
            for (std::size_t i = 0; i < threads.threads().size(); ++i)
                if (static_cast<int>(i) != me() && threads.runnable(i)) options.push_back({static_cast<int>(i)});
        if (left_.signals > 0) {
            for (const int signal : {STOP_SIGNAL, FOREGROUND_SIGNAL, TERMINATE_SIGNAL, CRASH_SIGNAL}) {
                if (signal == FOREGROUND_SIGNAL && terminal.holder() != Holder::SHELL) continue;
                if (threads.self().masked == 0) options.push_back({-1, signal, false});
                options.push_back({-1, signal, true});
            }
        }
        const Option chosen = options[static_cast<std::size_t>(choices_.choose(static_cast<int>(options.size())))];
        if (chosen.thread >= 0) {
            trace.push_back("switch to thread " + std::to_string(chosen.thread));
            --left_.preemptions;
            threads.switch_to(chosen.thread);
        } else if (chosen.signal != 0 && !chosen.elsewhere) {
            --left_.signals;
            deliver(chosen.signal);
        } else if (chosen.signal != 0) {
            --left_.signals;
            const int signal = chosen.signal;
            const int handler = threads.spawn([this, signal] { deliver(signal); });
            threads.threads()[static_cast<std::size_t>(handler)]->masked = 1;
            threads.switch_to(handler);
        }
    }

    // Scripts call into the owner through this, so that the explorer knows
    // a thread is inside it.
    template <typename F> void inside_owner(F f) {
        ++threads.self().in_owner;
        f();
        --threads.self().in_owner;
    }
    template <typename F> void masked(F f) {
        ++threads.self().masked;
        f();
        --threads.self().masked;
    }

    // --- The process.

    // The signal handler, as the POSIX layer's.
    void deliver(int signal_number) {
        trace.push_back("signal " + std::to_string(signal_number) + " on thread " + std::to_string(me()));
        pending_signals_.push_back(signal_number);
        if (signal_number == FOREGROUND_SIGNAL) terminal.foreground();
        masked([&] {
            inside_owner([&] {
                if (signal_number == CRASH_SIGNAL) {
                    terminal.crashing();
                    owner.crash_arrived(signal_number);
                    fail("a crash handler returned: the fault comes again at once");
                } else {
                    owner.signal_arrived(signal_number);
                }
            });
        });
    }

    // The stop itself: the shell takes the terminal, and continues the job
    // in the foreground or, having set a mode of its own, in the background.
    void stopped() {
        terminal.hand_over("the stop");
        const bool background = choices_.choose(2) == 1;
        trace.emplace_back(background ? "continued in the background" : "continued in the foreground");
        terminal.continued(background);
    }

    [[noreturn]] void die() {
        terminal.hand_over("the death");
        trace.emplace_back("died");
        threads.end();
        throw RunEnded{};
    }

    void signal_taken(int signal_number) { std::erase(pending_signals_, signal_number); }

    [[noreturn]] void fail(const std::string& what) {
        if (failure.empty()) failure = what;
        threads.end();
        throw RunEnded{};
    }

private:
    // The first thread returns from main(): the exit handler closes, and the
    // process ends with every thread in it.
    void exit_process(void (*exit_handler)()) {
        exit_handler();
        terminal.hand_over("the exit");
        if (!pending_signals_.empty() || owner.signals_waiting()) fail("a signal was never acted on");
    }

    void check_invariants() {
        if (!failure.empty()) return;
        terminal.check_while_shell_holds();
        bool anyone_inside = false;
        for (const auto& thread : threads.threads()) anyone_inside = anyone_inside || thread->in_owner > 0;
        if (owner.signals_waiting() && !owner.claimed() && !anyone_inside)
            fail("a signal is left with nobody to take it up");
    }

    // --- The seams.

    static bool write_whole(int, std::string_view bytes) {
        world->point();
        world->trace.push_back("thread " + std::to_string(me()) + " writes " +
                               ::testing::PrintToString(std::string(bytes)));
        world->terminal.write_begins();
        world->point(); // between the halves of the sequence
        world->terminal.write_ends(bytes);
        return true;
    }
    static void put_mode(bool raw) {
        world->point();
        world->terminal.put_mode(raw);
        world->trace.push_back("thread " + std::to_string(me()) + (raw ? " puts raw mode" : " puts the saved mode"));
    }
    // Reads the answers due one at a time, with the claim held: between the
    // reads another thread may run (the reading thread taking an answer
    // itself) or a signal arrive. It ends once none is left, whoever read
    // the last, and at once in the background.
    static void read_to_fence(int) {
        for (;;) {
            world->point();
            if (world->terminal.holder() != Holder::KEYECHO || !world->terminal.answer_waiting()) return;
            world->terminal.answer_read();
        }
    }
    static void questions_going_out() {}
    // As the POSIX layer's, with the process's own part played here.
    static void take_up_signal(int signal_number) {
        world->signal_taken(signal_number);
        world->masked([&] {
            ModeOwner& owner = world->owner;
            if (owner.state() == OwnerState::NOT_OPEN) {
                if (signal_number == TERMINATE_SIGNAL || signal_number == CRASH_SIGNAL) world->die();
                return;
            }
            const auto continued = [&] {
                owner.handle(world->terminal.holder() == Holder::KEYECHO ? OwnerEvent::CONTINUE_FOREGROUND
                                                                         : OwnerEvent::CONTINUE_BACKGROUND);
            };
            if (signal_number == FOREGROUND_SIGNAL) {
                continued();
            } else if (signal_number == STOP_SIGNAL) {
                owner.handle(OwnerEvent::STOP);
                world->stopped();
                continued();
            } else {
                owner.handle(OwnerEvent::FATAL_SIGNAL);
                world->die();
            }
        });
    }
    static void claim_released() {
        world->trace.push_back("thread " + std::to_string(me()) + " wakes the waiters");
        world->threads.wake_all();
    }
    static bool wait_for_release() {
        world->trace.push_back("thread " + std::to_string(me()) + " waits for the claim");
        if (!world->threads.wait_for_wake()) world->fail("a thread waits for the claim forever");
        return true;
    }
    static long thread_id() { return me() + 1; }
    [[noreturn]] static void await_crash() {
        world->threads.block_forever();
        world->fail("a thread waits for a crash that never comes");
    }
    static void switch_point() { world->point(); }

    Choices& choices_;
    Bounds left_;
    std::vector<int> pending_signals_; // sent, not yet taken up (the same signal twice may be taken once)
};

// --- The steps of the threads, as the POSIX layer takes them.

void step(const char* name) {
    world->point();
    world->trace.push_back("thread " + std::to_string(me()) + ": " + name);
}

void open() {
    step("open");
    world->inside_owner([] {
        world->owner.claim_waiting();
        world->owner.attach(3);
        world->owner.handle(OwnerEvent::OPEN);
        world->owner.release();
    });
}

void ask(std::string_view questions) {
    step("ask");
    world->inside_owner([&] { world->owner.ask(questions); });
}

void turn_on(ModeSet modes) {
    step("turn on");
    world->inside_owner([&] { world->owner.turn_on(modes); });
}

// A read: refused in the background, the terminal taken back once in the
// foreground again, the answers due read among the keys.
void read() {
    step("read");
    ModeOwner& owner = world->owner;
    if (owner.state() == OwnerState::NOT_OPEN) return;
    // Where the process stands is looked at again under the claim: a
    // continue may have come in between.
    const auto with_claim = [&](OwnerEvent event, Holder holder) {
        world->masked([&] {
            world->inside_owner([&] {
                if (!owner.claim()) return;
                if (world->terminal.holder() == holder) owner.handle(event);
                owner.release();
            });
        });
    };
    if (world->terminal.holder() == Holder::SHELL) {
        with_claim(OwnerEvent::READ_REFUSED, Holder::SHELL);
        return;
    }
    if (owner.state() == OwnerState::GIVEN_BACK) with_claim(OwnerEvent::READ_IN_FOREGROUND, Holder::KEYECHO);
    // While answers are due, the read takes the claim, as the POSIX layer's.
    if (owner.state() != OwnerState::HELD || !world->terminal.answer_waiting()) return;
    world->inside_owner([&] {
        if (!owner.claim_waiting()) return;
        if (world->terminal.answer_waiting()) world->terminal.answer_read();
        owner.release();
    });
}

// The close (or the exit), all signals blocked.
void close() {
    step("close");
    world->masked([] {
        world->inside_owner([] {
            world->owner.claim_waiting();
            world->owner.handle(OwnerEvent::CLOSE);
            world->owner.attach(-1);
            world->owner.release();
        });
    });
}

struct Scenario {
    const char* name;
    void (*reader)(); // the first thread, which may start others
};

// The conversation of a kitty terminal: asked, answered, the protocol pushed
// and checked.
void converse() {
    ask(IDENTIFY_QUESTIONS);
    read();
    turn_on(KEYPAD | KITTY);
    ask(KITTY_CHECK);
    read();
}

const Scenario SCENARIOS[] = {
    {"reader closes",
     [] {
         open();
         converse();
         close();
     }},
    {"another thread closes",
     [] {
         open();
         world->threads.spawn(close);
         converse();
     }},
};

struct Exploration {
    long runs = 0;
    std::string failure;
    std::vector<std::string> trace;
};

Exploration explore(const Scenario& scenario, Bounds bounds) {
    Exploration result;
    Choices choices;
    ParkedThreads parked;
    do {
        World run_world(parked, choices, bounds, close);
        world = &run_world;
        run_world.threads.spawn(scenario.reader);
        run_world.run();
        world = nullptr;
        ++result.runs;
        if (!run_world.failure.empty()) {
            result.failure = run_world.failure;
            result.trace = run_world.trace;
            break;
        }
    } while (choices.next());
    return result;
}

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

// Two signals between any two steps of one thread, or one signal and one
// switch of threads at any point.
const Bounds BOUNDS[] = {{2, 0}, {1, 1}};

class OwnerExplorer : public ::testing::TestWithParam<std::tuple<Scenario, Bounds>> {};

TEST_P(OwnerExplorer, EveryInterleavingKeepsTheTerminalAsFound) {
    const auto& [scenario, bounds] = GetParam();
    const Exploration result = explore(scenario, bounds);
    std::string trace;
    for (const std::string& line : result.trace) trace += "\n  " + line;
    EXPECT_EQ(result.failure, "") << "after:" << trace;
    std::cerr << "[ figures  ] " << result.runs << " interleavings\n";
}

INSTANTIATE_TEST_SUITE_P(Explored, OwnerExplorer,
                         ::testing::Combine(::testing::ValuesIn(SCENARIOS), ::testing::ValuesIn(BOUNDS)),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string_view(std::get<0>(info.param).name))
                                 if (c != ' ') name += c;
                             const Bounds bounds = std::get<1>(info.param);
                             return name + "_" + std::to_string(bounds.signals) + "Signals" +
                                    std::to_string(bounds.preemptions) + "Switches";
                         });

} // namespace
} // namespace keyecho
