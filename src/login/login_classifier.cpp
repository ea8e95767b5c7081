#include "login/login_classifier.h"

#include "samp/colour_codes.h"

namespace kestrovan {

namespace {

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
constexpr KeywordList ListOf(const char* const (&words)[N]) {
  return KeywordList{words, N};
}

std::string_view OrEmpty(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

}  // namespace

const KeywordList kExclusionWords = ListOf(kExclusion);
const KeywordList kLoginWords = ListOf(kLogin);
const KeywordList kPasswordWords = ListOf(kPassword);

std::string NormalizeDialogText(std::string_view text) {
  std::string out = StripColourCodes(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

bool ContainsAnyKeyword(std::string_view text, const KeywordList& list) {
  for (size_t i = 0; i < list.count; ++i) {
    std::string_view word(list.words[i]);
    if (word.size() <= text.size() && text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

bool IsLoginDialog(int style, const char* caption, const char* body, const char* firstButton,
                   const char* nickname) {
  if (style != kDialogStyleInput && style != kDialogStylePassword) return false;

  const std::string normCaption = NormalizeDialogText(OrEmpty(caption));
  const std::string normBody = NormalizeDialogText(OrEmpty(body));
  const std::string normButton = NormalizeDialogText(OrEmpty(firstButton));
  // The line feed keeps a keyword from forming across the caption's end and the body's start.
  const std::string joined = normCaption + '\n' + normBody;

  if (ContainsAnyKeyword(joined, kExclusionWords)) return false;

  const bool loginInCaptionOrButton =
      ContainsAnyKeyword(normCaption, kLoginWords) || ContainsAnyKeyword(normButton, kLoginWords);

  if (style == kDialogStyleInput) {
    return loginInCaptionOrButton && ContainsAnyKeyword(joined, kPasswordWords);
  }

  if (loginInCaptionOrButton) return true;
  if (ContainsAnyKeyword(joined, kLoginWords)) return true;
  if (ContainsAnyKeyword(joined, kPasswordWords)) return true;

  const std::string normNick = NormalizeDialogText(OrEmpty(nickname));
  return normNick.size() >= 3 && joined.size() >= normNick.size() &&
         joined.find(normNick) != std::string::npos;
}

}  // namespace kestrovan
