/*
 * Checks how the texts of a dialog are judged to be a login prompt, from the decision itself down
 * to the text helpers. One table feeds whole dialogs to IsLoginDialog, and two loops feed it the
 * words of the keyword lists one at a time, so a changed list is exercised without a new row. The
 * remaining tests pin the size and order of the lists and the helpers that strip colour codes,
 * fold case and search for keywords. The tests share no mutable state and can run in any order.
 */
#include "login/login_classifier.h"

#include <gtest/gtest.h>

#include <string>

#include "samp/colour_codes.h"

namespace kestrovan {
namespace {

// The fields from style to nickname stand in the argument order of IsLoginDialog. Rows are filled
// by position, so a field inserted in the middle would shift the values after it.
struct DialogCase {
  const char* name;
  int style;
  const char* caption;
  const char* body;
  const char* button;
  const char* nickname;
  bool login;
};

// With style 1 a row needs a login word in the caption or button as well as a password word; a
// login word in the body alone gives false. With style 3 one of these signs, or the nickname, is
// enough unless an exclusion word stands in the caption or body. Nicknames match in either case,
// but the two letters of "Jo" are too few to count.
const DialogCase kDialogCases[] = {
    {"white colour code before LOGIN caption", 3, "{FFFFFF}LOGIN", "Enter your password below", "", "", true},
    {"text input, Login caption, welcome back", 1, "Login", "Welcome back!", "", "", true},
    {"text input, Login caption, no password word", 1, "Login", "Type something", "", "", false},
    {"text input, password word but no login word", 1, "Account", "Enter your password", "OK", "", false},
    {"text input, login word only in the body", 1, "Account", "Please login with your password", "OK", "", false},
    {"text input, login word in the first button", 1, "Account", "Your password:", "Login", "", true},
    {"registered account is excluded", 3, "Server", "This account is registered. Enter your password:", "", "", false},
    {"PIN code is excluded", 3, "Login", "Enter your PIN code", "", "", false},
    {"Romanian login", 3, "Autentificare", "Introdu parola", "", "", true},
    {"password style, login word only in body", 3, "Server", "Please log in", "", "", true},
    {"password style, password word only", 3, "Server", "parola:", "", "", true},
    {"password style, nickname greeting", 3, "Server", "Hi John_Doe!", "", "john_doe", true},
    {"password style, two-letter nickname", 3, "Server", "Hi Jo!", "", "Jo", false},
    {"password style, nickname longer than the text", 3, "", "Hi", "", "Hiya", false},
    {"password style, nothing at all", 3, "Server", "Hello there", "Next", "", false},
    {"list style is never a login", 2, "Login", "password", "Login", "", false},
    {"message box is never a login", 0, "Login", "password", "Login", "", false},
    {"unknown style is never a login", 7, "Login", "password", "Login", "", false},
    {"exclusion in caption wins over login words", 3, "Register / Login", "password", "Login", "", false},
    {"exclusion in the button does not count", 3, "Login", "password", "Confirm", "", true},
    {"keyword cannot span caption and body", 3, "Server lo", "gin now", "", "", false},
    {"colour code inside a word is removed", 3, "Server", "pass{FF0000}word", "", "", true},
    {"short brace stays and breaks the word", 3, "Server", "pass{FF00}word", "", "", false},
    {"a letter with a diacritic is not folded into a keyword", 3, "Server", "Parol\xC4\x83:", "", "", false},
    {"e-mail is excluded", 3, "Login", "Enter your e-mail and password", "", "", false},
    {"null texts count as empty", 3, nullptr, nullptr, nullptr, nullptr, false},
};

TEST(IsLoginDialog, DecidesEachDialogOfTheTable) {
  for (const DialogCase& c : kDialogCases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    EXPECT_EQ(IsLoginDialog(c.style, c.caption, c.body, c.button, c.nickname), c.login);
  }
}

// Style, caption, body and button each speak for a login here, so a false answer can only come
// from the exclusion word.
TEST(IsLoginDialog, EveryExclusionWordVetoesAnOtherwiseCertainLogin) {
  for (size_t i = 0; i < kExclusionWords.count; ++i) {
    SCOPED_TRACE(kExclusionWords.words[i]);
    std::string body = std::string("Enter password to ") + kExclusionWords.words[i];
    EXPECT_FALSE(IsLoginDialog(kDialogStylePassword, "Login", body.c_str(), "Login", ""));
    // Upper case in the dialog is folded before matching.
    for (char& ch : body) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    EXPECT_FALSE(IsLoginDialog(kDialogStylePassword, "Login", body.c_str(), "Login", ""));
  }
}

// This also guards the lists against each other: a login or password word that contained an
// exclusion word would veto its own dialog and fail here.
TEST(IsLoginDialog, EveryLoginAndPasswordWordIsRecognised) {
  for (size_t i = 0; i < kLoginWords.count; ++i) {
    SCOPED_TRACE(kLoginWords.words[i]);
    EXPECT_TRUE(IsLoginDialog(kDialogStyleInput, kLoginWords.words[i], "your password", "", ""));
  }
  for (size_t i = 0; i < kPasswordWords.count; ++i) {
    SCOPED_TRACE(kPasswordWords.words[i]);
    EXPECT_TRUE(IsLoginDialog(kDialogStyleInput, "Login", kPasswordWords.words[i], "", ""));
    // The caption and button are empty, so with the password style the word alone has to carry the
    // decision.
    EXPECT_TRUE(IsLoginDialog(kDialogStylePassword, "", kPasswordWords.words[i], "", ""));
  }
}

TEST(KeywordLists, HoldTheirWordsInOrder) {
  // ASSERT, because the lines below index the lists: words[38] exists only while the count is 39.
  // Adding or removing a word means changing these numbers too.
  ASSERT_EQ(kExclusionWords.count, 39u);
  ASSERT_EQ(kLoginWords.count, 6u);
  ASSERT_EQ(kPasswordWords.count, 9u);
  EXPECT_STREQ(kExclusionWords.words[0], "register");
  EXPECT_STREQ(kExclusionWords.words[21], "2fa");
  EXPECT_STREQ(kExclusionWords.words[38], "lacat");
  EXPECT_STREQ(kLoginWords.words[5], "conectare");
  EXPECT_STREQ(kPasswordWords.words[8], "parola ta");
  for (const KeywordList* list : {&kExclusionWords, &kLoginWords, &kPasswordWords}) {
    for (size_t i = 0; i < list->count; ++i) {
      // Dialog text is folded before the search, so a keyword with an upper-case letter could
      // never match.
      EXPECT_EQ(NormalizeDialogText(list->words[i]), list->words[i]) << "not lower-case ASCII";
      // An empty keyword is found in any text; in the exclusion list it would refuse each dialog.
      EXPECT_FALSE(std::string(list->words[i]).empty());
    }
  }
}

struct TextCase {
  const char* in;
  const char* stripped;
};

// A code is a brace, six hex digits of either case and a closing brace. In "{{123456}}" the inner
// seven characters after the first brace and their closing brace go, leaving "{}", which is not
// looked at again.
TEST(StripColourCodes, RemovesOnlyCompleteCodes) {
  const TextCase cases[] = {
      {"{ffffff}Login", "Login"},
      {"{fffff}Login", "{fffff}Login"},
      {"{FF00AA}{00ff00}x", "x"},
      {"a{FF00}b", "a{FF00}b"},
      {"{GGGGGG}x", "{GGGGGG}x"},
      {"{123456", "{123456"},
      {"{{123456}}", "{}"},
      {"end{abcdef}", "end"},
      {"", ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(StripColourCodes(c.in), c.stripped);
  }
  EXPECT_EQ(StripColourCodes(static_cast<const char*>(nullptr)), "");
}

TEST(NormalizeDialogText, FoldsOnlyAsciiUpperCase) {
  // 'Z' is the last letter folded; '@' and '[' sit just outside the range A to Z and stay, as do
  // the two bytes above 0x7F.
  EXPECT_EQ(NormalizeDialogText("{FFFFFF}LoGiN Z@[\xC3\x8E"), "login z@[\xC3\x8E");
}

TEST(ContainsAnyKeyword, MatchesSubstringsWithoutWordBoundaries) {
  EXPECT_TRUE(ContainsAnyKeyword("unregistered", kExclusionWords));
  EXPECT_FALSE(ContainsAnyKeyword("", kLoginWords));
  EXPECT_FALSE(ContainsAnyKeyword("logi", kLoginWords));
  const char* const empty[] = {""};
  // Shows why the lists must hold no empty word: it matches any text.
  EXPECT_TRUE(ContainsAnyKeyword("anything", KeywordList{empty, 1}));
}

}  // namespace
}  // namespace kestrovan
