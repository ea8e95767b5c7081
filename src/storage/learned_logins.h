// Login dialogs the player taught the module on servers whose login dialog the
// classifier does not know: per server key the dialog's style, id and a hash of its
// normalised caption and first button. Kept in Kestrovan.ini, section
// [LearnedLogins], one key per server:
//
//   [LearnedLogins]
//   127.0.0.1:7777=3/27/6C62272E07BB0142
//
// A value holds up to kMaxLearnedPerServer items "STYLE/ID/HASH" separated by ","
// (style 1 or 3, id in decimal, hash 16 hexadecimal digits). Items and lines the
// module cannot read are ignored and kept as they stand. No secret is held here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrovan {

inline constexpr size_t kMaxLearnedPerServer = 8;  // a ninth drops the oldest
inline constexpr size_t kMaxLearnedKeyLength = 200;

struct LearnedDialog {
  int32_t style = 0;
  int32_t id = -1;
  uint64_t hash = 0;
};

struct LearnedServer {
  std::string key;                     // as in the account store: host:port, lower case
  std::vector<LearnedDialog> dialogs;  // oldest first
  std::string keptItems;               // items of the value not understood, written back as they are
};

// A server key the profile routines keep as one key: printable ASCII without the
// space, "=", ";", "[", "]" or quotes, at most kMaxLearnedKeyLength characters.
bool IsUsableLearnedKey(std::string_view key);
// Reads a value into dialogs and kept items; false when nothing in it was understood.
bool ParseLearnedValue(std::string_view value, LearnedServer* out);
std::string FormatLearnedValue(const LearnedServer& server);

// The section's lines as the profile routine hands them over ("key=value"); a line
// without a usable key, or a key seen before on an earlier line, is ignored (the
// profile routines only ever read and write the first one).
void LoadLearnedLoginsFromLines(const std::vector<std::string>& lines);

const std::vector<LearnedServer>& LearnedLogins();
std::vector<LearnedServer>& MutableLearnedLogins();  // tests

bool HasLearnedLogins(std::string_view key);
bool IsLearnedDialog(std::string_view key, int32_t style, int32_t id, uint64_t hash);
// Adds the dialog (once) and writes the server's line. False when the key cannot be
// written or the write failed; the dialog then stays learned for this run.
bool RememberLearnedDialog(std::string_view key, const LearnedDialog& dialog);
// Drops the server's dialogs and rewrites or removes its line; true when there was
// nothing to write or the write succeeded.
bool ForgetLearnedDialogs(std::string_view key);

// Windows side (learned_logins_win.cpp): the section read at start-up, and one
// server's line written (value nullptr: the line removed); true when written.
void LoadLearnedLogins();
bool WriteLearnedLoginsLine(std::string_view key, const std::string* value);

}  // namespace kestrovan
