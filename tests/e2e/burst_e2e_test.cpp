// A million key bytes typed ahead in one go: characters, escape sequences,
// erase bytes and Enters, through the full buffer and back down to empty,
// many times over. Every key must be accounted for exactly: what the
// dialogue holds, echoes, erases and refuses with a bell is predicted by a
// plain model of its buffer rules and compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "e2e/dialogue_texts.h"
#include "e2e/pty_session.h"

namespace keyecho::e2e {
namespace {

constexpr std::size_t BURST_BYTES = 1'000'000;
constexpr Clock::duration BURST_TIMEOUT = std::chrono::seconds(120);

// A key as the terminal sends it, and the codes the program reads for it.
struct Key {
    std::string bytes;
    std::vector<int> codes;
};

const std::vector<Key> TWO_CODE_KEYS = {
    {"\x1b[A", {224, 72}},     // Up
    {"\x1b[1;5C", {224, 116}}, // Ctrl+Right
    {"\x1bOP", {0, 59}},       // F1
    {"\x1b[15~", {0, 63}},     // F5
    {"\x1b"
     "a",
     {0, 30}}, // Alt+a
};
const Key ERASE = {"\x7f", {8}};
const Key ENTER = {"\r", {13}};
const Key E_ACUTE = {"\xc3\xa9", {0xc3, 0xa9}}; // UTF-8: one code per byte
// Every character key but the end key.
const std::string CHARACTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                               " \t!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}";

// Alternating stretches that mostly add and mostly erase, so the text fills
// up to the limit (and rings) and drains back to empty (and erases at 0).
std::vector<Key> mixed_keys(std::size_t total_bytes) {
    std::mt19937 random(20240517);
    std::vector<Key> keys;
    std::size_t bytes = 0;
    for (std::size_t i = 0;; ++i) {
        const bool filling = (i / 3000) % 2 == 0;
        const unsigned roll = random() % 100;
        Key key;
        if (roll < (filling ? 8u : 55u)) {
            key = ERASE;
        } else if (roll < (filling ? 12u : 58u)) {
            key = ENTER;
        } else if (roll < (filling ? 22u : 66u)) {
            key = TWO_CODE_KEYS[random() % TWO_CODE_KEYS.size()];
        } else if (roll < (filling ? 24u : 67u)) {
            key = E_ACUTE;
        } else {
            const char c = CHARACTERS[random() % CHARACTERS.size()];
            key = {std::string(1, c), {static_cast<unsigned char>(c)}};
        }
        if (bytes + key.bytes.size() > total_bytes) break;
        bytes += key.bytes.size();
        keys.push_back(std::move(key));
    }
    for (; bytes < total_bytes; ++bytes) keys.push_back({"a", {'a'}});
    return keys;
}

// The buffer rules of the dialogue, plainly: 510 characters at most, a bell
// for each one refused when full (and the last one held cleared), Backspace
// takes one back, Enter is held as a newline.
class DialogueModel {
public:
    void key(int code) {
        auto byte = static_cast<unsigned char>(code);
        text_[count_] = byte;
        if (count_ == FULL && byte != 8) {
            text_[FULL - 1] = 0;
            output_ += '\a';
            ++bells_;
            return;
        }
        if (byte == 8) {
            output_ += "\b \b";
            if (count_ > 0) --count_;
            ++deleted_;
            return;
        }
        if (byte == 13) {
            byte = '\n';
            text_[count_] = byte;
            ++newlines_;
        }
        ++count_;
        if (count_ < FULL) output_ += static_cast<char>(byte);
        count(byte);
    }

    Report report() {
        text_[count_] = 0;
        const auto* held = reinterpret_cast<const char*>(text_);
        return {std::string(held, std::find(held, held + count_, '\0')), count_, deleted_, newlines_, tally_};
    }
    const std::string& key_loop_output() const { return output_; }
    int bells() const { return bells_; }

private:
    static constexpr int FULL = 510;

    void count(unsigned char c) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        tally_.lowercase += lower;
        tally_.uppercase += upper;
        tally_.alphabetic += lower || upper;
        tally_.digits += c >= '0' && c <= '9';
        tally_.punctuation +=
            (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
    }

    unsigned char text_[512] = {};
    int count_ = 0;
    int deleted_ = 0;
    int newlines_ = 0;
    int bells_ = 0;
    Tally tally_;
    std::string output_;
};

// Where two long byte strings part, with a little of each around it.
::testing::AssertionResult same_bytes(const std::string& expected, const std::string& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const auto at = static_cast<std::size_t>(e - expected.begin());
    const std::size_t from = at < 40 ? 0 : at - 40;
    return ::testing::AssertionFailure() << "sizes " << expected.size() << " expected, " << actual.size()
                                         << " actual; first difference at byte " << at
                                         << "\n  expected: " << ::testing::PrintToString(expected.substr(from, 80))
                                         << "\n  actual:   " << ::testing::PrintToString(actual.substr(from, 80));
}

// What a terminal in the C locale is sent for bytes the dialogue writes:
// printable ASCII and the bytes that act (BEL, BS, TAB, LF, CR) as they are,
// any other byte as the stand-in '?'.
std::string as_sent_in_c_locale(const std::string& written) {
    std::string sent = written;
    for (char& c : sent) {
        const auto byte = static_cast<unsigned char>(c);
        const bool acts = byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13;
        if (!acts && (byte < 32 || byte > 126)) c = '?';
    }
    return sent;
}

class Burst : public ::testing::TestWithParam<Output> {};

TEST_P(Burst, EveryKeyIsAccountedFor) {
    const bool on_terminal = GetParam() == Output::TERMINAL;
    const std::vector<Key> keys = mixed_keys(BURST_BYTES);
    std::string typed;
    DialogueModel model;
    for (const Key& key : keys) {
        typed += key.bytes;
        for (const int code : key.codes) model.key(code);
    }
    ASSERT_EQ(typed.size(), BURST_BYTES);
    const Report report = model.report();
    const std::string expected = PROMPT + model.key_loop_output() + report_text(report) + CLOSING_PROMPT;
    // The keys must take the text through both ends of its range.
    ASSERT_GT(model.bells(), 1000);
    ASSERT_GT(report.deleted, 100000);

    // In the C locale every byte has one form on the terminal; in UTF-8 how
    // a character's bytes show depends on whether they came in one read.
    // Every sequence here is whole, but a loaded machine can leave the rest
    // of one unread past the 25-ms Escape delay, where it is rightly read as
    // an Escape key and the keys after it: a long delay keeps this test to
    // the accounting it is about.
    PtySession session({.output = GetParam(), .locale = "C", .environment = {"ESCDELAY=1000"}});
    ASSERT_TRUE(session.wait_until_raw());
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(session.type(typed + "~", BURST_TIMEOUT)) << "the program stopped reading keys";
    const std::optional<Ending> ending = on_terminal
                                             ? session.answer_and_wait_for_end(CLOSING_PROMPT, 'q', BURST_TIMEOUT)
                                             : session.press_until_end('q', BURST_TIMEOUT);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(ending) << "still running";

    std::cerr << "[ figures  ] " << BURST_BYTES << " key bytes (" << keys.size() << " keys), output to "
              << (on_terminal ? "the terminal" : "a file") << ": " << seconds << " s, CPU " << ending->cpu_seconds
              << " s; " << model.bells() << " bells, " << report.deleted << " erased\n";
    ::testing::Test::RecordProperty("burst_seconds", std::to_string(seconds));
    ::testing::Test::RecordProperty("burst_cpu_seconds", std::to_string(ending->cpu_seconds));

    EXPECT_TRUE(ending->exited_with(0)) << *ending;
    const std::string output = on_terminal ? session.screen() : session.captured_output();
    const auto shown = [&](const std::string& written) {
        return on_terminal ? as_shown(as_sent_in_c_locale(written)) : written;
    };
    EXPECT_NE(output.find(shown(count_line(report))), std::string::npos) << "expected: " << count_line(report);
    EXPECT_NE(output.find(shown(tally_lines(report.tally))), std::string::npos)
        << "expected: " << tally_lines(report.tally);
    EXPECT_EQ(std::count(output.begin(), output.end(), '\a'), model.bells());
    EXPECT_TRUE(same_bytes(shown(expected), output));
    EXPECT_TRUE(same_mode(session.mode_before(), session.mode_now()));
    EXPECT_FALSE(session.input_was_flushed()) << "keys typed ahead were thrown away";
    if (on_terminal) {
        EXPECT_EQ(session.unread_input(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Burst, ::testing::Values(Output::CAPTURED, Output::TERMINAL),
                         [](const auto& info) { return info.param == Output::TERMINAL ? "ToTerminal" : "ToFile"; });

} // namespace
} // namespace keyecho::e2e
