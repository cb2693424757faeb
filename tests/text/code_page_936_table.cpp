#include "text/code_page.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

// Writes how this build converts the whole of code page 936 into the file named by its argument,
// one conversion a line, so that the Linux build (iconv) and the Windows build (Windows' own) can
// be compared line by line:
//   "b <bytes> <UTF-16 units>" for every single byte but NUL and every lead and trail byte pair;
//   "u <UTF-16 unit> <bytes>" for every character of the Basic Multilingual Plane but NUL and
//   the surrogates.
// Values are hexadecimal, four digits a unit and two a byte.

namespace {

std::string hex_units(const std::u16string& units)
{
    std::string text;
    char digits[8];
    for (const char16_t unit : units) {
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unit));
        text += digits;
    }
    return text;
}

std::string hex_bytes(const std::string& bytes)
{
    std::string text;
    char digits[4];
    for (const char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
        text += digits;
    }
    return text;
}

void write_decoding(std::ostream& out, const std::string& bytes)
{
    out << "b " << hex_bytes(bytes) << ' ' << hex_units(multibyte_to_utf16(bytes, 936, true))
        << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: code_page_936_table OUTPUT_FILE\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    for (int byte = 0x01; byte <= 0xFF; ++byte)
        write_decoding(out, std::string(1, static_cast<char>(byte)));
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F)
                write_decoding(out, {static_cast<char>(lead), static_cast<char>(trail)});
        }
    }
    for (int unit = 0x0001; unit <= 0xFFFF; ++unit) {
        if (unit >= 0xD800 && unit <= 0xDFFF)
            continue;
        const std::u16string character(1, static_cast<char16_t>(unit));
        out << "u " << hex_units(character) << ' '
            << hex_bytes(utf16_to_multibyte(character, 936, true)) << '\n';
    }
    out.close();
    return out ? 0 : 1;
}
