// Decides from a dialog's style and texts whether it is a server's login dialog.
// Pure functions over ANSI byte strings; only ASCII A..Z are folded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrovan {

// SA-MP dialog styles that can ask for a password.
constexpr int kDialogStyleInput = 1;
constexpr int kDialogStylePassword = 3;

struct KeywordList {
  const char* const* words;
  size_t count;
};

extern const KeywordList kExclusionWords;  // registration, PINs, banking, ...: never a login
extern const KeywordList kLoginWords;
extern const KeywordList kPasswordWords;

// Removes colour codes and folds ASCII upper case to lower case.
std::string NormalizeDialogText(std::string_view text);

bool ContainsAnyKeyword(std::string_view text, const KeywordList& list);

// Any text may be null (counts as empty). `firstButton` may be empty when unknown;
// `nickname` is the current player's, or empty.
bool IsLoginDialog(int style, const char* caption, const char* body, const char* firstButton,
                   const char* nickname);

}  // namespace kestrovan
