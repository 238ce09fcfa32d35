// The key inspector. The console's records become key events as the
// library's event read makes them (event_builder.h), and each event is shown
// by itself, so the inspector shows what a program reading keys or events
// gets.
#include "dialogue/inspector.h"

#include <array>
#include <string>
#include <vector>

#include "dialogue/event_json.h"
#include "dialogue/event_line.h"
#include "dialogue/report_text.h"
#include "keys/event_builder.h"
#include "keys/event_names.h"
#include "keys/key_decoder.h"

namespace keyecho {

namespace {

// Ctrl+C twice in a row ends the inspector. One Ctrl+C is shown like any other
// key, and the key is the one people press to stop a program.
constexpr int END_CODE = 3;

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

std::string json_line(const keyecho_event& event) { return event_json(event, event_name(event)); }

// Sees each event that gives codes: whether it makes the second Ctrl+C in a
// row. Releases, modifiers alone and unknown sequences give none, and do
// not break a pair.
class EndingPair {
public:
    bool ends(const keyecho_event& event) {
        if (event.code_count <= 0) return false;
        const bool ctrl_c = event.code_count == 1 && event.codes[0] == END_CODE;
        const bool second = ctrl_c && ctrl_c_last_;
        ctrl_c_last_ = ctrl_c;
        return second;
    }

private:
    bool ctrl_c_last_ = false;
};

// The events' lines, gathered; true when one of them ends the inspector.
class Gathered {
public:
    Gathered(OutputBuffer& lines, std::string (*line_of)(const keyecho_event&)) : lines_(lines), line_of_(line_of) {}

    bool add(const std::vector<keyecho_event>& events) {
        for (const keyecho_event& event : events) {
            if (const std::string line = line_of_(event); !line.empty()) {
                lines_.append(line);
                lines_.append("\n");
            }
            if (ending_.ends(event)) return true;
        }
        return false;
    }

private:
    OutputBuffer& lines_;
    std::string (*line_of_)(const keyecho_event&);
    EndingPair ending_;
};

// Reads and shows keys until Ctrl+C twice in a row, or the console fails:
// the exit status. The protocol's changes are shown when shown_protocol is
// given.
int show_keys(ConsoleDevice& device, std::FILE* out, std::FILE* err, OutputBuffer& lines, Gathered& gathered,
              KeyProtocol* shown_protocol) {
    EventBuilder builder;
    for (;;) {
        // A character's bytes are sent together: when the rest is not there
        // within the Escape delay, it is not coming.
        if (builder.holding() && device.wait_for_record(ESC_DELAY_MS) != ConsoleDevice::Wait::RECORD)
            gathered.add(builder.flush()); // bytes of no character: never Ctrl+C
        if (!lines.empty() && !event_read_ahead(device)) show_gathered(lines, out);
        ConsoleEvent event;
        if (!device.read_event(event)) {
            gathered.add(builder.flush());
            show_gathered(lines, out);
            return report_no_console(err);
        }
        if (const KeyProtocol now = device.key_protocol(); shown_protocol != nullptr && now != *shown_protocol) {
            *shown_protocol = now;
            lines.append("Key protocol: ");
            lines.append(key_protocol_name(now));
            lines.append("\n");
        }
        if (gathered.add(builder.add(event))) return 0;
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
    Gathered gathered(lines, json ? json_line : inspector_line);
    const int status = show_keys(device, out, err, lines, gathered, json ? nullptr : &shown_protocol);
    show_gathered(lines, out);
    if (mode_saved) device.restore_mode();
    device.close();
    return status;
}

} // namespace keyecho
