// The key inspector. The names come from the key-name table of key input, the
// codes from the same rule read_key() follows, so the inspector shows what a
// program reading keys gets.
#include "dialogue/inspector.h"

#include <array>
#include <optional>

#include "dialogue/event_json.h"
#include "dialogue/report_text.h"
#include "dialogue/utf8.h"
#include "keys/key_decoder.h"
#include "keys/key_input.h"
#include "keys/key_names.h"

namespace keyecho {

namespace {

constexpr std::array<std::string_view, 32> CONTROL_BYTE_NAMES{
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
};

// Ctrl+C twice in a row ends the inspector. One Ctrl+C is shown like any other
// key, and the key is the one people press to stop a program.
constexpr int END_CODE = 3;

std::string hex(unsigned value, int digits) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%0*X", digits, value);
    return text.data();
}

std::string byte_token(unsigned char byte) {
    if (byte < CONTROL_BYTE_NAMES.size()) return std::string(CONTROL_BYTE_NAMES[byte]);
    if (byte == ' ') return "SP";
    if (byte == 127) return "DEL";
    if (byte > 127) return hex(byte, 2);
    return {static_cast<char>(byte)};
}

std::string codes_text(const std::optional<KeyCodes>& codes) {
    if (!codes) return "(nothing)";
    if (codes->second < 0) return std::to_string(codes->first);
    return std::to_string(codes->first) + " " + std::to_string(codes->second);
}

std::string name_text(const ConsoleEvent& event) {
    if (!event.record.is_key_event) return "(unknown sequence)";
    std::string name = record_key_name(event.record);
    return name.empty() ? "(unknown key)" : name;
}

// What a console that delivers records says about the key itself.
std::string record_fields(const KeyRecord& record) {
    return "scan " + std::to_string(record.scan_code) + "  flags " + hex(record.control_state, 4);
}

std::optional<KeyCodes> codes_of(const ConsoleEvent& event) { return codes_for_record(event.record); }

// The byte of a terminal event that stands for a single byte, as a UTF-8
// character's bytes do; -1 for any other event.
int single_byte(const ConsoleEvent& event) {
    return event.record.is_key_event && event.source.total == 1 ? event.source.bytes[0] : -1;
}

// The line of a whole character: its name, then its codes and its bytes.
std::string character_line(const std::vector<ConsoleEvent>& events) {
    std::string codes;
    std::string bytes;
    for (const ConsoleEvent& event : events) {
        codes += (codes.empty() ? "" : " ") + codes_text(codes_of(event));
        bytes += (bytes.empty() ? "" : " ") + readable_bytes(event.source);
    }
    std::string line = character_name(events);
    // The character takes one column and may take more than one byte.
    const std::size_t extra_bytes = line.size() - utf8_characters(line);
    pad_to(line, CODES_COLUMN + extra_bytes);
    line += codes;
    pad_to(line, SOURCE_COLUMN + extra_bytes);
    return line + bytes;
}

// Whether read_event() would return at once, from what the device has
// already read where it can tell that without asking the console again.
bool event_read_ahead(ConsoleDevice& device) {
    std::size_t count = 0;
    if (device.count_held(count)) return count > 0;
    return device.count_waiting(count) && count > 0;
}

// Each line shows before the inspector waits for the next key, on a
// terminal or not, so a session can be watched through a pipe as well.
void show_gathered(OutputBuffer& lines, std::FILE* out) {
    lines.flush();
    flush_output(out);
}

} // namespace

std::string readable_bytes(const SourceBytes& source) {
    std::string text;
    for (std::size_t i = 0; i < source.kept; ++i) {
        if (i > 0) text += ' ';
        text += byte_token(source.bytes[i]);
    }
    if (source.total > source.kept) text += " ... (" + std::to_string(source.total) + " bytes)";
    return text;
}

std::string character_name(std::span<const ConsoleEvent> events) {
    std::string text;
    for (const ConsoleEvent& event : events) text += static_cast<char>(event.source.bytes[0]);
    const bool c1_control = events.size() == 2 && events[0].source.bytes[0] == 0xC2 && events[1].source.bytes[0] < 0xA0;
    return c1_control ? "U+" + hex(events[1].source.bytes[0], 4).substr(2) : text;
}

std::string told_key_name(const ConsoleEvent& event) {
    if (event.source.total == 1) return {};
    std::string told = reported_key_name(event.record);
    const KeyRecord& record = event.record;
    // A printing character says it all, Shift included, unless it came from
    // the keypad.
    const bool printing =
        record.character > ' ' && record.character < 127 &&
        (record.control_state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED | LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) == 0;
    if (told == name_text(event) || (printing && !told.starts_with("keypad "))) return {};
    return told;
}

std::string inspector_line(const ConsoleEvent& event) {
    const bool from_terminal = event.source.total > 0;
    if (!event.record.is_key_event && !from_terminal) return {};
    std::string line = name_text(event);
    pad_to(line, CODES_COLUMN);
    line += codes_text(codes_of(event));
    pad_to(line, SOURCE_COLUMN);
    line += from_terminal ? readable_bytes(event.source) : record_fields(event.record);
    if (const std::string told = told_key_name(event); !told.empty()) line += "  told as " + told;
    return line;
}

std::vector<std::string> InspectorLines::add(const ConsoleEvent& event) {
    const int byte = single_byte(event);
    std::vector<std::string> lines;
    if (!held_.empty()) {
        if (byte >= 0 && utf8_continues(held_[0].source.bytes[0], held_.size(), static_cast<unsigned char>(byte))) {
            held_.push_back(event);
            if (held_.size() < length_) return lines;
            lines.push_back(character_line(held_));
            held_.clear();
            return lines;
        }
        lines = give_up();
    }
    if (const int length = byte >= 0 ? utf8_length(static_cast<unsigned char>(byte)) : 0; length > 0) {
        held_.push_back(event);
        length_ = static_cast<std::size_t>(length);
        return lines;
    }
    if (std::string line = inspector_line(event); !line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> InspectorLines::give_up() {
    std::vector<std::string> lines;
    for (const ConsoleEvent& event : held_) lines.push_back(inspector_line(event));
    held_.clear();
    return lines;
}

namespace {

// Reads and shows keys until Ctrl+C twice in a row, or the console fails:
// the exit status. key_lines forms the lines; the protocol's changes are
// shown when shown_protocol is given.
template <typename KeyLines>
int show_keys(ConsoleDevice& device, std::FILE* out, std::FILE* err, OutputBuffer& lines, KeyLines& key_lines,
              KeyProtocol* shown_protocol) {
    bool ctrl_c_last = false;
    const auto gather = [&lines](const std::vector<std::string>& complete) {
        for (const std::string& line : complete) {
            lines.append(line);
            lines.append("\n");
        }
    };
    for (;;) {
        // A character's bytes are sent together: when the rest is not there
        // within the Escape delay, it is not coming.
        if (key_lines.waiting() && device.wait_for_record(ESC_DELAY_MS) != ConsoleDevice::Wait::RECORD)
            gather(key_lines.give_up());
        if (!lines.empty() && !event_read_ahead(device)) show_gathered(lines, out);
        ConsoleEvent event;
        if (!device.read_event(event)) {
            gather(key_lines.give_up());
            show_gathered(lines, out);
            return report_no_console(err);
        }
        if (const KeyProtocol now = device.key_protocol(); shown_protocol != nullptr && now != *shown_protocol) {
            *shown_protocol = now;
            lines.append("Key protocol: ");
            lines.append(key_protocol_name(now));
            lines.append("\n");
        }
        gather(key_lines.add(event));
        const std::optional<KeyCodes> codes = codes_of(event);
        if (!codes) continue; // releases, modifiers alone and dropped sequences do not break a pair
        const bool ctrl_c = codes->first == END_CODE && codes->second < 0;
        if (ctrl_c && ctrl_c_last) return 0;
        ctrl_c_last = ctrl_c;
    }
}

} // namespace

int run_inspector(ConsoleDevice& device, std::FILE* out, std::FILE* err, StreamWrite write, std::FILE* guide,
                  InspectorFormat format) {
    // The terminal answers keyecho's questions a moment after it is opened,
    // and nothing waits for that: the protocol starts as legacy, and its
    // change is shown before the first key read under the new one.
    KeyProtocol shown_protocol = device.key_protocol();
    const bool json = format == InspectorFormat::JSON;
    const std::array<std::FILE*, 2> told_how_to_end =
        json ? std::array<std::FILE*, 2>{guide != nullptr && guide != out ? guide : err, nullptr}
             : std::array<std::FILE*, 2>{out, guide == out ? nullptr : guide};
    for (std::FILE* stream : told_how_to_end) {
        if (stream == nullptr) continue;
        std::fprintf(stream, "Ctrl+C twice in a row ends. Key protocol: %s\n", key_protocol_name(shown_protocol));
        flush_output(stream);
    }
    if (!device.open()) return report_no_console(err);
    const bool mode_saved = device.save_mode_and_set_raw();
    // Lines gather while the keys that follow are already read: a burst of
    // keys typed ahead costs one write.
    OutputBuffer lines(out, write);
    InspectorLines text_lines;
    EventJsonLines json_lines;
    const int status = json ? show_keys(device, out, err, lines, json_lines, nullptr)
                            : show_keys(device, out, err, lines, text_lines, &shown_protocol);
    show_gathered(lines, out);
    if (mode_saved) device.restore_mode();
    device.close();
    return status;
}

} // namespace keyecho
