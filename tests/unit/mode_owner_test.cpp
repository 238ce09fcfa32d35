// The owner of the terminal's modes under signals that arrive at every
// point of its work: each enable is written whole and once, each push of
// the kitty flags meets one pop, and the terminal ends with every mode off.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "keys/mode_owner.h"

namespace keyecho {
namespace {

constexpr ModeSet KEYPAD = mode_bit(TerminalMode::KEYPAD_TRANSMIT);
constexpr ModeSet KITTY = mode_bit(TerminalMode::KITTY_KEYS);
constexpr ModeSet OTHER_KEYS = mode_bit(TerminalMode::MODIFY_OTHER_KEYS);
constexpr ModeSet META = mode_bit(TerminalMode::META_SENDS_ESCAPE);

enum class Arrives { STOP, FATAL };

// The terminal seam: what was written, and a signal made to arrive as the
// given write begins, handled the way the POSIX handlers handle it.
struct FakeTerminal {
    std::string written;
    int writes = 0;
    std::optional<int> signal_at_write;
    Arrives arrives = Arrives::STOP;
    bool dead = false; // the process died of the signal: nothing more is written
    ModeOwner* owner = nullptr;
};
FakeTerminal fake;

void signal_handler(int signal_number);

bool write_whole(int, std::string_view bytes) {
    if (fake.dead) return true;
    if (fake.signal_at_write && *fake.signal_at_write == fake.writes++) {
        fake.signal_at_write.reset();
        signal_handler(1);
        if (fake.dead) return true;
    }
    fake.written += bytes;
    return true;
}

// As the POSIX layer's: a stop gives the terminal back and takes it again
// when continued; a fatal signal gives it back and the process dies.
void take_up_signal(int) {
    fake.owner->undo();
    if (fake.arrives == Arrives::FATAL)
        fake.dead = true;
    else
        fake.owner->redo();
}

void signal_handler(int signal_number) {
    if (fake.owner->claim()) {
        take_up_signal(signal_number);
        fake.owner->release();
    } else {
        fake.owner->leave_signal(signal_number);
    }
}

void no_waiter() {}

// Every mode turned on must be turned off before it is on again, and be
// off at the end.
::testing::AssertionResult balanced(const std::string& written) {
    int depth[TERMINAL_MODE_COUNT] = {};
    for (std::size_t at = 0; at < written.size();) {
        bool matched = false;
        for (std::size_t row = 0; row < TERMINAL_MODES.size() && !matched; ++row) {
            const TerminalModeRow& mode = TERMINAL_MODES[row];
            for (const bool on : {true, false}) {
                const std::string_view bytes = on ? mode.enable : mode.undo;
                if (written.compare(at, bytes.size(), bytes) != 0) continue;
                depth[row] += on ? 1 : -1;
                if (depth[row] < 0 || depth[row] > 1)
                    return ::testing::AssertionFailure()
                           << mode.name << " turned " << (on ? "on" : "off") << " twice at byte " << at << " of "
                           << ::testing::PrintToString(written);
                at += bytes.size();
                matched = true;
                break;
            }
        }
        if (!matched) return ::testing::AssertionFailure() << "stray byte at " << at;
    }
    for (std::size_t row = 0; row < TERMINAL_MODES.size(); ++row)
        if (depth[row] != 0) return ::testing::AssertionFailure() << TERMINAL_MODES[row].name << " left on";
    return ::testing::AssertionSuccess();
}

// Modes turned on at start and by two answers, then the close (as the
// POSIX close does it, the claim held), with a signal at write `at`.
std::string run_with_signal_at(int at, Arrives arrives) {
    ModeOwner owner({write_whole, take_up_signal, no_waiter});
    fake = FakeTerminal{};
    fake.owner = &owner;
    fake.signal_at_write = at;
    fake.arrives = arrives;
    owner.attach(3);
    owner.turn_on(KEYPAD);
    owner.turn_on(KITTY);
    owner.turn_on(OTHER_KEYS | META);
    if (!fake.dead && owner.claim()) {
        owner.undo();
        owner.forget();
        owner.release();
    }
    return fake.written;
}

TEST(ModeOwner, EveryModeOnIsTurnedOffOnceWhereverASignalArrives) {
    // Four enables, each of which a stop doubles, and four undos: no run
    // has more writes than this.
    constexpr int MOST_WRITES = 16;
    for (const Arrives arrives : {Arrives::STOP, Arrives::FATAL}) {
        for (int at = 0; at <= MOST_WRITES; ++at) {
            const std::string written = run_with_signal_at(at, arrives);
            EXPECT_TRUE(balanced(written))
                << (arrives == Arrives::STOP ? "stop" : "fatal signal") << " at write " << at;
        }
    }
}

// A stop whose handler holds the claim (in another thread, or while the
// process is stopped): an answer that turns the kitty protocol on meanwhile
// is written once, by the holder, after the redo.
TEST(ModeOwner, ModeAskedForWhileTheClaimIsHeldIsTurnedOnByItsHolder) {
    ModeOwner owner({write_whole, take_up_signal, no_waiter});
    fake = FakeTerminal{};
    fake.owner = &owner;
    owner.attach(3);
    owner.turn_on(KEYPAD);
    ASSERT_TRUE(owner.claim()); // the stop handler
    owner.undo();
    owner.turn_on(KITTY); // the reading thread, meanwhile
    EXPECT_EQ(owner.active(), KEYPAD);
    owner.redo();
    owner.release();
    EXPECT_EQ(owner.active(), KEYPAD | KITTY);
    EXPECT_EQ(fake.written, "\x1b[?1h\x1b=\x1b[?1l\x1b>\x1b[?1h\x1b=\x1b[>1u");

    // A signal that finds the claim held is taken up as it is let go.
    ASSERT_TRUE(owner.claim());
    const std::string before = fake.written;
    signal_handler(1);
    EXPECT_EQ(fake.written, before) << "written while another held the claim";
    owner.release();
    EXPECT_TRUE(fake.written.ends_with("\x1b[<u\x1b[?1l\x1b>\x1b[?1h\x1b=\x1b[>1u"));
}

} // namespace
} // namespace keyecho
