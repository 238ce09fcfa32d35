// Window resizes on a pseudo-terminal, as a host of the console device sees
// them (tests/e2e/resize_host.cpp): one record for any number of signals,
// with the size the window has when it is read; a blocked wait woken by
// it; the host's own handler still told, and everything as it was without
// the want.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace keyecho::e2e {

namespace {

std::vector<std::string> resize_host(const std::string& wanted, const std::string& handler, const std::string& loop) {
    return {KEYECHO_RESIZE_HOST_BINARY, wanted, handler, loop};
}

std::size_t count_of(const std::string& screen, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++count;
    return count;
}

// Ends the host with q and checks it gave the signal's handler back as it
// found it, and the terminal too.
void quit_and_check(PtySession& session, const std::string& handler_before) {
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.wait_for_screen("closed: " + handler_before + "\r\n")) << session.screen();
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

// Two resizes, each caught by the host's own handler before the next, while
// the host reads nothing: the host then reads the keys typed after them.
void resize_twice_unread(PtySession& session) {
    ASSERT_TRUE(session.resize_window(100, 30));
    ASSERT_TRUE(session.wait_for_screen("caught\r\n")) << session.screen();
    ASSERT_TRUE(session.resize_window(120, 40));
    ASSERT_TRUE(session.wait_for_screen("caught\r\n")) << session.screen();
}

} // namespace

// Whether or not the first signal's resize was already queued (looked for
// between the two) when the second came.
class ResizeCoalesced : public ::testing::TestWithParam<const char*> {};

TEST_P(ResizeCoalesced, SignalsBeforeAReadAreOneResizeWithTheLastSizeAndTheHostsHandlerStillRuns) {
    Options options;
    options.command = resize_host("resize", "own", GetParam());
    PtySession session(options);
    ASSERT_TRUE(session.wait_for_screen("open: keyecho\r\nready\r\n")) << session.screen();
    ASSERT_TRUE(session.wait_until_raw());
    resize_twice_unread(session);
    ASSERT_TRUE(session.wait_for_screen("resize 120x40\r\n")) << session.screen();
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(session.wait_for_screen("key 97\r\n")) << session.screen();
    EXPECT_EQ(count_of(session.screen(), "resize"), 1U) << session.screen();
    quit_and_check(session, "own");
}

INSTANTIATE_TEST_SUITE_P(Looks, ResizeCoalesced, ::testing::Values("after2", "between2"));

TEST(Resize, WithoutTheWantKeyechoLeavesTheSignalAlone) {
    Options options;
    options.command = resize_host("keys", "own", "after2");
    PtySession session(options);
    ASSERT_TRUE(session.wait_for_screen("open: own\r\nready\r\n")) << session.screen();
    ASSERT_TRUE(session.wait_until_raw());
    resize_twice_unread(session);
    ASSERT_TRUE(session.type("a"));
    ASSERT_TRUE(session.wait_for_screen("key 97\r\n")) << session.screen();
    EXPECT_EQ(count_of(session.screen(), "resize"), 0U) << session.screen();
    quit_and_check(session, "own");
}

// A host waiting for input, in a blocking read or on the device's
// descriptor, wakes for a resize with no key pressed.
class ResizeWakes : public ::testing::TestWithParam<const char*> {};

TEST_P(ResizeWakes, AWaitForInput) {
    Options options;
    options.command = resize_host("resize", "default", GetParam());
    PtySession session(options);
    ASSERT_TRUE(session.wait_for_screen("open: keyecho\r\nready\r\n")) << session.screen();
    ASSERT_TRUE(session.wait_until_raw());
    ASSERT_FALSE(session.wait_until_waiting_for_key(Clock::now() + HANG_TIMEOUT)) << "the host ended";
    ASSERT_TRUE(session.resize_window(100, 30));
    ASSERT_TRUE(session.wait_for_screen("resize 100x30\r\n")) << session.screen();
    quit_and_check(session, "default");
}

INSTANTIATE_TEST_SUITE_P(Loops, ResizeWakes, ::testing::Values("read", "poll"));

} // namespace keyecho::e2e
