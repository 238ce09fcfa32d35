// The key inspector: the line for what a terminal sends, the line for a record
// of a console, and when the inspector ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/event_line.h"
#include "dialogue/inspector.h"
#include "keys/key_decoder.h"
#include "support/scripted_console.h"
#include "support/terminal_events.h"

namespace keyecho {
namespace {

using testing::events_for;
using testing::key_events_of;
using testing::press;
using testing::release;

// The inspector's lines for the records' key events, a character still
// waiting at the end given up.
std::vector<std::string> lines_of(std::span<const ConsoleEvent> records) {
    std::vector<std::string> lines;
    for (const keyecho_event& event : key_events_of(records))
        if (std::string line = inspector_line(event); !line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> lines_for(const std::string& bytes) { return lines_of(events_for(bytes)); }

struct BytesCase {
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(InspectorLine, ForTheBytesATerminalSends) {
    using namespace std::string_literals;
    const BytesCase cases[] = {
        {"a", {"a                       97          a"}},
        {" ", {"Space                   32          SP"}},
        {"\x03", {"Ctrl+C                  3           ETX"}},
        {"\x7f", {"Backspace               8           DEL"}},
        {"\x00"s, {"Ctrl+2                  0 3         NUL"}},
        {"\x1b", {"Escape                  27          ESC"}},
        {"\x1b[1;5P", {"Ctrl+F1                 0 94        ESC [ 1 ; 5 P"}},
        {"\x1bOM", {"keypad Enter            13          ESC O M"}},
        {"\x1b[Z", {"Shift+Tab               0 15        ESC [ Z"}},
        {"\x1b[1;5A", {"Ctrl+Up                 224 141     ESC [ 1 ; 5 A"}},
        {"\x1b"
         "a",
         {"Alt+A                   0 30        ESC a"}},
        {"\x1b[24~", {"F12                     224 134     ESC [ 2 4 ~"}},
        // Where the bytes name the key more exactly than its codes can, the
        // key as the terminal told it follows.
        {"\x1b[97;6u", {"Ctrl+A                  1           ESC [ 9 7 ; 6 u  told as Ctrl+Shift+A"}},
        {"\x1b[13;5u", {"Ctrl+J                  10          ESC [ 1 3 ; 5 u  told as Ctrl+Enter"}},
        {"\x1b[57399u", {"0                       48          ESC [ 5 7 3 9 9 u  told as keypad 0"}},
        {"\x1bOp", {"0                       48          ESC O p  told as keypad 0"}},
        {"\x1b[32;2u", {"Space                   32          ESC [ 3 2 ; 2 u  told as Shift+Space"}},
        {"\x1b[65;2u", {"A                       65          ESC [ 6 5 ; 2 u"}},
        {"\x1b[97;9u", {"a                       97          ESC [ 9 7 ; 9 u  told as Super+A"}},
        // A character kitty tells only by its code point gives its UTF-8
        // bytes, as the byte read does.
        {"\x1b[233u", {"\xc3\xa9                       195 169     ESC [ 2 3 3 u"}},
        {"\x08", {"Backspace               8           BS"}},
        // A key with no code for its modifiers, and a sequence no key sends:
        // shown, and marked as giving nothing.
        {"\x1b ", {"Alt+Space               (nothing)   ESC SP"}},
        {"\x1b[E", {"keypad Begin            (nothing)   ESC [ E"}},
        {"\x1b[99x", {"(unknown sequence)      (nothing)   ESC [ 9 9 x"}},
        {"\x1b[1;257A", {"(unknown sequence)      (nothing)   ESC [ 1 ; 2 5 7 A"}},
        // Bytes 128-255 that are no whole UTF-8 character: in hex, one line
        // each, never raw.
        {"\xff", {"byte 0xFF               255         0xFF"}},
        {"\x1b\xff", {"Escape                  27          ESC", "byte 0xFF               255         0xFF"}},
    };
    for (const BytesCase& c : cases) EXPECT_EQ(lines_for(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

// A UTF-8 character is one key event: one line with the character, all its
// codes and all its bytes. Bytes that make no whole character are one event
// where they began as one (each byte named), a line each where they did not,
// and the key after them keeps its own.
TEST(InspectorLine, AUtf8CharacterIsOneLine) {
    const BytesCase cases[] = {
        {"\xc3\xa9", {"\xc3\xa9                       195 169     0xC3 0xA9"}},
        {"\xe2\x82\xac", {"\xe2\x82\xac                       226 130 172 0xE2 0x82 0xAC"}},
        {"\xf0\x9f\x98\x80", {"\xf0\x9f\x98\x80                       240 159 152 128 0xF0 0x9F 0x98 0x80"}},
        {"\xc3\xa9\xc3\xa8",
         {"\xc3\xa9                       195 169     0xC3 0xA9",
          "\xc3\xa8                       195 168     0xC3 0xA8"}},
        // A C1 control is never written raw: its code point stands for it.
        {"\xc2\x85", {"U+0085                  194 133     0xC2 0x85"}},
        {"\xc2\xa0", {"\xc2\xa0                       194 160     0xC2 0xA0"}},
        // Broken off by another key, or by the end of the input.
        {"\xc3"
         "a",
         {"byte 0xC3               195         0xC3", "a                       97          a"}},
        {"\xe2\x82\x1b[A",
         {"byte 0xE2, byte 0x82    226 130     0xE2 0x82", "Up                      224 72      ESC [ A"}},
        {"\xc3", {"byte 0xC3               195         0xC3"}},
        {"\xc3\xc3\xa9",
         {"byte 0xC3               195         0xC3", "\xc3\xa9                       195 169     0xC3 0xA9"}},
        // No character: a continuation byte alone, overlong forms, a
        // surrogate, past U+10FFFF.
        {"\xa9", {"byte 0xA9               169         0xA9"}},
        {"\xc0\xaf", {"byte 0xC0               192         0xC0", "byte 0xAF               175         0xAF"}},
        {"\xe0\x80\xaf",
         {"byte 0xE0               224         0xE0", "byte 0x80               128         0x80",
          "byte 0xAF               175         0xAF"}},
        {"\xed\xa0\x80",
         {"byte 0xED               237         0xED", "byte 0xA0               160         0xA0",
          "byte 0x80               128         0x80"}},
        {"\xf4\x90\x80\x80",
         {"byte 0xF4               244         0xF4", "byte 0x90               144         0x90",
          "byte 0x80               128         0x80", "byte 0x80               128         0x80"}},
    };
    for (const BytesCase& c : cases) EXPECT_EQ(lines_for(c.bytes), c.lines) << ::testing::PrintToString(c.bytes);
}

TEST(InspectorLine, AnOverlongSequenceShowsItsLengthNotAllItsBytes) {
    const std::string overlong = "\x1b[" + std::string(MAX_SEQUENCE_BYTES + 16, '1') + "x";
    const std::vector<std::string> lines = lines_for(overlong);
    ASSERT_FALSE(lines.empty());
    // The decoder drops the sequence once it has grown too long; the bytes
    // left over come to nothing too.
    EXPECT_TRUE(lines.front().starts_with("(unknown sequence)      (nothing)   ESC [ 1 1")) << lines.front();
    EXPECT_TRUE(lines.front().ends_with("1 ... (" + std::to_string(MAX_SEQUENCE_BYTES) + " bytes)")) << lines.front();
    for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("(unknown sequence)      (nothing)")) << line;
    const auto* bytes = reinterpret_cast<const unsigned char*>(overlong.data());
    EXPECT_EQ(readable_bytes(bytes, 4, overlong.size()),
              "ESC [ 1 1 ... (" + std::to_string(overlong.size()) + " bytes)");
}

struct RecordCase {
    KeyRecord record;
    std::string line; // empty: not shown
};

// A console that delivers records (Windows) sends no bytes: the line shows the
// record's scan code and control-key flags instead.
TEST(InspectorLine, ForTheRecordsOfAConsole) {
    const RecordCase cases[] = {
        {press('a', 30, 0x20), "a                       97          scan 30  flags 0x0020"},
        {press(0, 59, LEFT_CTRL_PRESSED), "Ctrl+F1                 0 94        scan 59  flags 0x0008"},
        {press(0, 42, SHIFT_PRESSED), "left Shift              (nothing)   scan 42  flags 0x0010"},
        {release('a', 30), "a released              (nothing)   scan 30  flags 0x0000"},
        {press(13, 28, ENHANCED_KEY), "keypad Enter            13          scan 28  flags 0x0100"},
        {press('5', 76, NUMLOCK_ON), "5                       53          scan 76  flags 0x0020  told as keypad 5"},
        {press(0, 76, 0), "keypad Begin            (nothing)   scan 76  flags 0x0000"},
        {press(1, 30, LEFT_CTRL_PRESSED | SHIFT_PRESSED),
         "Ctrl+A                  1           scan 30  flags 0x0018  told as Ctrl+Shift+A"},
        {press(0, 99, 0), "(unknown key)           (nothing)   scan 99  flags 0x0000"},
        {testing::other_event(), ""},
    };
    for (const RecordCase& c : cases) {
        const ConsoleEvent event{c.record, {}};
        const std::vector<std::string> lines = lines_of({&event, 1});
        EXPECT_EQ(lines.empty() ? "" : lines.front(), c.line);
        EXPECT_LE(lines.size(), 1U);
    }
}

// The inspector run on a scripted console, its output captured.
class InspectorRun : public ::testing::Test {
protected:
    void SetUp() override {
        out_ = std::tmpfile();
        err_ = std::tmpfile();
        ASSERT_TRUE(out_ && err_);
    }
    void TearDown() override {
        if (out_) std::fclose(out_);
        if (err_) std::fclose(err_);
    }
    int run() { return run_inspector(console, out_, err_); }
    static std::string text(std::FILE* file) {
        std::string all;
        std::rewind(file);
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) all += static_cast<char>(c);
        return all;
    }
    // The lines after the first, each as far as its codes.
    std::vector<std::string> keys_shown() {
        std::vector<std::string> shown;
        const std::string all = text(out_);
        std::size_t from = all.find('\n') + 1;
        for (std::size_t end = all.find('\n', from); end != std::string::npos; end = all.find('\n', from)) {
            shown.push_back(all.substr(from, std::min<std::size_t>(end - from, SOURCE_COLUMN - 1)));
            from = end + 1;
        }
        for (std::string& line : shown) line.erase(line.find_last_not_of(' ') + 1);
        return shown;
    }
    std::string first_line() {
        const std::string all = text(out_);
        return all.substr(0, all.find('\n'));
    }

    testing::ScriptedConsole console;
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
};

constexpr std::uint32_t CTRL = LEFT_CTRL_PRESSED;

TEST_F(InspectorRun, CtrlCTwiceInARowEndsEvenWithReleasesBetween) {
    console.records = {press(3, 46, CTRL), release(3, 46), press(0, 29, CTRL), press(3, 46, CTRL), press('x', 45)};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(keys_shown(),
              (std::vector<std::string>{"Ctrl+C                  3", "c released              (nothing)",
                                        "Ctrl                    (nothing)", "Ctrl+C                  3"}));
    EXPECT_EQ(console.records.size(), 1U) << "read past the end";
    EXPECT_EQ(console.close_calls, 1);
    EXPECT_FALSE(console.raw) << "the console's mode was not put back";
    EXPECT_EQ(text(err_), "");
}

TEST_F(InspectorRun, AKeyBetweenTwoCtrlCsKeepsItGoingAndALostConsoleEndsIt) {
    console.records = {press(3, 46, CTRL), press('q', 16), press(3, 46, CTRL), testing::other_event()};
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(keys_shown(), (std::vector<std::string>{"Ctrl+C                  3", "q                       113",
                                                      "Ctrl+C                  3"}));
    EXPECT_EQ(text(err_), "keyecho: no console to read keys from\n");
    EXPECT_EQ(console.close_calls, 1);
}

TEST_F(InspectorRun, TheFirstLineSaysHowToEndAndWhichProtocolIsActive) {
    console.records = {press(3, 46, CTRL), press(3, 46, CTRL)};
    EXPECT_EQ(run(), 0);
    EXPECT_NE(first_line().find("Ctrl+C twice in a row ends"), std::string::npos) << first_line();
    EXPECT_NE(first_line().find("Key protocol: legacy sequences"), std::string::npos) << first_line();
}

TEST_F(InspectorRun, AProtocolTurnedOnByTheTerminalsAnswerIsShownBeforeTheKeysReadUnderIt) {
    // The terminal's answer arrives with the first key: legacy when asked
    // before any read, kitty after.
    console.records = {press(3, 46, CTRL), press(3, 46, CTRL)};
    console.protocols = {KeyProtocol::LEGACY, KeyProtocol::KITTY};
    EXPECT_EQ(run(), 0);
    const std::string all = text(out_);
    const std::size_t change = all.find("\nKey protocol: kitty keyboard protocol\n");
    ASSERT_NE(change, std::string::npos) << all;
    EXPECT_LT(change, all.find("\nCtrl+C ")) << all;
    EXPECT_EQ(all.find("Key protocol: kitty", change + 1 + 13), std::string::npos) << "shown once: " << all;
}

// A console whose first records are typed before the inspector starts and
// each later one only once the inspector waits for it. holding: it tells
// the records it has already read apart from those the console has
// (ConsoleDevice::count_held), as the terminal device does.
class TypedLater final : public ConsoleDevice {
public:
    TypedLater(std::vector<KeyRecord> records, std::size_t typed_ahead, bool holding)
        : records_(std::move(records)), typed_(typed_ahead), holding_(holding) {}

    int reads = 0;

    bool open() override { return true; }
    void close() override {}
    bool save_mode_and_set_raw() override { return false; }
    void restore_mode() override {}
    bool read_record(KeyRecord& record) override {
        if (next_ >= records_.size()) return false;
        if (next_ >= typed_) typed_ = next_ + 1; // the inspector waited for it
        record = records_[next_++];
        ++reads;
        return true;
    }
    Wait wait_for_record(int /*timeout_ms*/) override { return waiting() > 0 ? Wait::RECORD : Wait::TIMED_OUT; }
    bool count_waiting(std::size_t& count) override {
        count = waiting();
        return true;
    }
    bool count_held(std::size_t& count) override {
        count = waiting();
        return holding_;
    }
    bool peek_waiting(std::span<KeyRecord> into, std::size_t& copied) override {
        copied = std::min(into.size(), waiting());
        std::copy_n(records_.begin() + static_cast<std::ptrdiff_t>(next_), copied, into.begin());
        return true;
    }
    int input_descriptor() const override { return -1; }
    int wait_limit_ms() override { return -1; }
    KeyProtocol key_protocol() override { return KeyProtocol::LEGACY; }

private:
    std::size_t waiting() const { return std::min(typed_, records_.size()) - next_; }

    std::vector<KeyRecord> records_;
    std::size_t next_ = 0;
    std::size_t typed_;
    bool holding_;
};

// Each write of the inspector's lines: how many lines, and how many records
// had been read when it was made.
struct LinesWritten {
    std::ptrdiff_t lines;
    int records_read;
    bool operator==(const LinesWritten&) const = default;
};
void PrintTo(const LinesWritten& w, std::ostream* os) { *os << w.lines << " lines after " << w.records_read; }

std::vector<LinesWritten> lines_written;
const TypedLater* console_writing = nullptr;
void record_lines(std::FILE* /*out*/, std::string_view bytes) {
    lines_written.push_back({std::count(bytes.begin(), bytes.end(), '\n'), console_writing->reads});
}

// The lines of keys typed ahead leave in one write, and every line is out
// before the inspector waits for a key that has not come yet or reports a
// lost console.
TEST(InspectorOutput, LinesOfKeysAlreadyTypedLeaveInOneWriteBeforeTheNextWait) {
    struct Case {
        const char* name;
        std::vector<KeyRecord> records; // then the console is lost
        std::size_t typed_ahead;
        std::vector<LinesWritten> writes;
    };
    const KeyRecord ctrl_c = press(3, 46, CTRL);
    const Case cases[] = {
        {"a burst with its end", {press('a', 30), press('b', 48), ctrl_c, ctrl_c}, 4, {{4, 4}}},
        {"keys typed one at a time", {press('a', 30), ctrl_c, ctrl_c}, 0, {{1, 1}, {1, 2}, {1, 3}}},
        {"a burst, then keys one at a time",
         {press('a', 30), release('a', 30), press('b', 48), ctrl_c, ctrl_c},
         3,
         {{3, 3}, {1, 4}, {1, 5}}},
        {"a burst, then the console is lost", {press('a', 30), press('b', 48)}, 2, {{2, 2}}},
    };
    for (const bool holding : {true, false}) {
        for (const Case& c : cases) {
            TypedLater console(c.records, c.typed_ahead, holding);
            lines_written.clear();
            console_writing = &console;
            std::FILE* out = std::tmpfile();
            std::FILE* err = std::tmpfile();
            run_inspector(console, out, err, record_lines);
            std::fclose(out);
            std::fclose(err);
            EXPECT_EQ(lines_written, c.writes) << c.name << (holding ? ", device holding records" : "");
        }
    }
    console_writing = nullptr;
}

TEST_F(InspectorRun, NoConsoleIsReportedWithStatusOne) {
    console.open_succeeds = false;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(text(err_), "keyecho: no console to read keys from\n");
    EXPECT_EQ(console.reads, 0);
}

} // namespace
} // namespace keyecho
