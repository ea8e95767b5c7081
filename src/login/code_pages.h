// The single-byte code pages dialog texts arrive in, read the way the login-dialog
// classifier compares words: case folded, and Latin letters with diacritics
// reduced to their ASCII base letter, so "Contraseña", "CONTRASENA" and
// "contrasena" all read "contrasena". Cyrillic stays Cyrillic (Windows-1251 bytes,
// lower case, "ё" read as "е").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrovan {

enum class CodePage : uint8_t {
  kWindows1250,  // Central European: Polish, Czech, Hungarian, Croatian, Romanian with diacritics
  kWindows1251,  // Cyrillic: Russian, Ukrainian, Bulgarian, Serbian
  kWindows1252,  // Western: English, Portuguese, Spanish, German, Indonesian, ...
  kWindows1254,  // Turkish
};
inline constexpr int kCodePageCount = 4;

// The Unicode code point of a byte in the code page; 0 for a byte it leaves unused.
char32_t CodePageCharacter(CodePage page, uint8_t byte);

// A code point as the classifier compares it: an ASCII letter in lower case, a Latin
// letter with diacritics as its lower-case ASCII base letter, a Cyrillic letter as
// its lower-case Windows-1251 byte, a line break or tab as a space; 0 for anything
// else above ASCII (the rest of ASCII is itself).
uint8_t MatchingByteOf(char32_t character);

// Every byte of a code page as MatchingByteOf reads its character; bytes that are no
// letter stay as they are.
const uint8_t* MatchingTable(CodePage page);

// A UTF-8 text (such as a word of the classifier's tables) read with MatchingByteOf;
// characters it does not know become 0x01, which matches nothing.
std::string MatchingBytesOfUtf8(std::string_view utf8);

}  // namespace kestrovan
