// Fuzz target for the terminal decoder: arbitrary bytes, arriving in
// arbitrary pieces at arbitrary times, decoded through the key stream the
// POSIX console device decodes with: the head of the pending bytes is
// decoded, the bytes a result consumed are dropped, and NEED_MORE means wait
// for the terminal to send more (or for the head's delay to run out with
// nothing sent, which settles it). While answers to the program's questions
// are due, a lone ESC waits for them, and bytes that come later than the
// Escape delay after it are told apart from it.
//
// Input layout:
//   byte 0       the terminal's erase character (127 when the byte is 128 or
//                more); from 192 on, the terminal is st, with its own rows
//   byte 1       how many of the last bytes are the arrival plan
//   byte 2       the answers due: the low 2 bits pick how long after the
//                start they are due (ANSWER_WINDOWS_MS; 0: none), bit 2 set
//                ends that early at the first device attributes answer (the
//                fence), as the console device does; they are awaited, past
//                that time too, until the fence. Bits 3-4 pick a slow link
//                (SLOW_LINK_GAPS_MS; 0: none): every byte alone, that long
//                after the one before. Bit 5 set: the decoder tells
//                releases and repeats, as for a program that wants them
//   bytes 3..    what the terminal sends
//   last bytes   the arrival plan, one byte a step: the low 5 bits are how many
//                more bytes arrive (0: none, time only passes), the top 3 bits
//                how much time passes before they do (STEP_MS)
//
// Terminal replies ("\x1b[?...c" and the like) are decoded along with the
// keys; they must come out the same however the bytes arrive, too.
//
// Every input is decoded: all at once; in the planned pieces with no time
// passing, with and without answers due (the same keys and replies as all at
// once, with the same answers due); and in the planned pieces at the planned
// times, with and without answers due. Those two differ only where bytes
// made an answer, the start of one dropped whole, or a question echoed:
// keys typed while answers are due come out as they would with none due (no
// other byte disappears, no key is made that the bytes typed do not make),
// and an answer that arrives whole is an answer either way. Over a slow link
// with answers due throughout, every answer found all at once is found too,
// a byte at a time. Releases and repeats told, where a program wants them,
// change no key's codes. A broken invariant aborts with a message on stderr.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "keys/answer_shapes.h"
#include "keys/escape_sequences.h"
#include "keys/key_decoder.h"
#include "keys/key_input.h"
#include "keys/key_stream.h"
#include "keys/terminal_modes.h"

namespace {

using keyecho::ANSWER_BOUND_MS;
using keyecho::DecodeResult;
using keyecho::ESC_DELAY_MS;
using keyecho::KeyDecoder;
using keyecho::KeyRecord;
using keyecho::KeyStream;
using keyecho::MAX_DELAY_MS;
using keyecho::MAX_SEQUENCE_BYTES;
using keyecho::REPLY_PAUSE_MS;
using keyecho::TerminalReply;
using std::chrono::milliseconds;

[[noreturn]] void fail(const char* what, std::size_t at) {
    std::fprintf(stderr, "decoder invariant broken at input byte %zu: %s\n", at, what);
    std::abort();
}

void require(bool holds, const char* what, std::size_t at) {
    if (!holds) fail(what, at);
}

// Time a plan step lets pass: mostly none, and the values either side of
// the delays that settle an incomplete sequence (the Escape delay, and the
// longer one for a terminal's reply).
constexpr std::array<int, 8> STEP_MS = {0, 0, 1, ESC_DELAY_MS - 1, ESC_DELAY_MS, 120, 600, REPLY_PAUSE_MS};

// How long after the start answers are due: none, a short round trip, a
// slow one, and the whole bound on the wait for them.
constexpr std::array<int, 4> ANSWER_WINDOWS_MS = {0, 40, 400, ANSWER_BOUND_MS};

// The gaps between the bytes of a slow link: either side of the Escape
// delay, and more, all well within the reply pause.
constexpr std::array<int, 4> SLOW_LINK_GAPS_MS = {0, ESC_DELAY_MS - 3, ESC_DELAY_MS + 3, 60};
// Answers due for longer than any input takes to arrive over a slow link.
constexpr int DUE_THROUGHOUT_MS = 1000000;

// The answers due, as the console device sees them.
struct AnswerWindow {
    int end_ms = 0;          // answers are due until then (and awaited until the fence)
    bool fence_ends = false; // ...or until the fence has come
};

// A key (or a reply) and the input bytes that made it.
struct DecodedKey {
    std::size_t begin;
    std::size_t end;
    DecodeResult::Status status;
    KeyRecord record;
    TerminalReply reply;
    friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// The console device's side of decoding: the input arrives into a key
// stream piece by piece, each piece at a time of its own, and is decoded from
// its head as the device decodes it.
class PendingBytes {
public:
    PendingBytes(const KeyDecoder& decoder, std::span<const unsigned char> input, AnswerWindow window = {})
        : stream_(decoder), input_(input), window_(window) {}

    // Time passes. An incomplete sequence whose delay runs out meanwhile is
    // settled then, before anything more arrives: the device's wait for more
    // ended with nothing.
    void pass(int ms) {
        now_ms_ += ms;
        const std::optional<KeyStream::Clock::time_point> settles_at = stream_.settles_at();
        if (settles_at && *settles_at <= now()) decode_settled();
    }
    // count more bytes of the input arrive (fewer at its end). Only as many
    // as the stream has room for are read at a time, as by the device.
    void arrive(std::size_t count) {
        for (std::size_t left = std::min(count, input_.size() - arrived_); left > 0;) {
            const std::size_t taken = stream_.push(input_.subspan(arrived_, left), now());
            arrived_ += taken;
            left -= taken;
            if (taken == 0) {
                decode();
                require(stream_.has_room(), "a full stream that decoding does not empty", consumed_);
            }
        }
    }
    void arrive_all() { arrive(input_.size()); }
    bool all_arrived() const { return arrived_ == input_.size(); }

    // Decodes from the head until the pending bytes run out or start an
    // incomplete sequence.
    void decode() {
        for (;;) {
            const std::size_t pending = stream_.pending().size();
            const int answers_due_ms = answers_due() ? window_.end_ms - now_ms_ : 0;
            const bool overlong = stream_.decoder().inside_overlong_sequence();
            const DecodeResult result = stream_.next(now(), answers_due_ms, answers_awaited());
            if (pending > 0) check(result, pending);
            if (result.status == DecodeResult::NEED_MORE) return;
            keep(result, overlong);
        }
    }

    // Nothing more will come: whatever is pending must be decoded now.
    void settle() {
        require(all_arrived(), "settled before the whole input arrived", consumed_);
        decode_settled();
        require(consumed_ == input_.size(), "bytes left over after the final settle", consumed_);
    }

    const std::vector<DecodedKey>& keys() const { return keys_; }
    // What was dropped as an answer's start or a question echoed.
    const std::vector<DecodedKey>& dropped_answers() const { return dropped_answers_; }

private:
    bool answers_due() const { return now_ms_ < window_.end_ms && !fence_seen_; }
    bool answers_awaited() const { return window_.end_ms > 0 && !fence_seen_; }
    KeyStream::Clock::time_point now() const { return KeyStream::Clock::time_point{} + milliseconds(now_ms_); }

    void decode_settled() {
        for (;;) {
            const std::size_t pending = stream_.pending().size();
            const bool overlong = stream_.decoder().inside_overlong_sequence();
            const DecodeResult result = stream_.next_settled(answers_awaited());
            if (result.status == DecodeResult::NEED_MORE) {
                require(pending == 0, "an incomplete sequence outlived its settling", consumed_);
                return;
            }
            check(result, pending);
            keep(result, overlong);
        }
    }

    // An answer's start, with its ESC or after the Escape key its ESC made,
    // or a question as it was sent.
    static bool is_answer_like(std::span<const unsigned char> bytes) {
        const auto marker = [](unsigned char b) { return b == '?' || b == '>' || b == '<' || b == '='; };
        if (bytes.size() >= 3 && bytes[0] == 0x1b && bytes[1] == '[' && marker(bytes[2])) return true;
        if (bytes.size() >= 2 && bytes[0] == '[' && marker(bytes[1])) return true;
        return keyecho::question_echo_length(bytes) == bytes.size();
    }

    // overlong: the result goes on dropping a sequence too long to hold,
    // whose start was dropped before it; the rest of an answer's start is
    // part of that answer.
    void keep(const DecodeResult& result, bool overlong) {
        const bool answer_goes_on = overlong && !dropped_answers_.empty() && dropped_answers_.back().end == consumed_;
        if (result.status == DecodeResult::NOTHING && answer_goes_on)
            dropped_answers_.back().end += result.consumed;
        else if (result.status == DecodeResult::NOTHING && is_answer_like(input_.subspan(consumed_, result.consumed)))
            dropped_answers_.push_back({consumed_, consumed_ + result.consumed, result.status, {}, {}});
        if (result.status == DecodeResult::KEY)
            keys_.push_back({consumed_, consumed_ + result.consumed, result.status, result.record, {}});
        if (result.status == DecodeResult::REPLY) {
            keys_.push_back({consumed_, consumed_ + result.consumed, result.status, {}, result.reply});
            if (window_.fence_ends && result.reply.kind == TerminalReply::DEVICE_ATTRIBUTES) fence_seen_ = true;
        }
        consumed_ += result.consumed;
    }

    void check(const DecodeResult& result, std::size_t pending) const {
        switch (result.status) {
        case DecodeResult::NEED_MORE:
            require(result.consumed == 0, "NEED_MORE consumed bytes", consumed_);
            require(result.settles_after_ms >= ESC_DELAY_MS &&
                        result.settles_after_ms <= std::max(MAX_DELAY_MS, window_.end_ms),
                    "NEED_MORE with a delay out of bounds", consumed_);
            require(result.pause_ms >= 0 && result.pause_ms <= REPLY_PAUSE_MS, "NEED_MORE with a pause out of bounds",
                    consumed_);
            require(stream_.settles_at().has_value(), "NEED_MORE that never settles", consumed_);
            // The device holds at most this much of an incomplete sequence;
            // more would let a stream of sequence bytes fill its buffer.
            require(pending <= MAX_SEQUENCE_BYTES, "NEED_MORE with more than MAX_SEQUENCE_BYTES pending", consumed_);
            return;
        case DecodeResult::KEY:
            require(result.record.is_key_event, "a key that is no key event", consumed_);
            require(result.record.key_down || stream_.decoder().reports_key_events(),
                    "a release that was not asked for", consumed_);
            [[fallthrough]];
        case DecodeResult::REPLY:
        case DecodeResult::NOTHING:
            // Consuming nothing would decode the same bytes again for ever.
            require(result.consumed > 0, "a result that consumed nothing", consumed_);
            require(result.consumed <= pending, "consumed more bytes than were given", consumed_);
            return;
        }
        fail("unknown status", consumed_);
    }

    KeyStream stream_;
    std::span<const unsigned char> input_;
    AnswerWindow window_;
    int now_ms_ = 0;
    bool fence_seen_ = false;
    std::size_t arrived_ = 0;
    std::size_t consumed_ = 0;
    std::vector<DecodedKey> keys_;
    std::vector<DecodedKey> dropped_answers_;
};

std::vector<DecodedKey> decode_at_once(const KeyDecoder& decoder, std::span<const unsigned char> input,
                                       AnswerWindow window = {}) {
    PendingBytes bytes(decoder, input, window);
    bytes.arrive_all();
    bytes.decode();
    bytes.settle();
    return bytes.keys();
}

// With honour_times false no time passes between the pieces, so no sequence
// is settled before the end.
PendingBytes decode_in_pieces(const KeyDecoder& decoder, std::span<const unsigned char> input,
                              std::span<const unsigned char> plan, bool honour_times, AnswerWindow window) {
    PendingBytes bytes(decoder, input, window);
    for (const unsigned char step : plan) {
        if (honour_times) bytes.pass(STEP_MS[step >> 5]);
        bytes.arrive(step & 0x1f);
        bytes.decode();
    }
    bytes.arrive_all();
    bytes.decode();
    bytes.settle();
    return bytes;
}

void require_same(const std::vector<DecodedKey>& got, const std::vector<DecodedKey>& expected, const char* what,
                  std::size_t input_size) {
    if (got == expected) return;
    const std::size_t n = std::min(got.size(), expected.size());
    std::size_t first_difference = 0;
    while (first_difference < n && got[first_difference] == expected[first_difference]) ++first_difference;
    fail(what, first_difference < expected.size() ? expected[first_difference].begin : input_size);
}

bool overlaps(const DecodedKey& a, const DecodedKey& b) { return a.begin < b.end && b.begin < a.end; }

// Every byte alone, gap_ms after the one before, with answers due throughout.
PendingBytes decode_slowly(const KeyDecoder& decoder, std::span<const unsigned char> input, int gap_ms) {
    PendingBytes bytes(decoder, input, {DUE_THROUGHOUT_MS, false});
    while (!bytes.all_arrived()) {
        bytes.pass(gap_ms);
        bytes.arrive(1);
        bytes.decode();
    }
    bytes.settle();
    return bytes;
}

// Every answer to this program's questions (answer_shapes.h) found all at
// once is found a byte at a time: the same answer, ending at the same byte
// (its ESC may have come as an Escape key). Replies of other shapes wait no
// longer than any sequence for bytes that come late.
void require_answers_kept_over_a_slow_link(std::span<const unsigned char> input, const std::vector<DecodedKey>& at_once,
                                           const std::vector<DecodedKey>& slowly) {
    for (const DecodedKey& k : at_once) {
        const std::size_t length = k.end - k.begin;
        if (k.status != DecodeResult::REPLY || keyecho::answer_prefix_length(input.subspan(k.begin, length)) != length)
            continue;
        // Right after another ESC, within the Escape delay, the answer's ESC
        // makes Alt+Escape with it: a key, as when typed.
        if (k.begin > 0 && input[k.begin - 1] == 0x1b) continue;
        const bool found = std::ranges::any_of(slowly, [&](const DecodedKey& s) {
            return s.status == DecodeResult::REPLY && s.end == k.end && s.reply == k.reply;
        });
        require(found, "an answer lost over a slow link", k.begin);
    }
}

// Keys typed while answers are due against the same keys with none due:
// the same but for keys whose bytes were (part of) an answer there, the
// start of one dropped whole, or a question echoed.
void require_typed_keys_kept(const PendingBytes& due_run, const std::vector<DecodedKey>& none_due,
                             std::size_t input_size) {
    std::vector<DecodedKey> answers = due_run.dropped_answers();
    std::vector<DecodedKey> typed;
    for (const DecodedKey& k : due_run.keys()) (k.status == DecodeResult::REPLY ? answers : typed).push_back(k);
    // The Escape key right before an answer, its ESC waiting for the answer
    // to come: with none due, the two may have made another key together.
    std::vector<DecodedKey> regions = answers;
    for (const DecodedKey& k : typed) {
        const bool escape_before_answer =
            k.end - k.begin == 1 && k.record.character == 0x1b &&
            std::ranges::any_of(answers, [&](const DecodedKey& a) { return a.begin == k.end; });
        if (escape_before_answer) regions.push_back(k);
    }
    const auto outside_answers = [&](const DecodedKey& k) {
        return std::ranges::none_of(regions, [&](const DecodedKey& a) { return overlaps(a, k); });
    };
    std::vector<DecodedKey> keys_due;
    for (const DecodedKey& k : typed)
        if (outside_answers(k)) keys_due.push_back(k);
    std::vector<DecodedKey> expected;
    for (const DecodedKey& k : none_due) {
        if (k.status == DecodeResult::REPLY) {
            // A question sent back as it was ("\x1b[?u" reads as flags 0) is
            // an echo while answers are due.
            const bool kept = std::ranges::any_of(answers, [&](const DecodedKey& a) {
                return a.end == k.end && (a.reply == k.reply || a.status == DecodeResult::NOTHING);
            });
            require(kept, "an answer lost while answers are due", k.begin);
            continue;
        }
        if (outside_answers(k)) expected.push_back(k);
    }
    require_same(keys_due, expected, "keys typed while answers are due differ from the same keys with none due",
                 input_size);
}

// The codes the byte read gives for the keys, in order.
std::vector<int> codes_of(const std::vector<DecodedKey>& keys) {
    std::vector<int> codes;
    for (const DecodedKey& k : keys) {
        if (k.status != DecodeResult::KEY) continue;
        if (const std::optional<keyecho::KeyCodes> pair = keyecho::codes_for_record(k.record)) {
            codes.push_back(pair->first);
            if (pair->second != -1) codes.push_back(pair->second);
        }
    }
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const unsigned char erase_char = data[0] < 0x80 ? data[0] : 127;
    KeyDecoder decoder(erase_char, ESC_DELAY_MS, keyecho::family_sequences(data[0] >= 0xc0 ? "st" : nullptr));
    decoder.report_key_events((data[2] & 32) != 0);
    const AnswerWindow window{ANSWER_WINDOWS_MS[data[2] & 3], (data[2] & 4) != 0};
    const std::size_t plan_length = std::min<std::size_t>(data[1], size - 3);
    const std::span<const unsigned char> input(data + 3, size - 3 - plan_length);
    const std::span<const unsigned char> plan(data + size - plan_length, plan_length);

    const std::vector<DecodedKey> whole = decode_at_once(decoder, input);
    if (decoder.reports_key_events()) {
        KeyDecoder codes_only = decoder;
        codes_only.report_key_events(false);
        if (codes_of(whole) != codes_of(decode_at_once(codes_only, input)))
            fail("releases and repeats told change the codes", input.size());
    }

    // Where the bytes are split must not change the keys: the decoder asks
    // for more rather than guess while a sequence may still be arriving.
    // Only keys and replies are compared: a run of bytes that makes neither
    // may be discarded in one piece or in several.
    require_same(decode_in_pieces(decoder, input, plan, false, {}).keys(), whole,
                 "keys differ when the bytes arrive in pieces", input.size());
    require_same(decode_in_pieces(decoder, input, plan, false, window).keys(), decode_at_once(decoder, input, window),
                 "keys differ when the bytes arrive in pieces while answers are due", input.size());

    // With time passing the keys may differ (a sequence settled early is a
    // different key), but every invariant checked in PendingBytes still
    // holds, and answers due change nothing but what makes an answer.
    const std::vector<DecodedKey> none_due = decode_in_pieces(decoder, input, plan, true, {}).keys();
    require_typed_keys_kept(decode_in_pieces(decoder, input, plan, true, window), none_due, input.size());

    if (const int gap_ms = SLOW_LINK_GAPS_MS[(data[2] >> 3) & 3]; gap_ms > 0)
        require_answers_kept_over_a_slow_link(input, decode_at_once(decoder, input, {DUE_THROUGHOUT_MS, false}),
                                              decode_slowly(decoder, input, gap_ms).keys());
    return 0;
}
