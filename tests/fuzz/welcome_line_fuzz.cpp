// Fuzzes the welcome line's assembly: any labels (split from the input at NUL
// bytes) give a line that starts with the suite's text, stays within 140
// characters, keeps the labels that fit in order and whole, and says " etc."
// exactly when some were left out after the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "suite/welcome_tip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrovan;
  std::vector<std::string> labels;
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      labels.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) labels.push_back(current);

  const std::string line = BuildWelcomeLine(labels);
  const std::string start = kWelcomeLineStart;
  if (line.compare(0, start.size(), start) != 0) abort();
  if (labels.empty()) {
    if (line != start + " tesavo") abort();
    return 0;
  }
  if (line.size() > kWelcomeLineLimit) abort();
  // Rebuild what must have been kept: the longest run of whole labels that fits.
  std::string expected = start + ": ";
  size_t kept = 0;
  for (; kept < labels.size(); ++kept) {
    const std::string piece = (kept > 0 ? ", " : "") + labels[kept];
    const size_t reserve = kept + 1 < labels.size() ? 5 : 0;
    if (expected.size() + piece.size() + reserve > kWelcomeLineLimit) break;
    expected += piece;
  }
  if (kept < labels.size() && kept > 0) expected += " etc.";
  if (line != expected) abort();
  return 0;
}
