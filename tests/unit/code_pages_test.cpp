// The code pages: each byte to its character and back, what a page lacks,
// and which pages the process can be set to.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "keyecho/console.h"
#include "keys/code_pages.h"
#include "support/code_page_scope.h"

namespace keyecho {
namespace {

constexpr int PAGES[] = {437, 850, 1252};
constexpr char32_t REPLACEMENT = 0xFFFD;

// Every byte of every page comes back from its character, and a page leaves
// undefined exactly the bytes it is known to: a row out of place or a lookup
// that searches badly gives another byte for some character.
TEST(CodePages, EveryByteComesBackFromItsCharacter) {
    const std::set<unsigned> undefined_in_1252 = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (const int page : PAGES) {
        std::set<char32_t> seen;
        for (unsigned byte = 0; byte <= 0xFF; ++byte) {
            const char32_t c = code_page_character(page, static_cast<unsigned char>(byte));
            if (byte < 0x80) {
                EXPECT_EQ(c, byte) << page;
            }
            const bool undefined = page == 1252 && undefined_in_1252.contains(byte);
            if (undefined) {
                EXPECT_EQ(c, REPLACEMENT) << page << " byte " << byte;
                continue;
            }
            EXPECT_NE(c, REPLACEMENT) << page << " byte " << byte;
            EXPECT_TRUE(seen.insert(c).second)
                << page << " gives U+" << std::hex << static_cast<unsigned>(c) << " twice";
            EXPECT_EQ(code_page_byte(page, c), std::optional<unsigned char>(static_cast<unsigned char>(byte)))
                << page << " byte " << byte;
        }
    }
}

struct KnownByte {
    int page;
    unsigned char byte;
    char32_t character;
};

// A few bytes whose characters anyone who used these pages knows: they tell
// the tables are the pages they are named for, not merely consistent.
TEST(CodePages, WellKnownBytes) {
    const KnownByte known[] = {
        {437, 0x82, U'é'}, {437, 0x80, U'Ç'}, {437, 0xE1, U'ß'},  {437, 0xB3, U'│'},  {850, 0x82, U'é'},
        {850, 0xD5, U'ı'}, {850, 0x9B, U'ø'}, {1252, 0x80, U'€'}, {1252, 0xE9, U'é'}, {1252, 0x99, U'™'},
    };
    for (const KnownByte& k : known) {
        EXPECT_EQ(code_page_character(k.page, k.byte), k.character) << k.page << " byte " << int{k.byte};
        EXPECT_EQ(code_page_byte(k.page, k.character), k.byte) << k.page << " byte " << int{k.byte};
    }
}

struct Lacking {
    int page;
    char32_t character;
};

// A character a page lacks has no byte there (the byte reads then give the
// substitute); ASCII has its own byte in every page, the substitute too.
TEST(CodePages, CharactersAPageLacksHaveNoByte) {
    const Lacking lacking[] = {
        {437, U'€'},      {437, U'Ø'},  {850, U'Θ'}, {850, U'€'},         {1252, U'α'},
        {1252, 0x81},     {1252, 0x9B}, {437, 0x80}, {1252, REPLACEMENT}, {437, 0x10FFFF},
        {1252, 0x110000}, {0, U'é'},    {0, 0x80},   {1251, U'a'},        {65001, U'é'},
    };
    for (const Lacking& l : lacking)
        EXPECT_EQ(code_page_byte(l.page, l.character), std::nullopt)
            << l.page << " U+" << std::hex << static_cast<unsigned>(l.character);
    for (const int page : {0, 437, 850, 1252}) {
        EXPECT_EQ(code_page_byte(page, U'A'), 'A') << page;
        EXPECT_EQ(code_page_byte(page, CODE_PAGE_SUBSTITUTE), CODE_PAGE_SUBSTITUTE) << page;
    }
}

TEST(CodePages, BytesFrom128OnAreNoCharacterWithoutAPage) {
    for (const int page : {0, 1251, 65001}) {
        EXPECT_EQ(code_page_character(page, 0xE9), REPLACEMENT) << page;
        EXPECT_EQ(code_page_character(page, 'e'), U'e') << page;
    }
}

struct PageSetting {
    int page;
    int accepted;
};

TEST(CodePages, TheCFunctionSetsOnlyPagesItKnows) {
    EXPECT_EQ(current_code_page(), 0);
    const testing::CodePageScope back_to_default(0);
    const PageSetting settings[] = {{437, 1},   {1251, 0}, {850, 1},  {-1, 0}, {1252, 1},
                                    {65001, 0}, {0, 1},    {1252, 1}, {932, 0}};
    int expected = 0;
    for (const PageSetting& s : settings) {
        EXPECT_EQ(keyecho_set_code_page(s.page), s.accepted) << s.page;
        EXPECT_EQ(known_code_page(s.page), s.accepted == 1) << s.page;
        if (s.accepted == 1) expected = s.page;
        EXPECT_EQ(current_code_page(), expected) << "after " << s.page;
    }
}

} // namespace
} // namespace keyecho
