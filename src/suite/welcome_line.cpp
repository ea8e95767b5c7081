// The welcome line from the members' labels: kept apart from the tip's decision,
// which needs the process around it.
#include <string>
#include <vector>

#include "suite/welcome_tip.h"

namespace kestrovan {

std::string BuildWelcomeLine(const std::vector<std::string>& labels) {
  std::string line = kWelcomeLineStart;
  if (labels.empty()) return line + " tesavo";
  constexpr size_t kEtc = 5;  // " etc."
  line += ": ";
  for (size_t j = 0; j < labels.size(); ++j) {
    const size_t pieceLength = labels[j].size() + (j > 0 ? 2 : 0);
    const size_t reserve = j + 1 < labels.size() ? kEtc : 0;
    if (line.size() + pieceLength + reserve > kWelcomeLineLimit) {
      if (j > 0) line += " etc.";
      break;
    }
    if (j > 0) line += ", ";
    line += labels[j];
  }
  return line;
}

}  // namespace kestrovan
