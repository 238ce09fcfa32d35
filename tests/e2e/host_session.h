// Helpers for end-to-end tests that run tests/e2e/key_host.c, the C host
// program that uses the key input as a library.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace keyecho::e2e {

inline std::vector<std::string> host(std::initializer_list<std::string> arguments) {
    std::vector<std::string> command{KEYECHO_HOST_BINARY};
    command.insert(command.end(), arguments);
    return command;
}

// Waits until the host has printed each code, in order.
inline ::testing::AssertionResult shows_keys(PtySession& session, std::initializer_list<int> codes) {
    for (const int code : codes)
        if (!session.wait_for_screen("key " + std::to_string(code) + "\r\n"))
            return ::testing::AssertionFailure()
                   << "no key " << code << " in " << ::testing::PrintToString(session.screen());
    return ::testing::AssertionSuccess();
}

// Ends the host with q and checks it ended normally with the terminal given
// back exactly as it was.
inline void quit_and_check_terminal(PtySession& session) {
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(shows_keys(session, {'q'}));
    const auto ending = session.wait_for_end();
    ASSERT_TRUE(ending) << "the host did not end";
    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
}

// Bytes the far end sends, this long after the questions went out.
struct Sent {
    int at_ms;
    std::string bytes;
};

// Sends each piece at its time after the questions, passing the time in
// between by reading what the host writes.
inline void send_on_time(PtySession& session, std::vector<Sent> pieces) {
    std::ranges::stable_sort(pieces, {}, &Sent::at_ms);
    const auto asked = std::chrono::steady_clock::now();
    for (const Sent& piece : pieces) {
        const auto left = asked + std::chrono::milliseconds(piece.at_ms) - std::chrono::steady_clock::now();
        if (left > std::chrono::steady_clock::duration::zero()) {
            ASSERT_FALSE(session.wait_for_end(left)) << "the host ended early";
        }
        ASSERT_TRUE(session.type(piece.bytes));
    }
}

// The codes the host has printed ("key N" lines), in order.
inline std::vector<int> codes_shown(const std::string& screen) {
    std::vector<int> codes;
    for (std::size_t at = screen.find("key "); at != std::string::npos; at = screen.find("key ", at + 1))
        codes.push_back(std::stoi(screen.substr(at + 4)));
    return codes;
}

} // namespace keyecho::e2e
