// Helpers for end-to-end tests that run tests/e2e/key_host.c, the C host
// program that uses the key input as a library.
#pragma once

#include <gtest/gtest.h>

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

} // namespace keyecho::e2e
