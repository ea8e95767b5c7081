#include "samp/colour_codes.h"

namespace kestrovan {

namespace {
constexpr size_t kColourCodeLength = 8;  // {RRGGBB}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool ColourCodeAt(std::string_view text, size_t i) {
  if (text.size() - i < kColourCodeLength || text[i] != '{' || text[i + 7] != '}') return false;
  for (size_t k = 1; k <= 6; ++k) {
    if (!IsHexDigit(text[i + k])) return false;
  }
  return true;
}
}  // namespace

std::string StripColourCodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (ColourCodeAt(text, i)) {
      i += kColourCodeLength;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

}  // namespace kestrovan
