// The code-page conversions of the stand-in <windows.h>, WideCharToMultiByte
// and MultiByteToWideChar, for the code pages a console is tested in: 437 and
// 850 (the OEM pages a console starts in), 1252 (the ANSI page of Western
// Windows) and UTF-8 (65001). Written from the documentation; the few
// behaviours the layer relies on are modelled: the default character '?' for
// a character the page lacks, the required size for a zero-sized buffer,
// failure for an unknown page or a buffer too small, and U+FFFD for an
// unpaired surrogate or broken UTF-8. Best-fit mapping (a look-alike byte for
// a character the page lacks) is not modelled: the layer refuses such a byte
// anyway, by converting it back.
#include <windows.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace {

// clang-format off
// Code page 437, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> CP437_UPPER_HALF = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // 0xF8
};
// Code page 850, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> CP850_UPPER_HALF = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // 0xC8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // 0xD8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // 0xE8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // 0xF8
};
// Code page 1252, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> CP1252_UPPER_HALF = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // 0xA0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // 0xA8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, // 0xB8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, // 0xC0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // 0xC8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, // 0xD0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, // 0xD8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, // 0xE0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, // 0xE8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, // 0xF0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF, // 0xF8
};
// clang-format on

const std::array<char16_t, 128>* upper_half(UINT page) {
    switch (page) {
    case 437:
        return &CP437_UPPER_HALF;
    case 850:
        return &CP850_UPPER_HALF;
    case 1252:
        return &CP1252_UPPER_HALF;
    default:
        return nullptr;
    }
}

std::optional<unsigned char> byte_in_page(const std::array<char16_t, 128>& upper, char16_t unit) {
    if (unit < 0x80) return static_cast<unsigned char>(unit);
    for (std::size_t i = 0; i < upper.size(); ++i)
        if (upper[i] == unit) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

constexpr char32_t REPLACEMENT = 0xFFFD;

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf16_to_utf8(const WCHAR* units, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const char32_t unit = units[i];
        if (is_high_surrogate(unit) && i + 1 < count && is_low_surrogate(units[i + 1])) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            append_utf8(out, is_high_surrogate(unit) || is_low_surrogate(unit) ? REPLACEMENT : unit);
        }
    }
    return out;
}

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
}

// One character from the UTF-8 at `bytes[i]`, i moved past it; U+FFFD for a
// byte that starts no whole character (and i past that byte alone).
char32_t next_utf8(const unsigned char* bytes, int count, int& i) {
    const unsigned char lead = bytes[i++];
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0 || i + extra > count) return REPLACEMENT;
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80) return REPLACEMENT;
        c = (c << 6) | (bytes[i + k] & 0x3F);
    }
    i += extra;
    return c;
}

std::u16string utf8_to_utf16(const char* text, int count) {
    std::u16string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < count;) append_utf16(out, next_utf8(bytes, count, i));
    return out;
}

template <typename Unit> int length_of(const Unit* text, int count) {
    if (count >= 0) return count;
    int length = 0;
    while (text[length] != 0) ++length;
    return length + 1; // -1: the terminating zero is converted too
}

// The converted text into the caller's buffer: its size when the buffer has
// none, 0 when it is too small.
template <typename Text, typename Unit> int deliver(const Text& converted, Unit* out, int room) {
    const int size = static_cast<int>(converted.size());
    if (room == 0) return size;
    if (out == nullptr || room < size) return 0;
    for (int i = 0; i < size; ++i) out[i] = static_cast<Unit>(converted[static_cast<std::size_t>(i)]);
    return size;
}

} // namespace

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD, LPCWCH lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                               int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar) {
    if (lpWideCharStr == nullptr || cchWideChar == 0) return 0;
    const int count = length_of(lpWideCharStr, cchWideChar);
    if (CodePage == CP_UTF8) {
        // The documentation: both default-character arguments must be null.
        if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr) return 0;
        return deliver(utf16_to_utf8(lpWideCharStr, count), lpMultiByteStr, cbMultiByte);
    }
    const std::array<char16_t, 128>* upper = upper_half(CodePage);
    if (upper == nullptr) return 0;
    std::string converted;
    bool used_default = false;
    for (int i = 0; i < count; ++i) {
        const std::optional<unsigned char> byte = byte_in_page(*upper, lpWideCharStr[i]);
        used_default = used_default || !byte;
        converted += byte ? static_cast<char>(*byte) : lpDefaultChar != nullptr ? *lpDefaultChar : '?';
    }
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = used_default ? TRUE : FALSE;
    return deliver(converted, lpMultiByteStr, cbMultiByte);
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD, LPCCH lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                               int cchWideChar) {
    if (lpMultiByteStr == nullptr || cbMultiByte == 0) return 0;
    const int count = length_of(lpMultiByteStr, cbMultiByte);
    if (CodePage == CP_UTF8) return deliver(utf8_to_utf16(lpMultiByteStr, count), lpWideCharStr, cchWideChar);
    const std::array<char16_t, 128>* upper = upper_half(CodePage);
    if (upper == nullptr) return 0;
    std::u16string converted;
    for (int i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(lpMultiByteStr[i]);
        converted += byte < 0x80 ? static_cast<char16_t>(byte) : (*upper)[byte - 0x80U];
    }
    return deliver(converted, lpWideCharStr, cchWideChar);
}
