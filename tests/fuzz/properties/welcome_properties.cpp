// The suite's welcome line from any labels (the input split at NUL bytes, so a
// label holds any other byte and may be empty): it starts with the suite's text,
// stays within 140 characters, keeps a leading run of the labels whole and in
// order, stops only at a label that would not have fitted, and says " etc."
// exactly when it kept some of them but not all.
#include <string_view>

#include "properties/fuzz_input.h"
#include "properties/fuzz_properties.h"
#include "suite/welcome_tip.h"

namespace kestrovan::fuzz {

std::string CheckWelcomeLine(const uint8_t* data, size_t size) {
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
  auto where = [&] {
    std::string all;
    for (const std::string& label : labels) all += (all.empty() ? "" : " | ") + Quote(label);
    return std::to_string(labels.size()) + " labels " + all;
  };

  const std::string line = BuildWelcomeLine(labels);
  const std::string_view start = kWelcomeLineStart;
  if (line.compare(0, start.size(), start) != 0) return where() + ": the line starts " + Quote(line);
  if (labels.empty()) {
    if (line != std::string(start) + " tesavo") return "no labels: " + Quote(line);
    return {};
  }
  if (line.size() > kWelcomeLineLimit) {
    return where() + ": " + std::to_string(line.size()) + " characters: " + Quote(line);
  }

  // The line is "start: " and the first `kept` labels joined by ", ", then " etc."
  // when some but not all were kept. Which `kept`: the one whose line it is.
  auto lineFor = [&](size_t kept, const std::string& joined) {
    return joined + (kept > 0 && kept < labels.size() ? " etc." : "");
  };
  std::string joined = std::string(start) + ": ";
  size_t kept = 0;
  for (;; ++kept) {
    if (lineFor(kept, joined) == line) break;
    if (kept == labels.size() || joined.size() > line.size()) {
      return where() + ": not a run of whole labels from the first: " + Quote(line);
    }
    joined += (kept > 0 ? ", " : "") + labels[kept];
  }
  // Stopped early only where one more label (with its " etc." when more follow)
  // would have gone past the limit.
  if (kept < labels.size()) {
    const std::string longer = lineFor(kept + 1, joined + (kept > 0 ? ", " : "") + labels[kept]);
    if (longer.size() <= kWelcomeLineLimit) {
      return where() + ": stopped after " + std::to_string(kept) + " labels though " + Quote(longer) +
             " fits";
    }
  }
  return {};
}

}  // namespace kestrovan::fuzz
