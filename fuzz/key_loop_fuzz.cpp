// Fuzz target for the dialogue's key loop: arbitrary key codes, one pass of
// the loop each, until the end key or a failed read ends it as in the real
// loop. After every key the state and the exact bytes written for it are
// checked against the loop's rules. A broken rule aborts with a message on
// stderr.
//
// Input: one key code per byte, with two escapes so that every code and the
// full buffer are in easy reach:
//   0xFF x     the code x; 0xFF 0x00 is -1 (no key could be read)
//   0xFE n x   the code x, n + 1 times
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "dialogue/dialogue.h"

namespace {

using namespace keyecho;

[[noreturn]] void fail(const char* what, int key_number, int code) {
    std::fprintf(stderr, "key loop rule broken at key %d (code %d): %s\n", key_number, code, what);
    std::abort();
}

// Reads key codes from the fuzz input.
class KeyCodes {
public:
    explicit KeyCodes(std::span<const std::uint8_t> input) : input_(input) {}

    // The next code, or false when the input has run out.
    bool next(int& code) {
        if (repeats_ > 0) {
            --repeats_;
            code = repeated_;
            return true;
        }
        if (at_ >= input_.size()) return false;
        const std::uint8_t b = input_[at_++];
        if (b == 0xFF) {
            if (at_ >= input_.size()) return false;
            const std::uint8_t x = input_[at_++];
            code = x == 0 ? -1 : x;
            return true;
        }
        if (b == 0xFE) {
            if (at_ + 2 > input_.size()) return false;
            repeats_ = input_[at_++];
            repeated_ = input_[at_++];
            code = repeated_;
            return true;
        }
        code = b;
        return true;
    }

private:
    std::span<const std::uint8_t> input_;
    std::size_t at_ = 0;
    int repeats_ = 0;
    int repeated_ = 0;
};

// The ASCII classes, as ranges, to check the tally against.
CharTally classes_of(unsigned char c) {
    CharTally t;
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    t.lowercase = lower;
    t.alphabetic = lower || upper;
    t.digits = digit;
    t.punctuation = c >= 33 && c <= 126 && !lower && !upper && !digit;
    return t;
}

bool operator==(const CharTally& a, const CharTally& b) {
    return a.lowercase == b.lowercase && a.digits == b.digits && a.punctuation == b.punctuation &&
           a.alphabetic == b.alphabetic;
}

CharTally operator+(CharTally a, const CharTally& b) {
    a.lowercase += b.lowercase;
    a.digits += b.digits;
    a.punctuation += b.punctuation;
    a.alphabetic += b.alphabetic;
    return a;
}

// Everything written to the output, so each key's bytes can be checked.
class CapturedOutput {
public:
    CapturedOutput() : file_(open_memstream(&data_, &size_)) {
        if (file_ == nullptr) std::abort();
    }
    ~CapturedOutput() {
        std::fclose(file_);
        std::free(data_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::FILE* file() { return file_; }

    // The bytes written since the last call.
    std::string_view take() {
        std::fflush(file_);
        const std::string_view written(data_ + taken_, size_ - taken_);
        taken_ = size_;
        return written;
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t taken_ = 0;
    std::FILE* file_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyCodes codes({data, size});
    CapturedOutput output;
    DialogueState state;
    // What the text must hold in slots 0 to count - 1.
    unsigned char expected_text[TEXT_CAPACITY] = {};
    CharTally expected_tally;

    int code = 0;
    for (int key_number = 1; codes.next(code); ++key_number) {
        const auto require = [&](bool holds, const char* what) {
            if (!holds) fail(what, key_number, code);
        };
        const DialogueState before = state;
        const KeyOutcome outcome = handle_key(state, code, output.file());
        const std::string_view written = output.take();
        const auto byte = static_cast<unsigned char>(code & 0xFF);

        require(state.count >= 0 && state.count <= FULL_COUNT, "count outside 0 to 510");

        if (code == -1 || byte == END_KEY) {
            require(outcome == (code == -1 ? KeyOutcome::NO_CONSOLE : KeyOutcome::ENDED), "wrong outcome for the end");
            require(written.empty(), "output at the end of the loop");
            require(state.count == before.count, "count changed at the end of the loop");
            require(state.text[state.count] == 0, "text not terminated at count");
            // What the report prints: the text up to its first 0.
            const std::size_t printed = strnlen(reinterpret_cast<const char*>(state.text), TEXT_CAPACITY);
            require(printed <= static_cast<std::size_t>(state.count), "printed text longer than count");
            require(std::equal(state.text, state.text + state.count, expected_text), "text differs from the keys held");
            return 0;
        }

        // A held byte 7 echoes as a 7 too, so the rule is on all the bytes
        // written for the key, not on whether a 7 appears.
        if (before.count == FULL_COUNT && byte != BACKSPACE) {
            require(outcome == KeyOutcome::REFUSED, "a key in the full state was not refused");
            require(written == "\a", "a refused key did not write exactly one bell");
            require(state.count == FULL_COUNT, "a refused key changed count");
            require(state.text[FULL_COUNT - 1] == 0, "a refused key did not clear the last character held");
            expected_text[FULL_COUNT - 1] = 0;
        } else if (byte == BACKSPACE) {
            require(outcome == KeyOutcome::ERASED, "Backspace was not an erase");
            require(written == "\b \b", "Backspace did not write the erase sequence");
            require(state.count == std::max(before.count - 1, 0), "Backspace did not take back one character");
            require(state.deleted == before.deleted + 1, "Backspace not counted as deleted");
        } else {
            const unsigned char held = byte == ENTER ? NEWLINE : byte;
            require(outcome == KeyOutcome::HELD, "a character below the full state was not held");
            require(state.count == before.count + 1, "a held character did not raise count by one");
            require(state.text[state.count - 1] == held, "the character held is not the key's");
            require(state.newlines == before.newlines + (byte == ENTER), "newlines not raised exactly for Enter");
            const bool echoed = written.size() == 1 && static_cast<unsigned char>(written[0]) == held;
            require(state.count < FULL_COUNT ? echoed : written.empty(), "echo not exactly below count 510");
            expected_text[state.count - 1] = held;
            expected_tally = expected_tally + classes_of(held);
        }
        if (outcome != KeyOutcome::ERASED) require(state.deleted == before.deleted, "deleted changed");
        if (outcome != KeyOutcome::HELD) require(state.newlines == before.newlines, "newlines changed");
        require(state.tally == expected_tally, "the tally does not match the characters held");
        require(std::equal(state.text, state.text + state.count, expected_text),
                "a character held earlier was changed");
    }
    return 0;
}
