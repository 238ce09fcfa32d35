// The dialogue over scripted keys, with its output captured byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.h"
#include "support/captured_file.h"
#include "support/code_page_scope.h"
#include "support/scripted_keys.h"

namespace keyecho {
namespace {

using testing::ScriptedKeys;

// Runs the whole dialogue on scripted key codes and checks the bytes it writes, the status it
// returns and how many keys it reads. The run helpers capture output and errors in temporary
// files, and DialogueRun cuts the captured text into echo, printed text and count line. Later
// tests replace the output function to see when echoes leave, or the key source to see how often
// the console is asked. Those write tests share two globals, which key_loop_writes sets up before
// each run and must not be used by two runs at once.
const std::string PROMPT = "Please enter some text (512 char max)a as a test of my input function.\n"
                           "Type ~ to echo the text and end the program.\n";
// There is no newline at the end, since the dialogue waits on this line; tests compare it with the
// very tail of the output.
const std::string CLOSING = "Well, that's my test! I hope it worked!\nPress any key to continue...";

constexpr int BS = 8;
constexpr int END = '~';

using testing::read_back;

struct DialogueRun {
    int status;
    std::string out;
    std::string err;

    // What the key loop wrote: echoes, bells and erase sequences.
    std::string echo() const {
        // The search starts after the prompt, so the echo is what lies between the prompt and the
        // first heading. If the heading is missing, the length becomes huge and substr stops at
        // the end of the output.
        const std::size_t end = out.find("\n\nYou entered:\n", PROMPT.size());
        return out.substr(PROMPT.size(), end - PROMPT.size());
    }
    std::string printed_text() const {
        const std::string head = "\n\nYou entered:\n";
        const std::size_t start = out.find(head, PROMPT.size()) + head.size();
        // Exactly two newlines before "Which is" belong to the dialogue. When the held text is
        // "Hi" and Enter, three stand there, the match begins at the second, and "Hi\n" is
        // returned with its own newline.
        return out.substr(start, out.find("\n\nWhich is ", start) - start);
    }
    std::string count_line() const {
        const std::size_t start = out.find("Which is ");
        return out.substr(start, out.find('\n', start) - start);
    }
};

DialogueRun run(ScriptedKeys& keys, DisplayEncoding display = DisplayEncoding::BYTES) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = run_dialogue(keys, out, err, display);
    return {status, read_back(out), read_back(err)};
}

// Everything but the final 'q' counts as typed ahead: for one key 'a' the codes are a, ~, q and
// the count is 2. Were 'q' counted too, it would be drained before the closing prompt and no key
// would be left to answer it.
DialogueRun run(std::vector<int> codes, DisplayEncoding display = DisplayEncoding::BYTES) {
    codes.push_back(END);
    codes.push_back('q'); // the key that answers the closing prompt
    ScriptedKeys keys(codes, codes.size() - 1);
    return run(keys, display);
}

// The wording is plural even for 1, as in "1 characters deleted", and there is no trailing
// newline, to match what DialogueRun::count_line cuts out.
std::string count_line(int count, int deleted, int newlines) {
    return "Which is " + std::to_string(count) + " characters read, " + std::to_string(deleted) +
           " characters deleted, and " + std::to_string(newlines) + " newlines";
}

// n letters cycling through the alphabet.
std::vector<int> letters(int n) {
    std::vector<int> codes;
    codes.reserve(static_cast<std::size_t>(n));
    // The letters wrap after z, so letters(27) ends in 'a' again. None of them is the end key or a
    // control code, so a long run only fills the text.
    for (int i = 0; i < n; ++i) codes.push_back('a' + i % 26);
    return codes;
}
std::string as_text(const std::vector<int>& codes) {
    std::string text;
    for (const int c : codes) text.push_back(static_cast<char>(c));
    return text;
}
// Lets a case join key sequences. A bare braced list cannot be an operand of +, which is why the
// cases spell out std::vector<int>.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// After a, b, Backspace, c the text held is "ac": 2 read and 1 deleted. The tally still says 3
// lowercase, because Backspace does not take b out of it.
TEST(Dialogue, WholeOutputOfAShortSession) {
    const DialogueRun r = run({'a', 'b', BS, 'c'});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, PROMPT + "ab\b \bc" +
                         "\n\nYou entered:\nac\n"
                         "\nWhich is 2 characters read, 1 characters deleted, and 0 newlines\n"
                         "\nAnd some more specific info:\n"
                         "  You entered 3 lowercase characters, 0 digits, 0 punctuation marks,\n"
                         " 0 uppercase characters, and 3 alphabetic characters\n" +
                         CLOSING);
}

// The count can exceed the length of the printed text: a full text reports 510 but prints 509
// characters once its last one is cleared, and a 0 byte cuts the print short.
struct BufferCase {
    const char* name;
    std::vector<int> keys; // before the end key
    std::string echo;
    std::string printed;
    int count, deleted, newlines;
};

// The deleted and newline figures count key presses, not what remains. Backspace on an empty text
// still adds a deletion, a newline taken back stays counted, and a code of 10 is no newline
// because only 13 counts as Enter.
std::vector<BufferCase> buffer_cases() {
    const std::vector<int> l509 = letters(509);
    // One more than is echoed: the 510th key is held in silence. A further key rings the bell and
    // clears the 510th from the print, yet the count stays 510. Backspace then brings the count to
    // 509, and 'y' fills the last place again, giving 509 letters plus 'y'.
    const std::vector<int> l510 = letters(510);
    const std::string t509 = as_text(l509);
    const std::string t510 = as_text(l510);
    const std::string t508 = t509.substr(0, 508);
    return {
        {"Enter is stored and echoed as a newline", {'H', 'i', 13}, "Hi\n", "Hi\n", 3, 0, 1},
        {"a 10 from the console is an ordinary byte", {'a', 10, 'b'}, "a\nb", "a\nb", 3, 0, 0},
        {"Backspace first", {BS, 'a'}, "\b \ba", "a", 1, 1, 0},
        {"Backspace takes back a newline", {'x', 13, BS, 'y'}, "x\n\b \by", "xy", 2, 1, 1},
        {"509 characters are all echoed", l509, t509, t509, 509, 0, 0},
        {"the 510th is held but not echoed", l510, t509, t510, 510, 0, 0},
        {"full: a bell, and the 510th is cleared", l510 + std::vector<int>{'x'}, t509 + "\a", t509, 510, 0, 0},
        {"Backspace when full, then a character", l510 + std::vector<int>{'x', BS, 'y'}, t509 + "\a\b \b", t509 + "y",
         510, 1, 0},
        {"Enter as the 510th character", l509 + std::vector<int>{13}, t509, t509 + "\n", 510, 0, 1},
        {"Enter when full is refused", l510 + std::vector<int>{13}, t509 + "\a", t509, 510, 0, 0},
        {"two codes at 509: the second is refused", l509 + std::vector<int>{224, 72}, t509 + "\a", t509, 510, 0, 0},
        {"two codes when full: two bells", l510 + std::vector<int>{224, 72}, t509 + "\a\a", t509, 510, 0, 0},
        {"224 does not end the text", {224, 72, 'z'}, "\xe0Hz", "\xe0Hz", 3, 0, 0},
        {"a 0 lead cuts the printed text", {'a', 0, 59, 'b'}, std::string("a\0;b", 4), "a", 4, 0, 0},
        {"Backspace when empty stays at 0", {BS, BS, 'q'}, "\b \b\b \bq", "q", 1, 2, 0},
        {"bytes above 127 are held", {0xE9, 0xFF}, "\xe9\xff", "\xe9\xff", 2, 0, 0},
        {"Backspace at 509, then a character", l509 + std::vector<int>{BS, 'k'}, t509 + "\b \bk", t508 + "k", 509, 1,
         0},
    };
}

// Echo and printed text are compared separately because they may rightly differ: with 510 letters
// the echo has 509 and the print all 510.
TEST(Dialogue, BufferRules) {
    for (const BufferCase& c : buffer_cases()) {
        const DialogueRun r = run(c.keys);
        EXPECT_EQ(r.echo(), c.echo) << c.name;
        EXPECT_EQ(r.printed_text(), c.printed) << c.name;
        EXPECT_EQ(r.count_line(), count_line(c.count, c.deleted, c.newlines)) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

TEST(Dialogue, TallyCountsWhatIsHeld) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::string tally;
    };
    const auto line = [](int lower, int digits, int punct, int upper, int alpha) {
        return "  You entered " + std::to_string(lower) + " lowercase characters, " + std::to_string(digits) +
               " digits, " + std::to_string(punct) + " punctuation marks,\n " + std::to_string(upper) +
               " uppercase characters, and " + std::to_string(alpha) + " alphabetic characters\n";
    };
    const Case cases[] = {
        {"a deleted character stays counted", {'a', 'b', BS, 'c'}, line(3, 0, 0, 0, 3)},
        {"each class once; Enter counts in none", {'H', 'i', 13, '5', '!'}, line(1, 1, 1, 1, 2)},
        {"nothing held", {}, line(0, 0, 0, 0, 0)},
        {"224 is no class, 72 is an uppercase letter", {224, 72}, line(0, 0, 0, 1, 1)},
        {"space, tab and high bytes count in no class", {' ', '\t', 0x80, 0xFF, 0}, line(0, 0, 0, 0, 0)},
        {"the 510th counts though not echoed; refused keys do not", letters(510) + std::vector<int>{'1', '!', 'Z'},
         line(510, 0, 0, 0, 510)},
    };
    for (const Case& c : cases) {
        const DialogueRun r = run(c.keys);
        // The tally is matched together with the heading before it and the closing words after it,
        // so extra or missing text around it fails as well.
        EXPECT_NE(r.out.find("\nAnd some more specific info:\n" + c.tally + "Well, that's my test!"), std::string::npos)
            << c.name << "\n"
            << r.out;
    }
}

// In a code page the byte reads give a character such as é as its one byte
// (130 in 437, 233 in 1252): the dialogue holds, counts, erases and shows it
// as one character. Its classes stay those of ASCII, in which é has none.
TEST(Dialogue, ACodePageCharacterIsOneCharacter) {
    struct Case {
        const char* name;
        int page;
        std::vector<int> keys;
        std::string echo; // on a UTF-8 terminal
        std::string printed;
        std::string count;
    };
    // Keys are bytes in the case's page, while the expected text is UTF-8. Byte 130 in page 437
    // goes out as the two bytes of é but counts once, and one erase sequence removes it.
    const Case cases[] = {
        {"437: café", 437, {'c', 'a', 'f', 130}, "café", "café", count_line(4, 0, 0)},
        {"1252: café", 1252, {'c', 'a', 'f', 233}, "café", "café", count_line(4, 0, 0)},
        {"850: a dotless i", 850, {213, 'x'}, "ıx", "ıx", count_line(2, 0, 0)},
        {"one Backspace takes back é whole", 1252, {233, BS, 'e'}, "é\b \be", "e", count_line(1, 1, 0)},
        {"the same byte is another page's character", 437, {233}, "Θ", "Θ", count_line(1, 0, 0)},
    };
    for (const Case& c : cases) {
        // The page has to be set before the dialogue runs, and the scope object lives for one case
        // only, so each case sets its own.
        const testing::CodePageScope page(c.page);
        const DialogueRun r = run(c.keys, DisplayEncoding::UTF8);
        EXPECT_EQ(r.echo(), c.echo) << c.name;
        EXPECT_EQ(r.printed_text(), c.printed) << c.name;
        EXPECT_EQ(r.count_line(), c.count) << c.name;
    }
    const testing::CodePageScope page(437);
    EXPECT_NE(run({'c', 'a', 'f', 130})
                  .out.find("You entered 3 lowercase characters, 0 digits, 0 punctuation marks,\n"
                            " 0 uppercase characters, and 3 alphabetic characters\n"),
              std::string::npos);
}

TEST(CharTally, ClassesAreAsciiRanges) {
    for (int byte = 0; byte < 256; ++byte) {
        // A fresh tally for each byte makes every field 0 or 1: 'A' leaves lowercase at 0 and sets
        // alphabetic to 1.
        CharTally tally;
        tally_add(tally, static_cast<unsigned char>(byte));
        const bool lower = byte >= 'a' && byte <= 'z';
        const bool upper = byte >= 'A' && byte <= 'Z';
        const bool digit = byte >= '0' && byte <= '9';
        // Punctuation is the printable ASCII left between and around digits and letters; space
        // (32) and 127 lie just outside the ranges.
        const bool punct = (byte >= 33 && byte <= 47) || (byte >= 58 && byte <= 64) || (byte >= 91 && byte <= 96) ||
                           (byte >= 123 && byte <= 126);
        EXPECT_EQ(tally.lowercase, lower ? 1 : 0) << byte;
        EXPECT_EQ(tally.alphabetic, lower || upper ? 1 : 0) << byte;
        EXPECT_EQ(tally.digits, digit ? 1 : 0) << byte;
        EXPECT_EQ(tally.punctuation, punct ? 1 : 0) << byte;
    }
}

TEST(Dialogue, TypedAheadKeysAreDrainedBeforeTheLastPrompt) {
    // "x", "~", then three keys typed ahead, then the key that answers.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ScriptedKeys keys({'x', END, 'a', 224, 72, 'z'}, 5);
    const int status = run_dialogue(keys, out, err);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(keys.unread(), 0U);
    // Two reads for the key loop, three to drain a, 224 and 72, and one for 'z', which answers the
    // prompt.
    EXPECT_EQ(keys.reads, 6);
    const std::string text = read_back(out);
    EXPECT_EQ(text.substr(text.size() - CLOSING.size()), CLOSING);
    EXPECT_EQ(read_back(err), "");
}

// Keys already read from the console (held), each later one only once the
// dialogue waits for it; counts the times the console itself is asked.
class HeldKeys final : public KeySource {
public:
    HeldKeys(std::vector<int> codes, std::size_t held) : codes_(std::move(codes)), held_(held) {}

    // Past the end it returns -1 and leaves the position alone, so repeated reads keep failing.
    int read_key() override {
        if (next_ >= codes_.size()) return -1;
        // Only the key being waited for becomes held. With held_ and next_ both 2, held_ goes to 3
        // and the read moves next_ to 3, so nothing is buffered afterwards.
        if (next_ >= held_) held_ = next_ + 1; // the dialogue waited for it
        return codes_[next_++];
    }
    int key_buffered() override { return next_ < held_ ? 1 : 0; }
    // Gives the same answer as key_buffered but counts the call, so a test can tell a look at the
    // held keys from a question to the console.
    int key_waiting() override {
        ++console_asked;
        return key_buffered();
    }

    int console_asked = 0;
    std::size_t unread() const { return codes_.size() - next_; }

private:
    std::vector<int> codes_;
    std::size_t next_ = 0;
    // Codes before this index can be read without waiting. It never falls below next_, since
    // read_key raises it before moving on.
    std::size_t held_;
};

// A paste with the end key in it: what follows the end key is dropped
// before the closing prompt, and the console is asked once, when all of
// it is gone, not once for each key.
TEST(Dialogue, KeysReadAheadAreEchoedAndDroppedWithoutAskingTheConsoleForEach) {
    const std::vector<int> pasted = letters(10) + std::vector<int>{END} + letters(1000);
    // The 1011 pasted keys are held from the start, but 'q' is not, so it survives the draining
    // and answers the closing prompt.
    HeldKeys keys(pasted + std::vector<int>{'q'}, pasted.size());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(run_dialogue(keys, out, err), 0);
    EXPECT_EQ(keys.unread(), 0U);
    EXPECT_EQ(keys.console_asked, 1);
    // Finding the ten letters and the heading exactly at the end of the prompt shows that none of
    // the 1000 letters after the end key was echoed.
    EXPECT_EQ(read_back(out).find(as_text(letters(10)) + "\n\nYou entered:\n"), PROMPT.size());
    read_back(err);
}

TEST(Dialogue, WaitsForAFreshKeyWhenNothingWasTypedAhead) {
    // Only the end key counts as typed ahead, so the draining step must find nothing and leave 'q'
    // for the prompt.
    ScriptedKeys keys({END, 'q', 'r'}, 1);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(run_dialogue(keys, out, err), 0);
    EXPECT_EQ(keys.unread(), 1U); // 'q' answered the prompt; 'r' was never read
    read_back(out);
    read_back(err);
}

// Each call through the output seam: its bytes, and how many keys had been
// read when it was made.
struct Written {
    std::string bytes;
    int keys_read;
    bool operator==(const Written&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Written.
// PrintToString escapes bells and backspaces, which keeps a failure message readable.
void PrintTo(const Written& w, std::ostream* os) {
    *os << ::testing::PrintToString(w.bytes) << " after " << w.keys_read << " keys";
}

std::vector<Written> written;
// The output function is a plain function without a context argument, so the recorder reaches its
// list and the key source through globals. This pointer must be set whenever record_write can be
// called.
const ScriptedKeys* keys_writing = nullptr;
void record_write(std::FILE* /*out*/, std::string_view bytes) {
    // The bytes are copied because a view would not keep them once the buffer behind it is reused.
    // They do not go to the file.
    written.push_back({std::string(bytes), keys_writing->reads});
}

// The writes of the key loop when the first typed_ahead codes are typed
// before the dialogue starts and each later one only once it waits.
std::vector<Written> key_loop_writes(const std::vector<int>& codes, std::size_t typed_ahead,
                                     DisplayEncoding display = DisplayEncoding::BYTES) {
    ScriptedKeys keys(codes, typed_ahead);
    // Clearing the list and setting the pointer must come before run_dialogue; otherwise writes of
    // an earlier run would mix in, or the recorder would follow a null pointer.
    written.clear();
    keys_writing = &keys;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    run_dialogue(keys, out, err, display, record_write);
    read_back(out);
    read_back(err);
    // The key source is local and ends with this call, so the pointer must not outlive it.
    keys_writing = nullptr;
    return written;
}

// A burst of keys typed ahead is echoed in one write, and every echo is out
// before the dialogue waits for a key that has not come yet.
TEST(Dialogue, EchoesOfKeysAlreadyTypedLeaveInOneWriteBeforeTheNextWait) {
    struct Case {
        const char* name;
        std::vector<int> codes; // then the key that answers the closing prompt
        std::size_t typed_ahead;
        DisplayEncoding display;
        std::vector<Written> writes;
    };
    using enum DisplayEncoding;
    // The number is the keys read when the write was made. In the first burst it is 5, as the end
    // key is read before the echo leaves; typed singly, 'a' leaves after 1 key. The end key echoes
    // nothing and adds no write of its own. In the bell case 509 letters, x, y, z and the end key
    // make 513; x is held silently, y and z each ring.
    const Case cases[] = {
        {"a burst with its end key", {'a', 'b', BS, 'c', END}, 5, BYTES, {{"ab\b \bc", 5}}},
        {"keys typed one at a time", {'a', BS, 'b', END}, 0, BYTES, {{"a", 1}, {"\b \b", 2}, {"b", 3}}},
        {"a burst, then keys one at a time", {'a', 'b', 'c', 'd', END}, 2, BYTES, {{"ab", 2}, {"c", 3}, {"d", 4}}},
        {"bells of a full text gather too",
         letters(509) + std::vector<int>{'x', 'y', 'z', END},
         513,
         BYTES,
         {{as_text(letters(509)) + "\a\a", 513}}},
        {"a character typed whole shows whole", {0xC3, 0xA9, END}, 3, UTF8, {{"\xc3\xa9", 3}}},
        {"a character cut by a wait shows its bytes as glyphs before it",
         {0xC3, 0xA9, END},
         1,
         UTF8,
         {{"\xe2\x94\x9c", 1}, {"\xe2\x8c\x90", 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_loop_writes(c.codes + std::vector<int>{'q'}, c.typed_ahead, c.display), c.writes) << c.name;
}

// Echoes larger than the buffer leave in buffer-sized writes, all of them.
TEST(Dialogue, ABurstEchoingMoreThanTheBufferHoldsLeavesInWritesOfAtMostItsSize) {
    // Each Backspace echoes three bytes even on an empty text, so 2000 of them give 6000 bytes.
    // All keys but 'q' are typed ahead, so no wait forces an early write.
    const std::vector<int> keys = std::vector<int>(2000, BS) + std::vector<int>{END, 'q'};
    const std::vector<Written> writes = key_loop_writes(keys, keys.size() - 1);
    std::string echo;
    for (const Written& w : writes) {
        EXPECT_LE(w.bytes.size(), OutputBuffer::CAPACITY);
        echo += w.bytes;
    }
    std::string expected;
    for (int i = 0; i < 2000; ++i) expected += "\b \b";
    EXPECT_EQ(echo, expected);
    // The division rounds up, so each write but the last must be full. With a capacity of 1024,
    // for example, (6000 + 1023) / 1024 gives 6 writes.
    EXPECT_EQ(writes.size(), (expected.size() + OutputBuffer::CAPACITY - 1) / OutputBuffer::CAPACITY);
}

TEST(Dialogue, NoConsoleEndsTheLoopAndReportsIt) {
    struct Case {
        const char* name;
        std::vector<int> codes; // then -1 for ever
        std::string printed;
        int count;
    };
    const Case cases[] = {
        {"no key at all", {}, "", 0},
        {"console lost after some keys", {'o', 'k'}, "ok", 2},
    };
    for (const Case& c : cases) {
        // No end key is appended here, so the loop can stop only on the -1 that follows the last
        // code.
        ScriptedKeys keys(c.codes);
        const DialogueRun r = run(keys);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, "keyecho: no console to read keys from\n") << c.name;
        EXPECT_EQ(r.printed_text(), c.printed) << c.name;
        EXPECT_EQ(r.count_line(), count_line(c.count, 0, 0)) << c.name;
        // With no console left, no key could answer, so the closing words appear without the
        // request to press one.
        EXPECT_EQ(r.out.find("Press any key"), std::string::npos) << c.name;
        EXPECT_NE(r.out.find("Well, that's my test! I hope it worked!\n"), std::string::npos) << c.name;
        EXPECT_EQ(keys.reads, static_cast<int>(c.codes.size()) + 1) << c.name; // no retrying
    }
}

// Here the end key closes the loop normally, so the full closing prompt is printed first; the read
// that waits for its answer then gets -1 and turns the status to 1.
TEST(Dialogue, ConsoleLostAtTheLastPromptIsReported) {
    ScriptedKeys keys({'a', END});
    const DialogueRun r = run(keys);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(r.out.size() - CLOSING.size()), CLOSING);
    EXPECT_EQ(r.err, "keyecho: no console to read keys from\n");
}

} // namespace
} // namespace keyecho
