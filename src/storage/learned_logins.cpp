// Learned login dialogs
// - Keys and values of the [LearnedLogins] lines
// - The in-memory list, loaded from the section's lines
// - Remember and forget, each writing the server's line
#include "storage/learned_logins.h"

#include <cstdio>

#include "storage/account_store.h"

namespace kestrovan {

namespace {

std::vector<LearnedServer> g_learned;

constexpr size_t kHashDigits = 16;
constexpr int32_t kMaxDialogId = 2147483647;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool ParseDecimal(std::string_view text, int64_t limit, int64_t* out) {
  if (text.empty() || text.size() > 10) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > limit) return false;
  *out = value;
  return true;
}

bool ParseHash(std::string_view text, uint64_t* out) {
  if (text.size() != kHashDigits) return false;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  *out = value;
  return true;
}

// "STYLE/ID/HASH"
bool ParseItem(std::string_view item, LearnedDialog* out) {
  const size_t a = item.find('/');
  const size_t b = a == std::string_view::npos ? a : item.find('/', a + 1);
  if (b == std::string_view::npos) return false;
  int64_t style = 0, id = 0;
  uint64_t hash = 0;
  if (!ParseDecimal(item.substr(0, a), 3, &style) || (style != 1 && style != 3)) return false;
  if (!ParseDecimal(item.substr(a + 1, b - a - 1), kMaxDialogId, &id)) return false;
  if (!ParseHash(item.substr(b + 1), &hash)) return false;
  *out = LearnedDialog{static_cast<int32_t>(style), static_cast<int32_t>(id), hash};
  return true;
}

bool SameDialog(const LearnedDialog& a, const LearnedDialog& b) {
  return a.style == b.style && a.id == b.id && a.hash == b.hash;
}

LearnedServer* FindLearned(std::string_view key) {
  for (LearnedServer& server : g_learned) {
    if (TextEqualsIgnoreCase(server.key, key)) return &server;
  }
  return nullptr;
}

// The server's line as it should now stand; removed when nothing is left in it.
bool WriteServer(const LearnedServer& server) {
  if (server.dialogs.empty() && server.keptItems.empty()) return WriteLearnedLoginsLine(server.key, nullptr);
  const std::string value = FormatLearnedValue(server);
  return WriteLearnedLoginsLine(server.key, &value);
}

}  // namespace

//-----------------------------------------------------------------------------
// Keys and values
//-----------------------------------------------------------------------------

bool IsUsableLearnedKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxLearnedKeyLength) return false;
  for (char c : key) {
    if (c <= 0x20 || c >= 0x7F || c == '=' || c == ';' || c == '[' || c == ']' || c == '"' || c == '\'') {
      return false;
    }
  }
  return true;
}

bool ParseLearnedValue(std::string_view value, LearnedServer* out) {
  out->dialogs.clear();
  out->keptItems.clear();
  size_t at = 0;
  while (at <= value.size()) {
    const size_t comma = value.find(',', at);
    const size_t end = comma == std::string_view::npos ? value.size() : comma;
    const std::string_view item = Trimmed(value.substr(at, end - at));
    LearnedDialog dialog;
    if (ParseItem(item, &dialog)) {
      bool known = false;
      for (const LearnedDialog& d : out->dialogs) known = known || SameDialog(d, dialog);
      if (!known && out->dialogs.size() < kMaxLearnedPerServer) out->dialogs.push_back(dialog);
    } else if (!item.empty()) {
      if (!out->keptItems.empty()) out->keptItems += ',';
      out->keptItems += item;
    }
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return !out->dialogs.empty();
}

std::string FormatLearnedValue(const LearnedServer& server) {
  std::string value;
  for (const LearnedDialog& dialog : server.dialogs) {
    char item[48];
    std::snprintf(item, sizeof item, "%d/%d/%08X%08X", static_cast<int>(dialog.style), static_cast<int>(dialog.id),
                  static_cast<unsigned>(dialog.hash >> 32), static_cast<unsigned>(dialog.hash & 0xFFFFFFFFu));
    if (!value.empty()) value += ',';
    value += item;
  }
  if (!server.keptItems.empty()) {
    if (!value.empty()) value += ',';
    value += server.keptItems;
  }
  return value;
}

//-----------------------------------------------------------------------------
// The in-memory list
//-----------------------------------------------------------------------------

void LoadLearnedLoginsFromLines(const std::vector<std::string>& lines) {
  g_learned.clear();
  for (const std::string& line : lines) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view key = Trimmed(std::string_view(line).substr(0, equals));
    if (!IsUsableLearnedKey(key) || FindLearned(key) != nullptr) continue;
    LearnedServer server;
    server.key = std::string(key);
    ParseLearnedValue(Trimmed(std::string_view(line).substr(equals + 1)), &server);
    // A line with nothing understood still names its key, so a later write keeps its text.
    g_learned.push_back(std::move(server));
  }
}

const std::vector<LearnedServer>& LearnedLogins() { return g_learned; }
std::vector<LearnedServer>& MutableLearnedLogins() { return g_learned; }

bool HasLearnedLogins(std::string_view key) {
  const LearnedServer* server = FindLearned(key);
  return server != nullptr && !server->dialogs.empty();
}

bool IsLearnedDialog(std::string_view key, int32_t style, int32_t id, uint64_t hash) {
  const LearnedServer* server = FindLearned(key);
  if (server == nullptr) return false;
  const LearnedDialog wanted{style, id, hash};
  for (const LearnedDialog& dialog : server->dialogs) {
    if (SameDialog(dialog, wanted)) return true;
  }
  return false;
}

//-----------------------------------------------------------------------------
// Remember and forget
//-----------------------------------------------------------------------------

bool RememberLearnedDialog(std::string_view key, const LearnedDialog& dialog) {
  if (!IsUsableLearnedKey(key) || (dialog.style != 1 && dialog.style != 3) || dialog.id < 0) return false;
  LearnedServer* server = FindLearned(key);
  if (server == nullptr) {
    LearnedServer created;
    created.key = std::string(key);
    g_learned.push_back(std::move(created));
    server = &g_learned.back();
  }
  bool known = false;
  for (const LearnedDialog& d : server->dialogs) known = known || SameDialog(d, dialog);
  if (!known) {
    if (server->dialogs.size() >= kMaxLearnedPerServer) server->dialogs.erase(server->dialogs.begin());
    server->dialogs.push_back(dialog);
  }
  return WriteServer(*server);
}

bool ForgetLearnedDialogs(std::string_view key) {
  LearnedServer* server = FindLearned(key);
  if (server == nullptr || server->dialogs.empty()) return true;
  server->dialogs.clear();
  return WriteServer(*server);
}

}  // namespace kestrovan
