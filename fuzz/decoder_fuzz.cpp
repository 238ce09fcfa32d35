// Fuzz target for the terminal decoder: arbitrary bytes, arriving in
// arbitrary pieces, decoded the way the POSIX console device decodes its
// buffer: the head of the pending bytes is decoded, the bytes a result
// consumed are dropped, and NEED_MORE means wait for the terminal to send
// more (or for the head's delay to run out, which settles it).
//
// Input layout:
//   byte 0       the terminal's erase character (127 when the byte is 128 or
//                more); from 192 on, the terminal is st, with its own rows
//   byte 1       how many of the last bytes are the arrival plan
//   bytes 2..    what the terminal sends
//   last bytes   the arrival plan, one byte a step: the low 5 bits are how many
//                more bytes arrive (0: none, time only passes), the top 3 bits
//                how long the head of the buffer has been waiting at that step
//
// Terminal replies ("\x1b[?...c" and the like) are decoded along with the
// keys; they must come out the same however the bytes arrive, too.
//
// Every input is decoded three ways: all at once; in the planned pieces with
// no time passing; and in the planned pieces with the planned waits. A broken
// invariant aborts with a message on stderr.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "keys/escape_sequences.h"
#include "keys/key_decoder.h"

namespace {

using keyecho::DecodeResult;
using keyecho::ESC_DELAY_MS;
using keyecho::KeyDecoder;
using keyecho::KeyRecord;
using keyecho::MAX_DELAY_MS;
using keyecho::MAX_SEQUENCE_BYTES;
using keyecho::REPLY_DELAY_MS;
using keyecho::TerminalReply;

[[noreturn]] void fail(const char* what, std::size_t at) {
    std::fprintf(stderr, "decoder invariant broken at input byte %zu: %s\n", at, what);
    std::abort();
}

void require(bool holds, const char* what, std::size_t at) {
    if (!holds) fail(what, at);
}

// Waits a plan step can give the head of the buffer: mostly none, and the
// values either side of the delays that settle an incomplete sequence (the
// Escape delay, and the longer one for a terminal's reply).
constexpr std::array<int, 8> PLANNED_WAITS_MS = {
    0, 0, 1, ESC_DELAY_MS - 1, ESC_DELAY_MS, REPLY_DELAY_MS - 1, REPLY_DELAY_MS, MAX_DELAY_MS};

// A key (or a reply) and the input bytes that made it.
struct DecodedKey {
    std::size_t begin;
    std::size_t end;
    DecodeResult::Status status;
    KeyRecord record;
    TerminalReply reply;
    friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// The console device's side of decoding, reduced to its buffer: the input
// arrives into it piece by piece and is decoded from its head.
class PendingBytes {
public:
    PendingBytes(const KeyDecoder& decoder, std::span<const unsigned char> input) : decoder_(decoder), input_(input) {}

    // count more bytes of the input arrive (fewer at its end).
    void arrive(std::size_t count) { arrived_ += std::min(count, input_.size() - arrived_); }
    void arrive_all() { arrived_ = input_.size(); }
    bool all_arrived() const { return arrived_ == input_.size(); }

    // Decodes from the head until the pending bytes run out or start an
    // incomplete sequence that waited_ms does not yet settle.
    void decode(int waited_ms) {
        while (consumed_ < arrived_) {
            const std::span<const unsigned char> pending = input_.subspan(consumed_, arrived_ - consumed_);
            const DecodeResult result = decoder_.decode(pending, waited_ms);
            check(result, pending.size(), waited_ms);
            if (result.status == DecodeResult::NEED_MORE) return;
            if (result.status == DecodeResult::KEY)
                keys_.push_back({consumed_, consumed_ + result.consumed, result.status, result.record, {}});
            if (result.status == DecodeResult::REPLY)
                keys_.push_back({consumed_, consumed_ + result.consumed, result.status, {}, result.reply});
            consumed_ += result.consumed;
        }
    }

    // Nothing more will come: whatever is pending must be decoded now.
    void settle() {
        require(all_arrived(), "settled before the whole input arrived", consumed_);
        decode(MAX_DELAY_MS);
        require(consumed_ == input_.size(), "bytes left over after the final settle", consumed_);
    }

    const std::vector<DecodedKey>& keys() const { return keys_; }

private:
    void check(const DecodeResult& result, std::size_t pending, int waited_ms) const {
        switch (result.status) {
        case DecodeResult::NEED_MORE:
            require(result.consumed == 0, "NEED_MORE consumed bytes", consumed_);
            require(waited_ms < result.settles_after_ms, "NEED_MORE although the delay has run out", consumed_);
            require(result.settles_after_ms >= ESC_DELAY_MS && result.settles_after_ms <= MAX_DELAY_MS,
                    "NEED_MORE with a delay out of bounds", consumed_);
            // The device holds at most this much of an incomplete sequence;
            // more would let a stream of sequence bytes fill its buffer.
            require(pending <= MAX_SEQUENCE_BYTES, "NEED_MORE with more than MAX_SEQUENCE_BYTES pending", consumed_);
            return;
        case DecodeResult::KEY:
            require(result.record.is_key_event && result.record.key_down, "a key that is no key press", consumed_);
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

    KeyDecoder decoder_;
    std::span<const unsigned char> input_;
    std::size_t arrived_ = 0;
    std::size_t consumed_ = 0;
    std::vector<DecodedKey> keys_;
};

std::vector<DecodedKey> decode_at_once(const KeyDecoder& decoder, std::span<const unsigned char> input) {
    PendingBytes bytes(decoder, input);
    bytes.arrive_all();
    bytes.decode(0);
    bytes.settle();
    return bytes.keys();
}

// With honour_waits false no time passes between the pieces, so no sequence
// is settled before the end.
std::vector<DecodedKey> decode_in_pieces(const KeyDecoder& decoder, std::span<const unsigned char> input,
                                         std::span<const unsigned char> plan, bool honour_waits) {
    PendingBytes bytes(decoder, input);
    for (const unsigned char step : plan) {
        bytes.arrive(step & 0x1f);
        bytes.decode(honour_waits ? PLANNED_WAITS_MS[step >> 5] : 0);
    }
    bytes.arrive_all();
    bytes.decode(0);
    bytes.settle();
    return bytes.keys();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned char erase_char = data[0] < 0x80 ? data[0] : 127;
    const KeyDecoder decoder(erase_char, ESC_DELAY_MS, keyecho::family_sequences(data[0] >= 0xc0 ? "st" : nullptr));
    const std::size_t plan_length = std::min<std::size_t>(data[1], size - 2);
    const std::span<const unsigned char> input(data + 2, size - 2 - plan_length);
    const std::span<const unsigned char> plan(data + size - plan_length, plan_length);

    const std::vector<DecodedKey> whole = decode_at_once(decoder, input);

    // Where the bytes are split must not change the keys: the decoder asks
    // for more rather than guess while a sequence may still be arriving.
    // Only keys and replies are compared: a run of bytes that makes neither
    // may be discarded in one piece or in several.
    const std::vector<DecodedKey> pieces = decode_in_pieces(decoder, input, plan, false);
    if (pieces != whole) {
        const std::size_t n = std::min(pieces.size(), whole.size());
        std::size_t first_difference = 0;
        while (first_difference < n && pieces[first_difference] == whole[first_difference]) ++first_difference;
        const std::size_t at = first_difference < whole.size() ? whole[first_difference].begin : input.size();
        fail("keys differ when the bytes arrive in pieces", at);
    }

    // With waits the keys may differ (a sequence settled early is a different
    // key), but every invariant checked in PendingBytes still holds.
    decode_in_pieces(decoder, input, plan, true);
    return 0;
}
