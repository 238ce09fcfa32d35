// The terminal decoder: what each terminal family sends, turned into the codes
// read_key() hands out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "keys/key_decoder.h"
#include "keys/terminal_modes.h"
#include "support/stream_feeder.h"

namespace keyecho {
namespace {

using testing::Codes;
using testing::ERASE_127;
using testing::Feeder;

Codes decode_whole(const std::string& bytes, unsigned char erase = ERASE_127, const char* term = nullptr) {
    Feeder feeder(erase, term);
    feeder.feed(bytes);
    return feeder.finish();
}

Codes decode_byte_by_byte(const std::string& bytes) {
    Feeder feeder;
    for (const char b : bytes) feeder.feed(std::string(1, b));
    return feeder.finish();
}

struct SequenceCase {
    const char* family;
    std::string bytes;
    Codes codes;
};

const SequenceCase SEQUENCES[] = {
    // xterm: normal and application cursor keys, ";m" modifiers.
    {"xterm", "\x1b[A", {224, 72}},
    {"xterm", "\x1b[B", {224, 80}},
    {"xterm", "\x1b[C", {224, 77}},
    {"xterm", "\x1b[D", {224, 75}},
    {"xterm", "\x1bOA", {224, 72}},
    {"xterm", "\x1bOD", {224, 75}},
    {"xterm", "\x1b[H", {224, 71}},
    {"xterm", "\x1b[F", {224, 79}},
    {"xterm", "\x1bOH", {224, 71}},
    {"xterm", "\x1bOF", {224, 79}},
    {"xterm", "\x1b[1;2A", {224, 72}},
    {"xterm", "\x1b[1;5A", {224, 141}},
    {"xterm", "\x1b[1;3A", {0, 152}},
    {"xterm", "\x1b[1;7B", {0, 160}},  // Ctrl+Alt: Alt wins
    {"xterm", "\x1b[1;9C", {224, 77}}, // Super (xterm's Meta bit) reads as not held
    {"xterm", "\x1b[1;33C", {0, 157}}, // Meta counts as Alt
    {"xterm", "\x1b[1;6D", {224, 115}},
    {"xterm", "\x1b[1;5H", {224, 119}},
    {"xterm", "\x1b[1;3F", {0, 159}},
    {"xterm", "\x1b[2~", {224, 82}},
    {"xterm", "\x1b[3~", {224, 83}},
    {"xterm", "\x1b[5~", {224, 73}},
    {"xterm", "\x1b[6~", {224, 81}},
    {"xterm", "\x1b[3;5~", {224, 147}},
    {"xterm", "\x1b[5;5~", {224, 134}},
    {"xterm", "\x1b[6;3~", {0, 161}},
    {"xterm", "\x1bOP", {0, 59}},
    {"xterm", "\x1bOS", {0, 62}},
    {"xterm", "\x1b[1;2P", {0, 84}},
    {"xterm", "\x1b[1;5Q", {0, 95}},
    {"xterm", "\x1b[1;5R", {0, 96}}, // Ctrl+F3, not a cursor position report
    {"xterm", "\x1b[1;3S", {0, 107}},
    {"xterm", "\x1bO5P", {0, 94}},
    {"xterm", "\x1b[15~", {0, 63}},
    {"xterm", "\x1b[17~", {0, 64}},
    {"xterm", "\x1b[21~", {0, 68}},
    {"xterm", "\x1b[15;2~", {0, 88}},
    {"xterm", "\x1b[21;5~", {0, 103}},
    {"xterm", "\x1b[23~", {224, 133}},
    {"xterm", "\x1b[24~", {224, 134}},
    {"xterm", "\x1b[23;2~", {224, 135}},
    {"xterm", "\x1b[24;5~", {224, 138}},
    {"xterm", "\x1b[23;3~", {224, 139}},
    {"xterm", "\x1b[Z", {0, 15}},
    // VT220 editing keys and F-keys.
    {"vt220", "\x1b[1~", {224, 71}},
    {"vt220", "\x1b[4~", {224, 79}},
    {"vt220", "\x1b[11~", {0, 59}},
    {"vt220", "\x1b[14~", {0, 62}},
    {"vt220", "\x1b[20~", {0, 67}},
    // rxvt and urxvt.
    {"rxvt", "\x1b[7~", {224, 71}},
    {"rxvt", "\x1b[8~", {224, 79}},
    {"rxvt", "\x1b[a", {224, 72}},
    {"rxvt", "\x1b[d", {224, 75}},
    {"rxvt", "\x1bOa", {224, 141}},
    {"rxvt", "\x1bOc", {224, 116}},
    {"rxvt", "\x1b[2$", {224, 82}},
    {"rxvt", "\x1b[5^", {224, 134}},
    {"rxvt", "\x1b[7@", {224, 119}},
    {"rxvt", "\x1b[8^", {224, 117}},
    {"rxvt", "\x1b[25~", {0, 86}},
    {"rxvt", "\x1b[34~", {0, 93}},
    {"rxvt", "\x1b[23$", {224, 135}},
    {"rxvt", "\x1b[24$", {224, 136}},
    {"rxvt", "\x1b[11^", {0, 94}},
    {"rxvt", "\x1b[24^", {224, 138}},
    {"rxvt", "\x1b\x1b[A", {0, 152}},
    {"rxvt", "\x1b\x1b[5~", {0, 153}},
    {"rxvt", "\x1b\x1bOP", {0, 104}},
    // The Linux console.
    {"linux", "\x1b[[A", {0, 59}},
    {"linux", "\x1b[[C", {0, 61}},
    {"linux", "\x1b[[E", {0, 63}},
    {"linux", "\x1b[1~", {224, 71}},
    // screen and tmux.
    {"screen", "\x1b[4~", {224, 79}},
    {"screen", "\x1bOA", {224, 72}},
    {"tmux", "\x1b[1;5D", {224, 115}},
    // The keypad in application mode.
    {"keypad", "\x1bOM", {13}},
    {"keypad", "\x1bOo", {'/'}},
    {"keypad", "\x1bOj", {'*'}},
    {"keypad", "\x1bOp", {'0'}},
    {"keypad", "\x1bOy", {'9'}},
    {"keypad", "\x1b\x1bOM", {0, 166}},
    {"keypad", "\x1bO5o", {0, 149}},
    {"keypad", "\x1bO3o", {0, 164}},
    // mlterm: a 0 before the modifiers.
    {"mlterm", "\x1bO0;5w", {0, 119}},
    {"mlterm", "\x1bO0;5x", {0, 141}},
    {"mlterm", "\x1bO0;5s", {0, 118}},
    {"mlterm", "\x1bO0;2o", {'/'}},
    {"mlterm", "\x1bO0;5o", {0, 149}},
    {"mlterm", "\x1bO0;3o", {0, 164}},
    {"mlterm", "\x1b[0;5A", {224, 141}},
    // F1-F4 with a modifier as CSI 'O', the modifier and SS3's letter.
    {"csi-o", "\x1b[O3P", {0, 104}},
    {"csi-o", "\x1b[O3Q", {0, 105}},
    {"csi-o", "\x1b[O3R", {0, 106}},
    {"csi-o", "\x1b[O3S", {0, 107}},
    {"csi-o", "\x1b[O5P", {0, 94}},
    {"csi-o", "\x1b[O2S", {0, 87}},
    {"csi-o", "\x1b\x1b[O5Q", {0, 105}},
    // Shift leaves the keypad's characters as they are, unlike the main keys'.
    {"keypad", "\x1bO2o", {'/'}},
    {"keypad", "\x1bO2j", {'*'}},
    {"keypad", "\x1bO2m", {'-'}},
    {"keypad", "\x1bO2k", {'+'}},
    {"keypad", "\x1bO2n", {'.'}},
    {"keypad", "\x1bO2w", {'7'}},
    {"keypad", "\x1bO2M", {13}},
};

TEST(KeyDecoder, SequencesOfEachTerminalFamily) {
    for (const SequenceCase& c : SEQUENCES) {
        EXPECT_EQ(decode_whole(c.bytes), c.codes) << c.family << " " << c.bytes.substr(1);
        // With a character after it, nothing is held back or merged.
        Codes then_x = c.codes;
        then_x.push_back('x');
        EXPECT_EQ(decode_whole(c.bytes + "x"), then_x) << c.family << " " << c.bytes.substr(1);
    }
}

// The application keypad's digit sequences are the keypad's arrows on st,
// which types its digits as digits; everywhere else they are the digits.
TEST(KeyDecoder, TerminalFamilyReadsItsOwnSequences) {
    const struct {
        const char* term;
        std::string bytes;
        Codes codes;
    } cases[] = {
        {"st-256color", "\x1bOx", {0, 72}},  {"st", "\x1bOt", {0, 75}},
        {"st-256color", "\x1bOv", {0, 77}},  {"st-256color", "\x1bOr", {0, 80}},
        {"st-256color", "\x1bOy", {'9'}},    {"st-256color", "\x1b[3~", {224, 83}},
        {"xterm-256color", "\x1bOx", {'8'}}, {"stterm-256color", "\x1bOx", {'8'}},
        {"screen", "\x1bOr", {'2'}},         {nullptr, "\x1bOt", {'4'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_whole(c.bytes, ERASE_127, c.term), c.codes)
            << (c.term ? c.term : "unset") << " " << c.bytes.substr(1);
}

// Where the terminal's answers name it as one that sends Ctrl with the
// arrows in the other cursor-key mode, and normal cursor keys are set, its
// SS3 arrows are Ctrl+arrows; its CSI arrows stay the arrows.
TEST(KeyDecoder, CtrlFlipsArrowsFamilyReadsSs3ArrowsAsCtrl) {
    const SequenceCase cases[] = {
        {"Ctrl+Up", "\x1bOA", {224, 141}},
        {"Ctrl+Down", "\x1bOB", {224, 145}},
        {"Ctrl+Right", "\x1bOC", {224, 116}},
        {"Ctrl+Left", "\x1bOD", {224, 115}},
        {"Up", "\x1b[A", {224, 72}},
        {"Ctrl+Up in xterm's form", "\x1b[1;5A", {224, 141}},
        {"F1", "\x1bOP", {0, 59}},
        {"Alt+Up", "\x1b\x1b[A", {0, 152}},
    };
    for (const SequenceCase& c : cases) {
        KeyDecoder decoder(ERASE_127, ESC_DELAY_MS, ctrl_flips_arrows_sequences());
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const DecodeResult result = decoder.decode({bytes, c.bytes.size()}, ESC_DELAY_MS);
        ASSERT_EQ(result.status, DecodeResult::KEY) << c.family;
        EXPECT_EQ(result.consumed, c.bytes.size()) << c.family;
        const std::optional<KeyCodes> codes = codes_for_record(result.record);
        ASSERT_TRUE(codes) << c.family;
        EXPECT_EQ((Codes{codes->first, codes->second}), c.codes) << c.family;
    }
}

// "\x1b[O" waits for a modifier and a letter like any incomplete sequence:
// within the Escape delay they still make the F-key; once it is over,
// "\x1b[O" is settled as an unknown sequence, as it was read before the
// form was known, and what comes after it is typed.
TEST(KeyDecoder, CsiOWaitsForItsModifierUntilTheDelay) {
    for (const std::string start : {"\x1b[O", "\x1b[O3"}) {
        KeyDecoder decoder(ERASE_127);
        const auto* bytes = reinterpret_cast<const unsigned char*>(start.data());
        const DecodeResult waiting = decoder.decode({bytes, start.size()}, ESC_DELAY_MS - 1);
        EXPECT_EQ(waiting.status, DecodeResult::NEED_MORE) << start.substr(1);
        EXPECT_EQ(waiting.settles_after_ms, ESC_DELAY_MS) << start.substr(1);
        const DecodeResult settled = decoder.decode({bytes, start.size()}, ESC_DELAY_MS);
        EXPECT_EQ(settled.status, DecodeResult::NOTHING) << start.substr(1);
        EXPECT_EQ(settled.consumed, 3U) << start.substr(1);
    }
    Feeder in_time;
    in_time.feed("\x1b[O");
    in_time.feed("3", 1);
    in_time.feed("P", ESC_DELAY_MS - 2); // the delay counts from the ESC
    EXPECT_EQ(in_time.finish(), (Codes{0, 104}));

    Feeder too_late;
    too_late.feed("\x1b[O3");
    too_late.feed("", ESC_DELAY_MS);
    too_late.feed("P");
    EXPECT_EQ(too_late.finish(), (Codes{'3', 'P'}));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsDecodeWhole) {
    for (const SequenceCase& c : SEQUENCES) {
        EXPECT_EQ(decode_byte_by_byte(c.bytes), c.codes) << c.family << " " << c.bytes.substr(1);
        for (std::size_t split = 1; split < c.bytes.size(); ++split) {
            Feeder feeder;
            feeder.feed(c.bytes.substr(0, split));
            feeder.feed(c.bytes.substr(split), ESC_DELAY_MS - 1);
            EXPECT_EQ(feeder.finish(), c.codes) << c.family << " split at " << split;
        }
    }
}

TEST(KeyDecoder, SingleBytes) {
    const SequenceCase cases[] = {
        {"letter", "a", {'a'}},
        {"erase character is Backspace", "\x7f", {8}},
        {"Ctrl+H is 8 too", "\x08", {8}},
        {"Enter", "\r", {13}},
        {"Ctrl+J", "\n", {10}},
        {"Tab", "\t", {9}},
        {"Ctrl+C", "\x03", {3}},
        {"Ctrl+Z", "\x1a", {26}},
        {"Ctrl+backslash", "\x1c", {28}},
        {"Ctrl+S and Ctrl+Q", "\x13\x11", {19, 17}},
        {"NUL is Ctrl+2", std::string(1, '\0'), {0, 3}},
        {"tilde", "~", {'~'}},
        {"UTF-8 comes one byte at a time", "\xc3\xa9", {0xc3, 0xa9}},
        {"lone high byte", "\xff", {0xff}},
    };
    for (const SequenceCase& c : cases) EXPECT_EQ(decode_whole(c.bytes), c.codes) << c.family;
}

TEST(KeyDecoder, EraseCharacterComesFromTheTerminal) {
    // A terminal whose erase character is Ctrl+H: 127 is then an ordinary byte.
    EXPECT_EQ(decode_whole("\x08", 8), Codes{8});
    EXPECT_EQ(decode_whole("\x7f", 8), Codes{127});
    EXPECT_EQ(decode_whole("\x1b\x08", 8), (Codes{0, 14}));
}

TEST(KeyDecoder, EscapeBeforeAKeyIsAlt) {
    const std::string esc = "\x1b";
    const SequenceCase cases[] = {
        {"Alt+7", esc + "7", {0, 126}},
        {"Alt+a", esc + "a", {0, 30}},
        {"Alt+Shift+A", esc + "A", {0, 30}},
        {"Alt+Escape", esc + esc, {0, 1}},
        {"Alt+Backspace", esc + "\x7f", {0, 14}},
        {"Alt+Enter", esc + "\r", {0, 28}},
        {"Alt+Tab", esc + "\t", {0, 15}},
        {"Alt+-", esc + "-", {0, 130}},
        {"Alt+/", esc + "/", {0, 53}},
        {"Ctrl+Alt+2", esc + std::string(1, '\0'), {0, 121}},
        {"Alt+Space has no code", esc + " ", {}},
        {"Alt+[ once the delay is over", esc + "[", {0, 26}},
        {"Alt+O once the delay is over", esc + "O", {0, 24}},
        // Alt+O or Alt+[ typed just before another key arrive in one read.
        {"Alt+O then Up", esc + "O" + esc + "[A", {0, 24, 224, 72}},
        {"Alt+[ then Up", esc + "[" + esc + "[A", {0, 26, 224, 72}},
        {"Alt+O then F1", esc + "O" + esc + "OP", {0, 24, 0, 59}},
        {"Alt+[ then Alt+a", esc + "[" + esc + "a", {0, 26, 0, 30}},
        {"Alt+O then Escape", esc + "O" + esc, {0, 24, 27}},
        {"Alt+[ then Enter", esc + "[\r", {0, 26, 13}},
        {"Alt+O then Ctrl+C", esc + "O\x03", {0, 24, 3}},
        // Alt with a character beyond ASCII: the character, without the Alt.
        {"Alt+é", esc + "\xc3\xa9", {0xc3, 0xa9}},
        {"Alt with a character of three bytes", esc + "\xe2\x82\xac", {0xe2, 0x82, 0xac}},
        {"ESC before a byte that starts no character stays Escape", esc + "\xff", {27, 0xff}},
        {"Alt+Escape then a letter", esc + esc + "b", {0, 1, 'b'}},
    };
    for (const SequenceCase& c : cases) {
        EXPECT_EQ(decode_whole(c.bytes), c.codes) << c.family;
        EXPECT_EQ(decode_byte_by_byte(c.bytes), c.codes) << c.family << " (byte by byte)";
    }
}

TEST(KeyDecoder, LoneEscapeWaitsForTheDelay) {
    KeyDecoder decoder(ERASE_127);
    const unsigned char esc[] = {0x1b};
    EXPECT_EQ(decoder.decode(esc, 0).status, DecodeResult::NEED_MORE);
    EXPECT_EQ(decoder.decode(esc, ESC_DELAY_MS - 1).status, DecodeResult::NEED_MORE);
    const DecodeResult settled = decoder.decode(esc, ESC_DELAY_MS);
    ASSERT_EQ(settled.status, DecodeResult::KEY);
    EXPECT_EQ(settled.consumed, 1U);
    EXPECT_EQ(settled.record.character, 27);

    const unsigned char partial[] = {0x1b, '[', '1', ';'};
    EXPECT_EQ(decoder.decode(partial, ESC_DELAY_MS - 1).status, DecodeResult::NEED_MORE);
    const DecodeResult dropped = decoder.decode(partial, ESC_DELAY_MS);
    EXPECT_EQ(dropped.status, DecodeResult::NOTHING);
    EXPECT_EQ(dropped.consumed, 4U);
}

// While an answer may still come, an ESC with nothing after it (or only
// '[') waits for it past the Escape delay: a slow link may split an answer
// anywhere, and its tail must not be typed.
TEST(KeyDecoder, LoneEscapeWaitsForAnAnswerStillDue) {
    constexpr int DUE_MS = 600;
    const struct {
        const char* name;
        std::string first;
        std::string rest; // arriving after first has waited waited_ms
        int waited_ms;
        Codes codes;
        std::size_t replies;
    } cases[] = {
        {"answer split after its ESC", "\x1b", "[?1u", ESC_DELAY_MS + 200, {}, 1},
        {"answer split after ESC [", "\x1b[", "?1u", ESC_DELAY_MS + 200, {}, 1},
        {"Escape, then the answer", "\x1b", "\x1b[?1u", ESC_DELAY_MS + 200, {27}, 1},
        {"Escape once the answer is no longer due", "\x1b", "a", DUE_MS, {27, 'a'}, 0},
        {"Alt+[ once the answer is no longer due", "\x1b[", "a", DUE_MS, {0, 26, 'a'}, 0},
        {"Alt+O waits no longer than the Escape delay", "\x1bO", "a", ESC_DELAY_MS, {0, 24, 'a'}, 0},
    };
    for (const auto& c : cases) {
        Feeder feeder;
        feeder.answers_due_for(DUE_MS);
        feeder.feed(c.first);
        feeder.feed(c.rest, c.waited_ms);
        EXPECT_EQ(feeder.finish(), c.codes) << c.name;
        EXPECT_EQ(feeder.replies().size(), c.replies) << c.name;
    }

    KeyDecoder decoder(ERASE_127);
    const unsigned char esc[] = {0x1b};
    const DecodeResult waiting = decoder.decode(esc, 0, DUE_MS);
    EXPECT_EQ(waiting.status, DecodeResult::NEED_MORE);
    EXPECT_EQ(waiting.settles_after_ms, DUE_MS);
}

// Keys typed after an Escape key (or Alt+[) that is waiting for an answer
// still due come later than the Escape delay. They join it only where
// together they may still be an answer; otherwise they read as typed, each
// on its own, as they would with no answer due.
TEST(KeyDecoder, BytesComingLateJoinAnEscOnlyAsAnAnswer) {
    constexpr int DUE_MS = 600;
    const struct {
        const char* name;
        std::string first;
        std::vector<std::string> late; // each the Escape delay after the one before
        Codes codes;
        std::size_t replies;
    } cases[] = {
        {"Escape, then a", "\x1b", {"a"}, {27, 'a'}, 0},
        {"Escape, then Up", "\x1b", {"\x1b[A"}, {27, 224, 72}, 0},
        {"Escape, Escape", "\x1b", {"\x1b"}, {27, 27}, 0},
        {"Alt+[, then a, then b", "\x1b[", {"a", "b"}, {0, 26, 'a', 'b'}, 0},
        {"Escape, then [", "\x1b", {"["}, {27, '['}, 0},
        {"Alt+[, then ? alone: the start of an answer", "\x1b[", {"?"}, {}, 0},
        {"answer split after its ESC", "\x1b", {"[?1u"}, {}, 1},
        {"answer split after ESC [", "\x1b[", {"?1u"}, {}, 1},
        {"answer split in three", "\x1b", {"[", "?64;1", ";2c"}, {}, 1},
        {"modifyOtherKeys level split", "\x1b", {"[>4;2m"}, {}, 1},
        {"mode state split", "\x1b", {"[?1036;2$y"}, {}, 1},
        {"Escape, then an answer", "\x1b", {"\x1b[?1u"}, {27}, 1},
        {"Escape, then an answer and a key", "\x1b", {"\x1b[?1ua"}, {27, 'a'}, 1},
        {"answer then a key, in one piece", "\x1b", {"[?1ua"}, {'a'}, 1},
        // An answer that breaks off or never ends is dropped whole, what
        // follows it typed; bytes that never were an answer are all typed.
        {"breaks off in the numbers", "\x1b", {"[?5", "x"}, {'x'}, 0},
        {"no answer of this program's", "\x1b", {"[>5;2m"}, {'m'}, 0},
        {"never ends", "\x1b", {"[?1"}, {}, 0},
        {"a byte at a time, slower than the Escape delay", "\x1b", {"[", "?", "6", "c"}, {}, 1},
        {"Escape, then [ and a letter", "\x1b", {"[", "a"}, {27, '[', 'a'}, 0},
    };
    for (const auto& c : cases) {
        Feeder feeder;
        feeder.answers_due_for(DUE_MS);
        feeder.feed(c.first);
        for (const std::string& late : c.late) feeder.feed(late, ESC_DELAY_MS);
        EXPECT_EQ(feeder.finish(), c.codes) << c.name;
        EXPECT_EQ(feeder.replies().size(), c.replies) << c.name;
    }
}

TEST(KeyDecoder, EscapeTypedAloneThenAKeyAfterTheDelay) {
    Feeder feeder;
    feeder.feed("\x1b");
    feeder.feed("", ESC_DELAY_MS); // the delay runs out
    feeder.feed("[A");
    EXPECT_EQ(feeder.finish(), (Codes{27, '[', 'A'}));
}

TEST(KeyDecoder, UnknownAndBrokenSequencesLeaveNothingInTheText) {
    const SequenceCase cases[] = {
        {"unknown VT220 number", "a\x1b[99~b", {'a', 'b'}},
        {"bracketed paste marker", "\x1b[200~hi\x1b[201~", {'h', 'i'}},
        {"focus report", "\x1b[I\x1b[O", {}},
        {"too many parameters", "\x1b[1;5;7A", {}},
        {"modifier out of range", "\x1b[1;257A", {}},
        {"modifier zero", "\x1b[1;0A", {}},
        {"unknown SS3 key", "\x1bOz", {}},
        {"private parameter", "\x1b[?1;2c", {}},
        {"control byte inside a sequence ends it; the byte is kept", "\x1b[12\x03", {3}},
        {"ESC inside a sequence starts a new one", "\x1b[1\x1b[B", {224, 80}},
        {"truncated at the end", "\x1b[15;", {}},
        {"truncated Linux F-key", "\x1b[[", {}},
        {"CSI O alone (the focus-out report)", "\x1b[O", {}},
        {"CSI O then a letter", "\x1b[Oa", {'a'}},
        {"CSI O then a digit and no F-key's letter", "\x1b[O3x", {'3', 'x'}},
        {"CSI O then a digit and a control byte", "\x1b[O3\r", {'3', 13}},
        {"CSI O with modifier zero", "\x1b[O0P", {'0', 'P'}},
        {"CSI O with more modifier digits than any", "\x1b[O1234P", {'1', '2', '3', '4', 'P'}},
        {"overlong parameter run", "\x1b[" + std::string(200, '1') + "Ax", {'x'}},
        {"overlong run ended by a control byte", "\x1b[" + std::string(100, ';') + "\r", {13}},
    };
    for (const SequenceCase& c : cases) {
        EXPECT_EQ(decode_whole(c.bytes), c.codes) << c.family;
        EXPECT_EQ(decode_byte_by_byte(c.bytes), c.codes) << c.family << " (byte by byte)";
    }
}

TEST(KeyDecoder, OverlongSequenceEndsWhenTheDelayRunsOut) {
    const std::string overlong = "\x1b[" + std::string(MAX_SEQUENCE_BYTES, '1');
    Feeder at_once;
    at_once.feed(overlong);
    at_once.feed("2a"); // still the same sequence: dropped up to its final byte
    at_once.feed("b");
    EXPECT_EQ(at_once.finish(), Codes{'b'});

    Feeder after_a_pause;
    after_a_pause.feed(overlong);
    after_a_pause.feed("", ESC_DELAY_MS);
    after_a_pause.feed("12a"); // typed later: keys of their own
    EXPECT_EQ(after_a_pause.finish(), (Codes{'1', '2', 'a'}));
}

// Keys named by number: kitty's "CSI number ; modifiers u" (sent for some
// keys even before any flags are pushed) and xterm's modifyOtherKeys, with
// the codes the console gives for the same key press.
const SequenceCase NUMBERED_KEYS[] = {
    // Escape arrives at once; Alt comes from the modifier field.
    {"kitty Escape", "\x1b[27u", {27}},
    {"kitty Shift+Escape", "\x1b[27;2u", {27}},
    {"kitty Ctrl+Escape", "\x1b[27;5u", {27}},
    {"kitty Alt+Escape", "\x1b[27;3u", {0, 1}},
    // A letter in every column, and Alt over Ctrl over Shift.
    {"kitty a", "\x1b[97u", {'a'}},
    {"kitty Shift+a", "\x1b[97;2u", {'A'}},
    {"kitty Ctrl+a", "\x1b[97;5u", {1}},
    {"kitty Ctrl+Shift+a", "\x1b[97;6u", {1}},
    {"kitty Alt+a", "\x1b[97;3u", {0, 30}},
    {"kitty Alt+Shift+a", "\x1b[97;4u", {0, 30}},
    {"kitty Ctrl+Alt+a", "\x1b[97;7u", {0, 30}},
    // The console has no Super or Hyper: the key reads as if they were not
    // held, never as Alt; Meta counts as Alt.
    {"kitty Super+a", "\x1b[97;9u", {'a'}},
    {"kitty Hyper+a", "\x1b[97;17u", {'a'}},
    {"kitty Super+Hyper+Shift+a", "\x1b[97;26u", {'A'}},
    {"kitty Super+Ctrl+a", "\x1b[97;13u", {1}},
    {"kitty Super+Alt+a", "\x1b[97;11u", {0, 30}},
    {"kitty Meta+a", "\x1b[97;33u", {0, 30}},
    {"kitty Super+Up", "\x1b[1;9A", {224, 72}},
    {"kitty Hyper+Ctrl+Up", "\x1b[1;21A", {224, 141}},
    {"kitty Super+F1", "\x1b[1;9P", {0, 59}},
    {"kitty Super+keypad Enter", "\x1b[57414;9u", {13}},
    {"modifyOtherKeys Super+Ctrl+a", "\x1b[27;13;97~", {1}},
    {"kitty Ctrl+Alt+Shift+z", "\x1b[122;8u", {0, 44}},
    // Lock keys play no part in the column; Caps Lock shifts letters only.
    {"kitty Caps Lock+a", "\x1b[97;65u", {'A'}},
    {"kitty Caps Lock+Shift+a", "\x1b[97;66u", {'a'}},
    {"kitty Caps Lock+Ctrl+a", "\x1b[97;69u", {1}},
    {"kitty Num Lock+Ctrl+a", "\x1b[97;133u", {1}},
    {"kitty Caps Lock+1", "\x1b[49;65u", {'1'}},
    {"kitty Caps and Num Lock+Alt+a", "\x1b[97;195u", {0, 30}},
    // Keys the legacy bytes cannot tell apart.
    {"kitty Ctrl+Tab", "\x1b[9;5u", {0, 148}},
    {"kitty Shift+Tab", "\x1b[9;2u", {0, 15}},
    {"kitty Alt+Tab", "\x1b[9;3u", {0, 15}},
    {"kitty Ctrl+Enter", "\x1b[13;5u", {10}},
    {"kitty Shift+Enter", "\x1b[13;2u", {13}},
    {"kitty Alt+Enter", "\x1b[13;3u", {0, 28}},
    {"kitty Ctrl+Backspace", "\x1b[127;5u", {127}},
    {"kitty Shift+Backspace", "\x1b[127;2u", {8}},
    {"kitty Alt+Backspace", "\x1b[127;3u", {0, 14}},
    {"kitty Ctrl+Space", "\x1b[32;5u", {32}},
    {"kitty Alt+Space has no code", "\x1b[32;3u", {}},
    // The Ctrl characters of a US keyboard, and the table for the rest.
    {"kitty Ctrl+1 gives nothing", "\x1b[49;5u", {}},
    {"kitty Ctrl+2", "\x1b[50;5u", {0, 3}},
    {"kitty Ctrl+6 without Shift gives nothing", "\x1b[54;5u", {}},
    {"kitty Ctrl+Shift+6", "\x1b[54;6u", {30}},
    {"kitty Ctrl+-", "\x1b[45;5u", {}},
    {"kitty Ctrl+Shift+-", "\x1b[45;6u", {31}},
    {"kitty Ctrl+[", "\x1b[91;5u", {27}},
    {"kitty Ctrl+backslash", "\x1b[92;5u", {28}},
    {"kitty Ctrl+]", "\x1b[93;5u", {29}},
    // With Shift only 2, 6 and - give anything: [ ] and backslash give nothing.
    {"kitty Ctrl+Shift+2", "\x1b[50;6u", {0, 3}},
    {"kitty Ctrl+Shift+[", "\x1b[91;6u", {}},
    {"kitty Ctrl+Shift+backslash", "\x1b[92;6u", {}},
    {"kitty Ctrl+Shift+]", "\x1b[93;6u", {}},
    {"kitty Ctrl+Shift+=", "\x1b[61;6u", {}},
    {"kitty Ctrl+Shift+1", "\x1b[49;6u", {}},
    {"kitty Ctrl+=", "\x1b[61;5u", {}},
    {"kitty Ctrl+/", "\x1b[47;5u", {}},
    {"kitty Alt+1", "\x1b[49;3u", {0, 120}},
    {"kitty Shift+1", "\x1b[49;2u", {'!'}},
    {"kitty Shift+/", "\x1b[47;2u", {'?'}},
    // The keypad keeps its identity.
    {"kitty keypad Enter", "\x1b[57414u", {13}},
    {"kitty Ctrl+keypad Enter", "\x1b[57414;5u", {10}},
    {"kitty Alt+keypad Enter", "\x1b[57414;3u", {0, 166}},
    {"kitty keypad /", "\x1b[57410u", {'/'}},
    {"kitty Ctrl+keypad /", "\x1b[57410;5u", {0, 149}},
    {"kitty Alt+keypad /", "\x1b[57410;3u", {0, 164}},
    {"kitty Shift+keypad /", "\x1b[57410;2u", {'/'}},
    {"kitty Shift+keypad -", "\x1b[57412;2u", {'-'}},
    {"kitty Shift+keypad 7, Num Lock on", "\x1b[57406;130u", {'7'}},
    {"kitty Shift+keypad ., Num Lock on", "\x1b[57409;130u", {'.'}},
    {"kitty Shift+keypad Home is no digit", "\x1b[57423;2u", {}},
    {"kitty keypad 1, Num Lock on", "\x1b[57400;129u", {'1'}},
    {"kitty keypad 0", "\x1b[57399u", {'0'}},
    {"kitty Ctrl+keypad 0", "\x1b[57399;5u", {0, 146}},
    {"kitty keypad *", "\x1b[57411u", {'*'}},
    {"kitty Ctrl+keypad * has no code", "\x1b[57411;5u", {}},
    {"kitty keypad Page Up, Num Lock off", "\x1b[57421u", {0, 73}},
    {"kitty Ctrl+keypad Page Up", "\x1b[57421;5u", {0, 132}},
    {"kitty keypad Left", "\x1b[57417u", {0, 75}},
    {"kitty keypad Delete", "\x1b[57426u", {0, 83}},
    {"kitty Ctrl+keypad Home", "\x1b[57423;5u", {0, 119}},
    {"kitty keypad 5, Num Lock off", "\x1b[57427u", {}},
    {"kitty keypad 5 in legacy form", "\x1b[E", {}},
    // Modifier keys pressed alone, lock keys, and releases give nothing.
    {"kitty left Shift alone", "\x1b[57441;2u", {}},
    {"kitty right Ctrl alone", "\x1b[57448;5u", {}},
    {"kitty Caps Lock key", "\x1b[57358;65u", {}},
    {"kitty media key", "\x1b[57428u", {}},
    {"kitty release", "\x1b[97;5:3u", {}},
    {"kitty press event", "\x1b[97;5:1u", {1}},
    {"kitty repeat event", "\x1b[97;5:2u", {1}},
    {"kitty release of a cursor key", "\x1b[1;5:3A", {}},
    // Alternate keys and associated text are read past.
    {"kitty alternate key", "\x1b[97:65;2u", {'A'}},
    {"kitty associated text", "\x1b[97;;97u", {'a'}},
    {"kitty text of a non-ASCII key", "\x1b[233;3u", {}},
    // Functional keys in their legacy forms with kitty's modifiers.
    {"kitty Ctrl+Up, Num Lock on", "\x1b[1;133A", {224, 141}},
    {"kitty Ctrl+Delete, Caps Lock on", "\x1b[3;69~", {224, 147}},
    {"kitty F1", "\x1b[P", {0, 59}},
    {"kitty Ctrl+F1", "\x1b[1;5P", {0, 94}},
    {"kitty F3", "\x1b[13~", {0, 61}},
    {"kitty keypad 5 in ~ form", "\x1b[57427~", {}},
    // xterm's modifyOtherKeys: the key by its (shifted) character.
    {"modifyOtherKeys Ctrl+a", "\x1b[27;5;97~", {1}},
    {"modifyOtherKeys Ctrl+Shift+A", "\x1b[27;6;65~", {1}},
    {"modifyOtherKeys Alt+a", "\x1b[27;3;97~", {0, 30}},
    {"modifyOtherKeys Ctrl+Tab", "\x1b[27;5;9~", {0, 148}},
    {"modifyOtherKeys Ctrl+Enter", "\x1b[27;5;13~", {10}},
    {"modifyOtherKeys Shift+Enter", "\x1b[27;2;13~", {13}},
    {"modifyOtherKeys Ctrl+Space", "\x1b[27;5;32~", {32}},
    {"modifyOtherKeys Ctrl+Backspace (127)", "\x1b[27;5;127~", {127}},
    {"modifyOtherKeys Ctrl+Backspace (8)", "\x1b[27;5;8~", {127}},
    {"modifyOtherKeys Ctrl+1", "\x1b[27;5;49~", {}},
    {"modifyOtherKeys Ctrl+2", "\x1b[27;5;50~", {0, 3}},
    {"modifyOtherKeys Ctrl+!", "\x1b[27;6;33~", {}},
    {"modifyOtherKeys Ctrl+^", "\x1b[27;6;94~", {30}},
    {"modifyOtherKeys Ctrl+_", "\x1b[27;6;95~", {31}},
    {"modifyOtherKeys Ctrl+@", "\x1b[27;6;64~", {0, 3}},
    {"modifyOtherKeys Ctrl+{", "\x1b[27;6;123~", {}},
    {"modifyOtherKeys Ctrl+|", "\x1b[27;6;124~", {}},
    {"modifyOtherKeys Ctrl+}", "\x1b[27;6;125~", {}},
    {"modifyOtherKeys Alt+Shift+!", "\x1b[27;4;33~", {0, 120}},
    {"modifyOtherKeys in CSI u form", "\x1b[97;5u", {1}},
    // tmux: Ctrl with the keypad's Enter.
    {"tmux Ctrl+keypad Enter", "\x1bO5M", {10}},
    {"tmux keypad Enter", "\x1bOM", {13}},
    // Broken forms give nothing, and never a key of another.
    {"number too large", "\x1b[99999999u", {}},
    {"modifier too large", "\x1b[97;300u", {}},
    {"event out of range", "\x1b[97;5:4u", {}},
    {"too many fields", "\x1b[97;5;97;1u", {}},
    {"modifyOtherKeys without a number", "\x1b[27;5;~", {}},
    {"control number", "\x1b[1;5u", {}},
};

TEST(KeyDecoder, KeysNamedByNumber) {
    for (const SequenceCase& c : NUMBERED_KEYS) {
        EXPECT_EQ(decode_whole(c.bytes), c.codes) << c.family;
        Codes then_x = c.codes;
        then_x.push_back('x');
        EXPECT_EQ(decode_whole(c.bytes + "x"), then_x) << c.family;
        for (std::size_t split = 1; split < c.bytes.size(); ++split) {
            Feeder feeder;
            feeder.feed(c.bytes.substr(0, split));
            feeder.feed(c.bytes.substr(split), ESC_DELAY_MS - 1);
            EXPECT_EQ(feeder.finish(), c.codes) << c.family << " split at " << split;
        }
    }
}

struct ReplyCase {
    const char* name;
    std::string bytes;
    TerminalReply reply;
    // An answer to one of this program's questions (answer_shapes.h): its
    // pieces may come further apart than the Escape delay.
    bool answer = true;
};

const ReplyCase REPLIES[] = {
    {"kitty flags", "\x1b[?0u", {TerminalReply::KEYBOARD_FLAGS, 0, 0}},
    {"kitty flags pushed", "\x1b[?1u", {TerminalReply::KEYBOARD_FLAGS, 1, 0}},
    {"kitty's device attributes", "\x1b[?62;c", {TerminalReply::DEVICE_ATTRIBUTES, 62, 0}},
    {"xterm's device attributes", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", {TerminalReply::DEVICE_ATTRIBUTES, 64, 1}},
    {"bare device attributes", "\x1b[?6c", {TerminalReply::DEVICE_ATTRIBUTES, 6, 0}},
    {"secondary device attributes", "\x1b[>41;379;0c", {TerminalReply::SECONDARY_ATTRIBUTES, 41, 379}},
    {"mode reset", "\x1b[?1036;2$y", {TerminalReply::MODE_STATE, 1036, 2}},
    {"mode unknown", "\x1b[?1036;0$y", {TerminalReply::MODE_STATE, 1036, 0}},
    {"key modifier level", "\x1b[>4;2m", {TerminalReply::KEY_MODIFIER_RESOURCE, 4, 2}},
    {"key modifier level left out", "\x1b[>4m", {TerminalReply::KEY_MODIFIER_RESOURCE, 4, 0}, false},
};

TEST(KeyDecoder, RepliesAreSwallowedWholeAndReported) {
    for (const ReplyCase& c : REPLIES) {
        Feeder whole;
        whole.feed("a" + c.bytes + "b");
        EXPECT_EQ(whole.finish(), (Codes{'a', 'b'})) << c.name;
        EXPECT_EQ(whole.replies(), std::vector<TerminalReply>{c.reply}) << c.name;
        // Split anywhere: past the private marker a slow line may take up to
        // the reply delay between the pieces of an answer.
        for (std::size_t split = 1; split < c.bytes.size(); ++split) {
            Feeder feeder;
            feeder.feed(c.bytes.substr(0, split));
            feeder.feed(c.bytes.substr(split), split >= 3 && c.answer ? REPLY_PAUSE_MS - 1 : ESC_DELAY_MS - 1);
            EXPECT_EQ(feeder.finish(), Codes{}) << c.name << " split at " << split;
            EXPECT_EQ(feeder.replies(), std::vector<TerminalReply>{c.reply}) << c.name << " split at " << split;
        }
    }
}

TEST(KeyDecoder, RepliesInterleavedWithKeysKeepTheKeysInOrder) {
    Feeder feeder;
    feeder.feed("x\x1b[?0u\x1b[97;5u");
    feeder.feed("\x1b[?1036;2");
    feeder.feed("$y\x1b[27u\x1b[?6", REPLY_PAUSE_MS - 1);
    feeder.feed("2;cz\x1b[1;5A");
    EXPECT_EQ(feeder.finish(), (Codes{'x', 1, 27, 'z', 224, 141}));
    EXPECT_EQ(feeder.replies(), (std::vector<TerminalReply>{{TerminalReply::KEYBOARD_FLAGS, 0, 0},
                                                            {TerminalReply::MODE_STATE, 1036, 2},
                                                            {TerminalReply::DEVICE_ATTRIBUTES, 62, 0}}));

    // The Escape key typed just before a reply arrives: both are kept.
    Feeder escape_then_reply;
    escape_then_reply.feed("\x1b\x1b[?62;c");
    EXPECT_EQ(escape_then_reply.finish(), Codes{27});
    EXPECT_EQ(escape_then_reply.replies().size(), 1U);
}

TEST(KeyDecoder, BrokenRepliesLeaveNothingInTheText) {
    const SequenceCase cases[] = {
        {"unknown private final byte", "\x1b[?99x", {}},
        {"mode report with three fields", "\x1b[?1;2;3$y", {}},
        {"a letter ends it", "\x1b[?6a;c", {';', 'c'}},
        {"reply too long", "\x1b[?" + std::string(100, '1') + "cq", {'q'}},
        {"mode report too long", "\x1b[?" + std::string(100, '1') + ";2$yq", {'q'}},
        // Strings, as a terminal answers a host's own queries: dropped whole.
        {"colour reply ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07q", {'q'}},
        {"setting reply ended by ST", "\x1bP1$r0m\x1b\\q", {'q'}},
        {"APC, PM and SOS strings", "\x1b_a\x07\x1b^b\x1b\\\x1bXc\x07q", {'q'}},
        {"string broken off by another sequence", "\x1b]11;rgb\x1b[A", {224, 72}},
        {"string too long to buffer", "\x1b]" + std::string(3000, 'x') + "\x1b\\q", {'q'}},
        {"string too long, ended by BEL", "\x1b]" + std::string(100, 'x') + "\x07q", {'q'}},
        {"string never ended", "\x1b]11;rgb", {}},
        // The introducer alone is Alt with its key.
        {"Alt+Shift+P", "\x1bP", {0, 25}},
        {"Alt+]", "\x1b]", {0, 27}},
        {"Alt+] twice", "\x1b]\x1b]", {0, 27, 0, 27}},
        {"Alt+] then Escape", "\x1b]\x1b", {0, 27, 27}},
        // An X10 mouse report is one unknown sequence, whatever its bytes.
        {"mouse report", "\x1b[M !!q", {'q'}},
        {"mouse report with bytes of sequences", "\x1b[M\x1b[Aq", {'q'}},
    };
    for (const SequenceCase& c : cases) EXPECT_EQ(decode_whole(c.bytes), c.codes) << c.family;

    // A reply broken off for longer than the reply pause is dropped; what
    // comes after that is typed.
    Feeder feeder;
    feeder.feed("\x1b[?6");
    feeder.feed("", REPLY_PAUSE_MS);
    feeder.feed("2c");
    EXPECT_EQ(feeder.finish(), (Codes{'2', 'c'}));
    EXPECT_TRUE(feeder.replies().empty());
}

// A reply's wait starts again with each byte that still fits: one that a
// slow link brings a byte at a time, or with a pause shorter than the reply
// pause, is swallowed whole, however long it takes in all, up to the cap.
TEST(KeyDecoder, RepliesAreWaitedForByProgress) {
    const std::string answer = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
    const std::string string_reply = "\x1b]11;rgb:0000/0000/0000\x07";
    const struct {
        const char* name;
        std::string bytes;
        int gap_ms;
        Codes codes;
    } cases[] = {
        {"answer, gaps just under the Escape delay", answer, ESC_DELAY_MS - 3, {}},
        {"answer, gaps just over it", answer, ESC_DELAY_MS + 3, {}},
        {"answer, gaps just under the pause", answer.substr(0, 6), REPLY_PAUSE_MS - 1, {}},
        {"string, gaps just under the Escape delay", string_reply, ESC_DELAY_MS - 3, {}},
        {"string, gaps over it", string_reply, ESC_DELAY_MS + 100, {}},
    };
    // The reply's start arrives together: alone, ESC '[' and ESC ']' are
    // Alt+[ and Alt+] once the Escape delay is over.
    for (const auto& c : cases) {
        Feeder feeder;
        feeder.feed(c.bytes.substr(0, 3));
        for (std::size_t i = 3; i < c.bytes.size(); ++i) feeder.feed(c.bytes.substr(i, 1), c.gap_ms);
        feeder.feed("q", c.gap_ms);
        Codes expected = c.codes;
        expected.push_back('q');
        EXPECT_EQ(feeder.finish(), expected) << c.name;
    }

    // Past the cap, the reply is dropped whole however its bytes keep coming.
    Feeder capped;
    capped.feed("\x1b[?6");
    for (int waited = REPLY_PAUSE_MS / 2; waited <= REPLY_CAP_MS; waited += REPLY_PAUSE_MS / 2)
        capped.feed("4", REPLY_PAUSE_MS / 2);
    capped.feed("x", REPLY_PAUSE_MS);
    EXPECT_EQ(capped.finish(), (Codes{'4', 'x'}));
}

// An answer a slow link split right after its ESC, the rest coming after
// the ESC has settled as the Escape key: while the answer is still awaited,
// the rest is taken for it; once nothing is awaited, the bytes are typed.
TEST(KeyDecoder, AnswerAfterTheEscapeKeyItsEscMade) {
    const struct {
        const char* name;
        bool awaited;
        std::string rest;
        Codes codes;
        std::size_t replies;
    } cases[] = {
        {"the rest of the kind", true, "[>41;379;0cq", {27, 'q'}, 1},
        {"the rest of the fence, in pieces", true, "[?6", {27}, 1},
        {"a letter", true, "aq", {27, 'a', 'q'}, 0},
        {"Up", true, "[Aq", {27, '[', 'A', 'q'}, 0},
        {"nothing awaited", false, "[>41;379;0c", {27, '[', '>', '4', '1', ';', '3', '7', '9', ';', '0', 'c'}, 0},
    };
    for (const auto& c : cases) {
        Feeder feeder;
        feeder.answers_awaited(c.awaited);
        feeder.feed("\x1b");
        feeder.feed(c.rest, ESC_DELAY_MS + 100);
        if (c.rest == "[?6") feeder.feed("c", ESC_DELAY_MS + 100);
        EXPECT_EQ(feeder.finish(), c.codes) << c.name;
        EXPECT_EQ(feeder.replies().size(), c.replies) << c.name;
    }
}

// A terminal that echoes its input sends the questions back: inside the
// answer window they are no keys and no answers; outside it, keys as ever.
TEST(KeyDecoder, QuestionsEchoedInsideTheAnswerWindowAreNoKeys) {
    for (const std::string_view stage : QUESTION_STAGES) {
        Feeder echoed;
        echoed.answers_due_for(ANSWER_BOUND_MS);
        echoed.feed(std::string(stage) + "q");
        EXPECT_EQ(echoed.finish(), Codes{'q'}) << stage.substr(1);
        EXPECT_TRUE(echoed.replies().empty()) << stage.substr(1);
    }
    Feeder shift_right;
    shift_right.feed("\x1b[c");
    EXPECT_EQ(shift_right.finish(), (Codes{224, 77}));
}

TEST(KeyDecoder, EscapeDelayIsTheDecodersInput) {
    KeyDecoder decoder(ERASE_127, 100);
    const unsigned char esc[] = {0x1b};
    const DecodeResult waiting = decoder.decode(esc, 99);
    EXPECT_EQ(waiting.status, DecodeResult::NEED_MORE);
    EXPECT_EQ(waiting.settles_after_ms, 100);
    EXPECT_EQ(decoder.decode(esc, 100).status, DecodeResult::KEY);

    const unsigned char reply_start[] = {0x1b, '[', '?'};
    EXPECT_EQ(decoder.decode(reply_start, 0).settles_after_ms, 100);
    EXPECT_EQ(decoder.decode(reply_start, 0).pause_ms, REPLY_PAUSE_MS);
}

TEST(KeyDecoder, RecordsCarryTheKeyAsTheConsoleWouldReportIt) {
    KeyDecoder decoder(ERASE_127);
    const std::string up = "\x1b[1;5A";
    const DecodeResult r = decoder.decode({reinterpret_cast<const unsigned char*>(up.data()), up.size()}, 0);
    ASSERT_EQ(r.status, DecodeResult::KEY);
    EXPECT_EQ(r.consumed, up.size());
    EXPECT_EQ(r.record, (KeyRecord{true, true, 72, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED}));
}

} // namespace
} // namespace keyecho
