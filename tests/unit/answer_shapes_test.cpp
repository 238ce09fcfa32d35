// The forms of the terminal's answers: whether bytes that came after a
// waiting ESC may still be the rest of one.
#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "keys/answer_shapes.h"

namespace keyecho {
namespace {

bool may_be_answer(std::string_view bytes) {
    return keyecho::may_be_answer(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

TEST(AnswerShapes, WholeAnswersTheirStartsAndWhatFollowsThem) {
    const struct {
        std::string_view bytes;
        bool may_be;
    } cases[] = {
        // The start of every answer.
        {"\x1b", true},
        {"\x1b[", true},
        {"\x1b[?", true},
        {"\x1b[>", true},
        {"\x1b[>4", true},
        // Each form, whole and cut short.
        {"\x1b[?1u", true},
        {"\x1b[?u", true},
        {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", true},
        {"\x1b[?64;1;2", true},
        {"\x1b[>41;379;0c", true},
        {"\x1b[?1036;2$y", true},
        {"\x1b[?1036;2$", true},
        {"\x1b[>4;2m", true},
        {"\x1b[>4;", true},
        // Whatever comes after a whole answer does not matter.
        {"\x1b[?1ua", true},
        {"\x1b[?6c\x1b[A", true},
        // Keys, and what no answer of this program's looks like.
        {"\x1b"
         "a",
         false},
        {"\x1b\x1b", false},
        {"\x1b\x1b[?1u", false},
        {"\x1b[A", false},
        {"\x1b[1;5A", false},
        {"\x1bOP", false},
        {"\x1b[a", false},
        {"\x1b[?1x", false},
        {"\x1b[?1$u", false},
        {"\x1b[>5;2m", false},
        {"\x1b[>4m", false},
        {"\x1b[?1036;2$c", false},
        {"\x1b[=1c", false},
        {"a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(may_be_answer(c.bytes), c.may_be) << ::testing::PrintToString(c.bytes);
}

// How much of bytes an answer dropped whole takes: the whole answer, or its
// start up to the byte that broke it off.
TEST(AnswerShapes, PrefixLengthStopsWhereTheAnswerBreaksOffOrEnds) {
    const struct {
        std::string_view bytes;
        std::size_t length;
    } cases[] = {
        {"\x1b[?64;1", 7},  {"\x1b[?64;1x", 7}, {"\x1b[?6cx", 5}, {"\x1b[>5;2m", 6},
        {"\x1b[>4;2mq", 7}, {"\x1b[A", 2},      {"a", 0},         {"\x1b[?1036;2$yz", 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            answer_prefix_length(std::span(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size())),
            c.length)
            << ::testing::PrintToString(c.bytes);
}

// Each question, sent back as it was, and nothing that merely starts like one.
TEST(AnswerShapes, QuestionsEchoedAsTheyWereSent) {
    const struct {
        std::string_view bytes;
        std::size_t length;
    } cases[] = {
        {"\x1b[?u", 4}, {"\x1b[>c", 4},  {"\x1b[c", 3}, {"\x1b[?1036$p", 9}, {"\x1b[?4m", 5},
        {"\x1b[cq", 3}, {"\x1b[?1u", 0}, {"\x1b[", 0},  {"\x1b[>4;2m", 0},   {"c", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            question_echo_length(std::span(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size())),
            c.length)
            << ::testing::PrintToString(c.bytes);
}

} // namespace
} // namespace keyecho
