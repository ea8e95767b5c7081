// The classifier as it was before it read other languages: three fixed lists of
// lower-case ASCII words matched as substrings, exclusions first.
#include <string>
#include <string_view>

#include "corpus/dialog_corpus.h"
#include "login/login_classifier.h"

namespace kestrovan::corpus {

namespace {

// Entries must be lower case, because the text is lower-cased before the search. Stems cover
// longer forms: "inregistr" also matches "inregistrare".
constexpr const char* kExclusion[] = {
    "register",      "inregistr",     "creeaz",          "create account",    "new account",
    "cont nou",      "new password",  "parola noua",     "schimb",            "change pass",
    "reset pass",    "confirm",       "re-enter",        "repet",             "cod pin",
    "pin code",      "enter pin",     "introdu pin",     "security code",     "authenticator",
    "google auth",   "2fa",           "two-factor",      "e-mail",            "email",
    "banca",         "bank",          "withdraw",        "deposit",           "transfer",
    "referral",      "promo",         "captcha",         "secret question",   "intrebare secreta",
    "safe code",     "seif",          "padlock",         "lacat",
};
constexpr const char* kLogin[] = {"login", "log in", "logare", "autentific", "sign in", "conectare"};
constexpr const char* kPassword[] = {
    "parola",         "password",       "welcome back",    "bine ai revenit", "introdu parola",
    "enter password", "your password",  "parola contului", "parola ta",
};

template <size_t N>
bool ContainsAny(std::string_view text, const char* const (&words)[N]) {
  for (const char* w : words) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

// Building a string_view from a null pointer is undefined, so a missing text becomes an empty one
// here.
std::string_view OrEmpty(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

}  // namespace

bool IsLoginByKeywordLists(int style, const char* caption, const char* body, const char* firstButton,
                           const char* nickname) {
  if (style != kDialogStyleInput && style != kDialogStylePassword) return false;
  const std::string normCaption = NormalizeDialogText(OrEmpty(caption));
  const std::string normButton = NormalizeDialogText(OrEmpty(firstButton));
  // The line break stops a word from forming across the seam: caption "log" and body "in" don't
  // make "login". The button stays out, so an exclusion word there has no effect.
  const std::string joined = normCaption + '\n' + NormalizeDialogText(OrEmpty(body));
  if (ContainsAny(joined, kExclusion)) return false;
  const bool loginInCaptionOrButton = ContainsAny(normCaption, kLogin) || ContainsAny(normButton, kLogin);
  // Plain input boxes serve many purposes, so both signs are needed. A login word found just in
  // the body doesn't count: caption "Account" with body "login password" is refused.
  if (style == kDialogStyleInput) return loginInCaptionOrButton && ContainsAny(joined, kPassword);
  // A masked field is already a hint, so one login or password word is enough, in the body too.
  if (loginInCaptionOrButton || ContainsAny(joined, kLogin) || ContainsAny(joined, kPassword)) return true;
  const std::string normNick = NormalizeDialogText(OrEmpty(nickname));
  // The last resort is a greeting by name. The minimum of three bytes keeps out short names that
  // match by chance, and an empty one, which find would locate in any text.
  return normNick.size() >= 3 && joined.find(normNick) != std::string::npos;
}

}  // namespace kestrovan::corpus
