// Decides from a dialog's style and texts whether it is a server's login dialog,
// in the languages of login_words.cpp. Pure functions over the bytes the server
// sent (Windows-1250, -1251, -1252, -1254 or UTF-8, colour codes included).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrovan {

// SA-MP dialog styles that can ask for a password.
constexpr int kDialogStyleInput = 1;
constexpr int kDialogStylePassword = 3;

// Removes colour codes and folds ASCII upper case to lower case.
std::string NormalizeDialogText(std::string_view text);

// What one text (a caption, a body or a button) says, by the roles of the words
// found in it (see LanguageWords). A "registration" word inside a "registered" one
// counts only as registered; a "registered" word inside a "not registered" phrase
// counts only as a registration.
struct DialogReading {
  bool login = false;
  bool password = false;
  bool registered = false;
  bool registration = false;
  bool unregistered = false;  // the registration comes from a "not registered" phrase
  bool otherSecret = false;
  bool code = false;
  bool staff = false;
};
DialogReading ReadDialogText(std::string_view text);

// A dialog's texts read once, for the decisions below (a dialog shown is read once
// and asked several of them).
struct DialogReadings {
  int style = 0;
  DialogReading caption, body, button;
  bool namesPlayer = false;  // the caption or body holds the nickname (3 letters or more)
};
// Any text may be null (counts as empty). `firstButton` may be empty when unknown;
// `nickname` is the current player's, or empty.
DialogReadings ReadDialog(int style, const char* caption, const char* body, const char* firstButton,
                          const char* nickname);

bool IsLoginDialog(const DialogReadings& dialog);
bool IsLoginDialog(int style, const char* caption, const char* body, const char* firstButton,
                   const char* nickname);

// A dialog the player may ask to have the saved password filled into (Ctrl+L): a
// login dialog, or an input or password dialog whose caption and body neither ask
// to register nor for another secret, a PIN or a code, and whose caption and first
// button name neither the staff nor a registration.
bool IsFillableOnRequest(const DialogReadings& dialog);
bool IsFillableOnRequest(int style, const char* caption, const char* body);
// Such a dialog looks enough like a login to tell the player about Ctrl+L: password
// style, or input style with a password word in the caption, first button or body;
// never one whose first button registers.
bool WantsFillHint(const DialogReadings& dialog);
bool WantsFillHint(int style, const char* caption, const char* body, const char* firstButton);
// A fillable dialog that still asks for the account's password: a login or password
// word (or "registered") in its caption or body, or the player's nickname. A dialog
// the player taught the module matches only while this holds.
bool AsksForAccountPassword(const DialogReadings& dialog);
bool AsksForAccountPassword(int style, const char* caption, const char* body, const char* nickname);
// Names a dialog for the learned logins: FNV-1a (64 bits) over the normalised
// caption, a line feed and the normalised first button.
uint64_t LearnedDialogHash(const char* caption, const char* firstButton);

}  // namespace kestrovan
