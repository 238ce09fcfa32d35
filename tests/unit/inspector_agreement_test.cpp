// keyecho --keys, keyecho --keys --json and keyecho --check on the same
// bytes: each shows the same codes, and where --keys and --check tell the key
// as the terminal told it, that is the name the JSON line gives the event.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "dialogue/inspector.h"
#include "dialogue/survey.h"
#include "support/captured_file.h"
#include "support/terminal_events.h"

namespace keyecho {
namespace {

// A terminal that has sent the records of one key press's bytes, all held
// at once, and is gone once they are read.
class SentOnce final : public ConsoleDevice {
public:
    explicit SentOnce(const std::string& bytes) {
        for (const ConsoleEvent& record : testing::events_for(bytes)) records_.push_back(record);
    }

    bool open() override { return true; }
    void close() override {}
    bool save_mode_and_set_raw() override { return false; }
    void restore_mode() override {}
    bool read_record(KeyRecord& record) override {
        ConsoleEvent event;
        if (!read_event(event)) return false;
        record = event.record;
        return true;
    }
    bool read_event(ConsoleEvent& event) override {
        if (records_.empty()) return false;
        event = records_.front();
        records_.pop_front();
        return true;
    }
    Wait wait_for_record(int /*timeout_ms*/) override { return records_.empty() ? Wait::FAILED : Wait::RECORD; }
    bool count_waiting(std::size_t& count) override { return count_held(count); }
    bool count_held(std::size_t& count) override {
        count = records_.size();
        return true;
    }
    bool peek_waiting(std::span<KeyRecord> /*into*/, std::size_t& copied) override {
        copied = 0;
        return true;
    }
    int input_descriptor() const override { return -1; }
    int wait_limit_ms() override { return -1; }
    KeyProtocol key_protocol() override { return KeyProtocol::LEGACY; }

private:
    std::deque<ConsoleEvent> records_;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t from = 0, end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// The fields of a line written in columns: its parts between runs of two
// spaces or more.
std::vector<std::string> columns_of(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t from = line.find_first_not_of(' '); from != std::string::npos;) {
        const std::size_t gap = line.find("  ", from);
        fields.push_back(line.substr(from, gap - from));
        from = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
    }
    return fields;
}

// What --keys shows for the bytes: the lines after the first, without the
// line that says there is no console any more.
std::vector<std::string> inspector_lines(const std::string& bytes, InspectorFormat format) {
    SentOnce terminal(bytes);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    run_inspector(terminal, out, err, write_to_stream, nullptr, format);
    testing::read_back(err);
    std::vector<std::string> lines = lines_of(testing::read_back(out));
    if (format == InspectorFormat::TEXT && !lines.empty()) lines.erase(lines.begin());
    return lines;
}

// The line --check writes for the first key it asks for (F1) when the bytes
// are pressed for it.
std::string survey_line(const std::string& bytes) {
    SentOnce terminal(bytes);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    SurveySettings settings;
    settings.groups = group_bit(SurveyGroup::FUNCTION);
    run_survey(terminal, settings, out, nullptr, err);
    testing::read_back(err);
    const std::vector<std::string> lines = lines_of(testing::read_back(out));
    return lines.size() > 1 ? lines[1] : "";
}

// A field of a JSON line: the text between "key": and the end of its value.
std::string json_field(const std::string& line, const std::string& key, char end) {
    const std::size_t from = line.find("\"" + key + "\":");
    if (from == std::string::npos) return "(none)";
    const std::size_t start = from + key.size() + 3 + (end == '"' || end == ']' ? 1 : 0);
    return line.substr(start, line.find(end, start) - start);
}

// The JSON codes as --keys writes codes: separated by spaces.
std::string spaced(std::string codes) {
    for (char& c : codes)
        if (c == ',') c = ' ';
    return codes;
}

// "told as" and what follows, where a line has it.
std::string told_of(const std::vector<std::string>& fields) {
    const std::string prefix = "told as ";
    return !fields.empty() && fields.back().starts_with(prefix) ? fields.back().substr(prefix.size()) : "";
}

struct Case {
    const char* what;
    std::string bytes;
    const char* codes; // "" for none
    const char* name;  // what --keys names the codes by
    const char* told;  // the key as told, where it says more
};

TEST(KeysJsonAndCheckAgree, OnTheCodesAndTheKeyAsTold) {
    const Case cases[] = {
        {"legacy", "\x1b[1;5P", "0 94", "Ctrl+F1", ""},
        {"legacy control byte", "\x01", "1", "Ctrl+A", ""},
        {"modifyOtherKeys", "\x1b[27;5;9~", "0 148", "Ctrl+Tab", ""},
        {"modifyOtherKeys with Shift", "\x1b[27;6;65~", "1", "Ctrl+A", "Ctrl+Shift+A"},
        {"kitty CSI u", "\x1b[97;6u", "1", "Ctrl+A", "Ctrl+Shift+A"},
        {"kitty Ctrl+Enter", "\x1b[13;5u", "10", "Ctrl+J", "Ctrl+Enter"},
        {"kitty Super", "\x1b[97;9u", "97", "a", "Super+A"},
        {"UTF-8 \xc3\xa9", "\xc3\xa9", "195 169", "\xc3\xa9", ""},
        {"UTF-8 \xe2\x82\xac", "\xe2\x82\xac", "226 130 172", "\xe2\x82\xac", ""},
        {"broken UTF-8", "\xe2\x82", "226 130", "byte 0xE2, byte 0x82", ""},
        {"unknown sequence", "\x1b[99x", "", "(unknown sequence)", ""},
        {"keypad via SS3", "\x1bOp", "48", "0", "keypad 0"},
        {"keypad Enter via SS3", "\x1bOM", "13", "keypad Enter", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string codes_shown = *c.codes != '\0' ? c.codes : "(nothing)";

        const std::vector<std::string> text = inspector_lines(c.bytes, InspectorFormat::TEXT);
        ASSERT_EQ(text.size(), 1U) << ::testing::PrintToString(text);
        const std::vector<std::string> line = columns_of(text[0]);
        ASSERT_GE(line.size(), 2U) << text[0];
        EXPECT_EQ(line[0], c.name) << text[0];
        EXPECT_TRUE(line[1] == codes_shown || line[1].starts_with(codes_shown + " ")) << text[0];
        EXPECT_EQ(told_of(line), c.told) << text[0];

        const std::vector<std::string> json = inspector_lines(c.bytes, InspectorFormat::JSON);
        ASSERT_EQ(json.size(), 1U) << ::testing::PrintToString(json);
        EXPECT_EQ(spaced(json_field(json[0], "codes", ']')), c.codes) << json[0];
        if (*c.told != '\0') {
            EXPECT_EQ(json_field(json[0], "name", '"'), c.told) << json[0];
        }

        const std::string check = survey_line(c.bytes);
        const std::vector<std::string> verdict = columns_of(check);
        ASSERT_GE(verdict.size(), 3U) << check;
        EXPECT_EQ(verdict[0], "F1") << check;
        EXPECT_EQ(verdict[1], *c.codes != '\0' ? "arrives as " + std::string(c.name) : "gives nothing") << check;
        EXPECT_EQ(verdict[2], codes_shown) << check;
        EXPECT_EQ(told_of(verdict), c.told) << check;
    }
}

} // namespace
} // namespace keyecho
