// Decides from a dialog's style and texts whether it is a server's login dialog.
// Pure functions over ANSI byte strings; only ASCII A..Z are folded.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A dialog the player may ask to have the saved password filled into (Ctrl+L): an
// input or password dialog whose caption and body hold no exclusion word other than
// "register" and "inregistr" ("this account is registered" is a login dialog).
bool IsFillableOnRequest(int style, const char* caption, const char* body);
// Such a dialog looks enough like a login to tell the player about Ctrl+L: password
// style, or input style with a password word in the caption, first button or body;
// never one that asks to register ("register" other than in "registered").
bool WantsFillHint(int style, const char* caption, const char* body, const char* firstButton);
// Names a dialog for the learned logins: FNV-1a (64 bits) over the normalised
// caption, a line feed and the normalised first button.
uint64_t LearnedDialogHash(const char* caption, const char* firstButton);

}  // namespace kestrovan
