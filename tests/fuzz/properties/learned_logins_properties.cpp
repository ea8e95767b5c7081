// The [LearnedLogins] lines: loading any text never breaks the list's rules, what
// is written reads back the same, and remembering or forgetting one dialog keeps
// every item the module could not read.
#include <string>
#include <vector>

#include "fakes/storage_fakes.h"
#include "properties/fuzz_input.h"
#include "properties/fuzz_properties.h"
#include "storage/account_store.h"
#include "storage/learned_logins.h"

namespace kestrovan::fuzz {

namespace {

bool SameServer(const LearnedServer& a, const LearnedServer& b) {
  if (a.keptItems != b.keptItems || a.dialogs.size() != b.dialogs.size()) return false;
  for (size_t i = 0; i < a.dialogs.size(); ++i) {
    const LearnedDialog& x = a.dialogs[i];
    const LearnedDialog& y = b.dialogs[i];
    if (x.style != y.style || x.id != y.id || x.hash != y.hash) return false;
  }
  return true;
}

// The value written for the key last, parsed; false when the line was removed.
bool Written(const std::string& key, LearnedServer* out) {
  const auto& lines = fakes::Storage().learnedLines;
  const auto found = lines.find(key);
  if (found == lines.end()) return false;
  ParseLearnedValue(found->second, out);
  return true;
}

}  // namespace

std::string CheckLearnedLogins(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t pick = input.Byte();
  const LearnedDialog added{(pick & 1) ? 3 : 1, static_cast<int32_t>(input.U16()),
                            static_cast<uint64_t>(input.U32()) << 32 | input.U32()};
  // The section's lines, split where the profile routine splits them.
  const std::string text = input.Rest();
  std::vector<std::string> lines;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = text.find('\0', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // Leaves no learned line behind for whatever runs next in the process.
  struct Clear {
    ~Clear() {
      MutableLearnedLogins().clear();
      fakes::ResetStorageFake();
    }
  } clear;
  fakes::ResetStorageFake();
  LoadLearnedLoginsFromLines(lines);
  const std::vector<LearnedServer> loaded = LearnedLogins();

  for (size_t i = 0; i < loaded.size(); ++i) {
    const LearnedServer& server = loaded[i];
    if (!IsUsableLearnedKey(server.key)) return "an unusable key was loaded: " + Quote(server.key);
    for (size_t j = 0; j < i; ++j) {
      if (TextEqualsIgnoreCase(loaded[j].key, server.key)) return "a key loaded twice: " + Quote(server.key);
    }
    if (server.dialogs.size() > kMaxLearnedPerServer) return "more dialogs than kept for " + Quote(server.key);
    for (const LearnedDialog& d : server.dialogs) {
      if ((d.style != 1 && d.style != 3) || d.id < 0) return "a dialog out of range for " + Quote(server.key);
      if (!IsLearnedDialog(server.key, d.style, d.id, d.hash)) return "a loaded dialog is not learned";
    }
    LearnedServer again;
    ParseLearnedValue(FormatLearnedValue(server), &again);
    if (!SameServer(server, again)) {
      return "the written value reads back otherwise: " + Quote(FormatLearnedValue(server));
    }
  }
  if (loaded.empty()) return {};

  // Remember one dialog on a loaded server, then forget: kept items survive both.
  const LearnedServer& target = loaded[pick % loaded.size()];
  if (!RememberLearnedDialog(target.key, added)) return "remembering failed for " + Quote(target.key);
  LearnedServer written;
  if (!Written(target.key, &written)) return "remembering wrote nothing for " + Quote(target.key);
  if (written.keptItems != target.keptItems) return "remembering lost kept items of " + Quote(target.key);
  bool found = false;
  for (const LearnedDialog& d : written.dialogs) found = found || (d.style == added.style && d.id == added.id &&
                                                                     d.hash == added.hash);
  if (!found) return "the remembered dialog is not in the written value of " + Quote(target.key);
  if (!ForgetLearnedDialogs(target.key)) return "forgetting failed for " + Quote(target.key);
  LearnedServer after;
  const bool line = Written(target.key, &after);
  if (line ? (!after.dialogs.empty() || after.keptItems != target.keptItems) : !target.keptItems.empty()) {
    return "forgetting left dialogs or lost kept items of " + Quote(target.key);
  }
  if (HasLearnedLogins(target.key)) return "still learned after forgetting: " + Quote(target.key);
  return {};
}

}  // namespace kestrovan::fuzz
