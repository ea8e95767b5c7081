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
  // Whole runs up to the next "{" at once: most of a text is no code.
  size_t from = 0;
  for (size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i + 1)) {
    if (!ColourCodeAt(text, i)) continue;
    out.append(text.data() + from, i - from);
    from = i + kColourCodeLength;
    i = from - 1;
  }
  out.append(text.data() + from, text.size() - from);
  return out;
}

}  // namespace kestrovan
