// Fuzz target for key events: a terminal's bytes decoded into records as the
// console device hands them to key input (each record with the bytes it came
// from, bytes that make no key as a record of no key event, the terminal's
// replies kept apart), and the records made into events by the event
// builder, as key input makes them, then flushed at the end.
//
// Input layout:
//   byte 0     the terminal's erase character (127 when the byte is 128 or
//              more); from 192 on, the terminal is st, with its own rows
//   byte 1     bit 0 set: the decoder tells releases and repeats. Bits 1-7,
//              when not 0: the builder is flushed before every record whose
//              index is a multiple of them, as when the rest of a character
//              had not come by the time it was read
//   bytes 2..  what the terminal sends
//
// For every input:
//  - the events' codes, in order, are the codes the records give one by one
//    (a character told only as a code point gives its UTF-8 bytes), and the
//    codes the event queue hands out; with code page 437 the events are
//    the same but for their codes: a text event's codes are one byte (or
//    its key's code pair), and a record of ASCII gives the codes it gives
//    without a code page;
//  - an event's text is Unicode, and a key typed with Ctrl or Alt types none;
//  - added the byte read's way (its read's first event as its codes
//    alone), the records give the same codes and the other events whole;
//  - no record is lost or made up: a record's codes lie within one event,
//    and the events' bytes are the records' bytes, in order, every one
//    counted; an unknown sequence has neither codes nor text.
// A broken invariant aborts with a message on stderr.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keyecho/console.h"
#include "keys/code_pages.h"
#include "keys/console_device.h"
#include "keys/escape_sequences.h"
#include "keys/event_builder.h"
#include "keys/event_queue.h"
#include "keys/key_decoder.h"
#include "keys/key_input.h"
#include "keys/key_record.h"
#include "keys/key_stream.h"
#include "keys/utf8_code_points.h"

namespace {

using keyecho::ConsoleEvent;
using keyecho::DecodeResult;
using keyecho::EventBuilder;
using keyecho::KeyDecoder;
using keyecho::KeyRecord;
using keyecho::KeyStream;

constexpr int CODE_PAGE = 437;

[[noreturn]] void fail(const char* what, std::size_t at) {
    std::fprintf(stderr, "event invariant broken at record %zu: %s\n", at, what);
    std::abort();
}

void require(bool holds, const char* what, std::size_t at) {
    if (!holds) fail(what, at);
}

// The bytes a record came from, as the device keeps them.
keyecho::SourceBytes source_of(std::span<const unsigned char> bytes) {
    keyecho::SourceBytes source;
    source.kept = std::min(bytes.size(), source.bytes.size());
    source.total = bytes.size();
    std::copy_n(bytes.begin(), source.kept, source.bytes.begin());
    return source;
}

// The records the console device gives for the bytes, all arrived at once
// and then nothing more, with where in the bytes each came from. A sequence
// too long to hold is dropped in pieces and given as one record once it is
// over.
class DeviceRecords {
public:
    DeviceRecords(const KeyDecoder& decoder, std::span<const unsigned char> input) : stream_(decoder), input_(input) {
        for (std::size_t arrived = 0; arrived < input.size();) {
            const std::size_t taken = stream_.push(input.subspan(arrived), KeyStream::Clock::time_point{});
            arrived += taken;
            if (taken == 0) {
                decode(false);
                require(stream_.has_room(), "a full stream that decoding does not empty", records_.size());
            }
        }
        decode(false);
        decode(true);
    }

    const std::vector<ConsoleEvent>& records() const { return records_; }
    // The bytes the records came from, in order.
    const std::vector<unsigned char>& sources() const { return sources_; }

private:
    void decode(bool settled) {
        for (;;) {
            const DecodeResult result = settled ? stream_.next_settled() : stream_.next({}, 0);
            if (!result.continues_dropped || result.status == DecodeResult::NEED_MORE) end_dropped_if_over();
            if (result.status == DecodeResult::NEED_MORE) return;
            const std::span<const unsigned char> bytes = input_.subspan(consumed_, result.consumed);
            consumed_ += result.consumed;
            const bool nothing = result.status == DecodeResult::NOTHING;
            if (nothing && (result.continues_dropped || stream_.decoder().inside_overlong_sequence())) {
                dropped_.insert(dropped_.end(), bytes.begin(), bytes.end());
                end_dropped_if_over();
            } else if (result.status == DecodeResult::KEY || nothing) {
                add(nothing ? KeyRecord{false, false, 0, 0, 0} : result.record, bytes);
            }
        }
    }

    void end_dropped_if_over() {
        if (dropped_.empty() || stream_.decoder().inside_overlong_sequence()) return;
        add(KeyRecord{false, false, 0, 0, 0}, dropped_);
        dropped_.clear();
    }

    void add(const KeyRecord& record, std::span<const unsigned char> bytes) {
        records_.push_back({record, source_of(bytes)});
        sources_.insert(sources_.end(), bytes.begin(), bytes.end());
    }

    KeyStream stream_;
    std::span<const unsigned char> input_;
    std::size_t consumed_ = 0;
    std::vector<unsigned char> dropped_;
    std::vector<ConsoleEvent> records_;
    std::vector<unsigned char> sources_;
};

std::vector<int> codes_of(const keyecho_event& event) { return {event.codes, event.codes + event.code_count}; }

bool is_unicode(unsigned long c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// What holds for every event, whatever the code page.
void require_well_formed(const keyecho_event& event, std::size_t at) {
    require(event.size == sizeof event, "an event of another size", at);
    require(event.code_count >= 0 && event.code_count <= static_cast<int>(std::size(event.codes)),
            "a code count out of range", at);
    for (int i = 0; i < static_cast<int>(std::size(event.codes)); ++i) {
        const int code = event.codes[i];
        require(i < event.code_count ? code >= 0 && code <= 255 : code == -1, "a code out of range", at);
    }
    require(event.text_count >= 0 && event.text_count <= static_cast<int>(std::size(event.text)),
            "a text count out of range", at);
    require(std::all_of(event.text, event.text + event.text_count, is_unicode), "text that is no Unicode", at);
    const bool chord = (event.modifiers & (KEYECHO_MOD_CTRL | KEYECHO_MOD_ALT)) != 0;
    require(!(event.type == KEYECHO_EVENT_KEY && chord && event.text_count > 0), "a Ctrl or Alt chord with text", at);
    require(event.type != KEYECHO_EVENT_UNKNOWN || (event.code_count == 0 && event.text_count == 0),
            "an unknown sequence with codes or text", at);
}

// Everything but the codes, which the code page changes.
bool same_but_codes(const keyecho_event& a, const keyecho_event& b) {
    return a.type == b.type && a.kind == b.kind && a.key == b.key && a.modifiers == b.modifiers &&
           std::equal(a.text, a.text + a.text_count, b.text, b.text + b.text_count) && a.byte_count == b.byte_count &&
           std::equal(std::begin(a.bytes), std::end(a.bytes), std::begin(b.bytes)) && a.columns == b.columns &&
           a.rows == b.rows;
}

bool is_code_pair(const keyecho_event& event) {
    return event.code_count == 2 && (event.codes[0] == 0 || event.codes[0] == 224);
}

bool is_ascii(const KeyRecord& record) { return record.character < 0x80 && record.unicode < 0x80; }

// The same records through two builders, one without a code page and one
// with CODE_PAGE (set only around its calls).
class TwoPages {
public:
    // record: the record added, nullptr for a flush.
    template <typename Step> void step(Step&& made_by, const KeyRecord* record, std::size_t at) {
        const std::vector<keyecho_event> plain = made_by(plain_);
        keyecho::set_current_code_page(CODE_PAGE);
        const std::vector<keyecho_event> paged = made_by(paged_);
        keyecho::set_current_code_page(0);
        require(plain.size() == paged.size(), "a code page changes how many events", at);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            require_well_formed(plain[i], at);
            require_well_formed(paged[i], at);
            require(same_but_codes(plain[i], paged[i]), "a code page changes more than the codes", at);
            // A key with a code pair keeps it, whatever text the terminal
            // told beside it (kitty's text for a keypad key without Num Lock).
            require(paged[i].text_count == 0 || paged[i].code_count == 1 || is_code_pair(paged[i]),
                    "a text event not one byte in a code page", at);
        }
        // A record's own event comes last: a character broken off comes before it.
        if (record && is_ascii(*record) && !plain.empty())
            require(codes_of(plain.back()) == codes_of(paged.back()), "a code page changes ASCII codes", at);
        events_.insert(events_.end(), plain.begin(), plain.end());
    }

    const std::vector<keyecho_event>& events() const { return events_; }

private:
    EventBuilder plain_;
    EventBuilder paged_;
    std::vector<keyecho_event> events_;
};

// The byte read's codes for each record, and where each record's start in
// them.
struct RecordCodes {
    std::vector<int> codes;
    std::vector<std::size_t> starts; // one more than the records: the end
};

// A terminal's key press that types a character it told only as a code
// point (no byte, no code pair), Ctrl and Alt not held: the byte read gets
// that character's UTF-8 bytes.
bool types_told_character(const KeyRecord& record) {
    const std::uint32_t chords = keyecho::LEFT_CTRL_PRESSED | keyecho::RIGHT_CTRL_PRESSED | keyecho::LEFT_ALT_PRESSED |
                                 keyecho::RIGHT_ALT_PRESSED;
    const char32_t c = record.unicode;
    const bool printable = c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && c <= 0x10FFFF;
    return record.is_key_event && record.key_down && record.character == 0 && printable &&
           (record.control_state & chords) == 0;
}

RecordCodes record_codes(const std::vector<ConsoleEvent>& records) {
    RecordCodes all;
    for (const ConsoleEvent& r : records) {
        all.starts.push_back(all.codes.size());
        if (const std::optional<keyecho::KeyCodes> codes = keyecho::codes_for_record(r.record)) {
            all.codes.push_back(codes->first);
            if (codes->second != -1) all.codes.push_back(codes->second);
        } else if (types_told_character(r.record)) {
            std::string bytes;
            keyecho::append_utf8(bytes, r.record.unicode);
            for (const char b : bytes) all.codes.push_back(static_cast<unsigned char>(b));
        }
    }
    all.starts.push_back(all.codes.size());
    return all;
}

// The events give the records' codes, each record's within one event, and
// the event queue gives them all to the byte read.
void require_codes_kept(const std::vector<keyecho_event>& events, const std::vector<ConsoleEvent>& records) {
    const RecordCodes expected = record_codes(records);
    std::vector<int> codes;
    std::vector<std::size_t> event_ends;
    for (const keyecho_event& e : events) {
        codes.insert(codes.end(), e.codes, e.codes + e.code_count);
        event_ends.push_back(codes.size());
    }
    require(codes == expected.codes, "the events' codes are not the records' codes", records.size());
    for (std::size_t r = 0; r + 1 < expected.starts.size(); ++r) {
        const std::size_t begin = expected.starts[r];
        const std::size_t end = expected.starts[r + 1];
        const bool split = std::any_of(event_ends.begin(), event_ends.end(),
                                       [&](std::size_t boundary) { return boundary > begin && boundary < end; });
        require(!split, "a record's codes split over events", r);
    }
    keyecho::EventQueue queue;
    queue.back() = events;
    std::vector<int> read;
    while (const std::optional<int> code = queue.next_code()) read.push_back(*code);
    require(read == codes, "the byte read gives other codes than the events", records.size());
}

// The events' bytes are the records' bytes, in order, each counted once.
void require_bytes_kept(const std::vector<keyecho_event>& events, const std::vector<unsigned char>& sources) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const keyecho_event& e = events[i];
        require(e.byte_count <= sources.size() - offset, "an event with more bytes than the records brought", i);
        const std::size_t kept = std::min(e.byte_count, sizeof e.bytes);
        require(std::equal(e.bytes, e.bytes + kept, sources.begin() + static_cast<std::ptrdiff_t>(offset)),
                "an event's bytes are not its records' bytes", i);
        offset += e.byte_count;
    }
    require(offset == sources.size(), "bytes of records that made no event", events.size());
}

// The byte read's way through the same records, flushed where the others
// were: each record that starts a read (nothing held) goes as the byte read
// adds it, whose first event is made as its codes alone. Those are the
// whole event's codes, and every other event is the whole event.
void require_byte_read_events(const std::vector<ConsoleEvent>& records, std::size_t flush_every,
                              const std::vector<keyecho_event>& whole) {
    EventBuilder builder;
    std::vector<keyecho_event> events;
    std::vector<bool> first_of_read;
    bool awaiting_first = false;
    const auto mark_from = [&](std::size_t from) {
        for (std::size_t i = from; i < events.size(); ++i) {
            first_of_read.push_back(awaiting_first);
            awaiting_first = false;
        }
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (flush_every != 0 && i % flush_every == 0) {
            const std::size_t from = events.size();
            builder.flush(events);
            mark_from(from);
        }
        const std::size_t from = events.size();
        if (!builder.holding()) {
            awaiting_first = true;
            builder.add_for_codes(records[i], events);
        } else {
            builder.add(records[i], events);
        }
        mark_from(from);
    }
    const std::size_t from = events.size();
    builder.flush(events);
    mark_from(from);
    require(events.size() == whole.size(), "the byte read's way makes other events", events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        require(codes_of(events[i]) == codes_of(whole[i]), "the byte read's way gives other codes", i);
        require(first_of_read[i] || same_but_codes(events[i], whole[i]), "the byte read's way changes an event", i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned char erase_char = data[0] < 0x80 ? data[0] : 127;
    KeyDecoder decoder(erase_char, keyecho::ESC_DELAY_MS, keyecho::family_sequences(data[0] >= 0xc0 ? "st" : nullptr));
    decoder.report_key_events((data[1] & 1) != 0);
    const std::size_t flush_every = data[1] >> 1;

    const DeviceRecords device(decoder, std::span(data + 2, size - 2));
    const std::vector<ConsoleEvent>& records = device.records();
    TwoPages pages;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (flush_every != 0 && i % flush_every == 0)
            pages.step([](EventBuilder& builder) { return builder.flush(); }, nullptr, i);
        pages.step([&](EventBuilder& builder) { return builder.add(records[i]); }, &records[i].record, i);
    }
    pages.step([](EventBuilder& builder) { return builder.flush(); }, nullptr, records.size());

    require_codes_kept(pages.events(), records);
    require_byte_read_events(records, flush_every, pages.events());
    require_bytes_kept(pages.events(), device.sources());
    return 0;
}
