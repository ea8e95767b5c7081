// SA-MP's inline colour codes: "{" + six hexadecimal digits + "}".
#pragma once

#include <string>
#include <string_view>

namespace kestrovan {

// Removes every complete colour code; anything else, including a brace that does
// not begin one, is kept.
std::string StripColourCodes(std::string_view text);
inline std::string StripColourCodes(const char* text) {
  return text != nullptr ? StripColourCodes(std::string_view(text)) : std::string();
}

}  // namespace kestrovan
