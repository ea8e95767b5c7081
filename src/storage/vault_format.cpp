/*
 * Turns the account store into vault text and back. Reading goes line by line: a valid server line
 * appends an entry, and the account lines after it go into that entry until the next valid server
 * line. Writing emits the same two line shapes but skips servers without accounts, so those are
 * gone after a save and a load.
 */
#include "storage/vault_format.h"

namespace kestrovan {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// False when the line is malformed; the current server then stays as it was.
bool ParseServerLine(std::string_view line, AccountStore& store) {
  std::vector<std::string> fields = SplitFields(line, '|');
  // Field 0 is the "S" tag. "S|eu|" has three fields and passes, with "eu" as key and label;
  // "S|eu" has two and fails.
  if (fields.size() < 3 || fields[1].empty()) return false;
  ServerEntry entry;
  entry.key = fields[1];
  entry.label = fields[2].empty() ? fields[1] : fields[2];
  if (fields.size() >= 4 && !fields[3].empty()) {
    for (std::string& alias : SplitFields(fields[3], ',')) {
      if (!alias.empty()) entry.aliases.push_back(std::move(alias));
    }
  }
  store.push_back(std::move(entry));
  return true;
}

void ParseAccountLine(std::string_view line, ServerEntry& current) {
  std::vector<std::string> fields = SplitFields(line, '|');
  if (fields.size() < 5 || fields[1].empty()) return;
  // "A|bob|1|0|AB12" gives nickname "bob", sealed text "AB12", login on and never-ask off; a flag
  // is on only when its field is exactly "1".
  current.accounts.push_back(
      AccountRecord{fields[1], fields[4], fields[2] == "1", fields[3] == "1"});
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      fields.emplace_back(text.substr(start));
      return fields;
    }
    fields.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::string SanitizeField(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n' || c == '|') c = ' ';
  }
  return out;
}

void ParseVault(std::string_view bytes, AccountStore& store) {
  // An index, not a pointer: appending entries may move the store's storage.
  bool haveCurrent = false;
  size_t currentIndex = 0;
  size_t start = 0;
  // Start may equal the size: after a final LF, or for empty input, one empty last line is read
  // and ends the loop.
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') {
      if (last) break;
      continue;
    }
    if (StartsWith(line, "S|")) {
      if (ParseServerLine(line, store)) {
        haveCurrent = true;
        currentIndex = store.size() - 1;
      }
    } else if (StartsWith(line, "A|") && haveCurrent) {
      ParseAccountLine(line, store[currentIndex]);
    }
    if (last) break;
  }
}

std::string SerializeVault(const AccountStore& store) {
  std::string out;
  out.append(kVaultHeader).append(kLineEnd);
  for (const ServerEntry& entry : store) {
    if (entry.accounts.empty()) continue;
    out.append("S|").append(SanitizeField(entry.key)).append("|");
    out.append(SanitizeField(entry.label)).append("|");
    for (size_t i = 0; i < entry.aliases.size(); ++i) {
      if (i != 0) out.push_back(',');
      out.append(SanitizeField(entry.aliases[i]));
    }
    out.append(kLineEnd);
    for (const AccountRecord& account : entry.accounts) {
      out.append("A|").append(SanitizeField(account.nickname)).append("|");
      out.append(account.loginEnabled ? "1" : "0").append("|");
      out.append(account.neverAsk ? "1" : "0").append("|");
      out.append(account.sealedPassword).append(kLineEnd);
    }
  }
  return out;
}

}  // namespace kestrovan
