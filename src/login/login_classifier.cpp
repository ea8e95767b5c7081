/*
 * Answers questions about a dialog by searching its texts for fixed keywords. Texts first go
 * through NormalizeDialogText, because the tables are in lower case and the search compares bytes.
 * IsLoginDialog needs positive signs of a login, while IsFillableOnRequest only rules dialogs out
 * and WantsFillHint narrows its answer further. LearnedDialogHash uses the same normalised form to
 * give a dialog a repeatable number. Nothing is kept between calls.
 */
#include "login/login_classifier.h"

#include "samp/colour_codes.h"

namespace kestrovan {

namespace {

// Entries match as substrings, so "repet" also hits "repetati". Order matters at the front:
// ContainsExclusionBesidesRegistration skips entries by position, not by word.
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

// The first two exclusion words, registration, are what keeps "this account is
// registered" from being a login; every later one still excludes.
constexpr size_t kRegistrationWords = 2;
// With fewer entries than kRegistrationWords, the count computed below would wrap round to a huge
// size_t.
static_assert(sizeof kExclusion / sizeof kExclusion[0] > kRegistrationWords);

bool ContainsExclusionBesidesRegistration(std::string_view text) {
  const KeywordList rest{kExclusion + kRegistrationWords, sizeof kExclusion / sizeof kExclusion[0] - kRegistrationWords};
  return ContainsAnyKeyword(text, rest);
}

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
    // An empty word would be found in any text, so the tables must not hold one.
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

  // Exclusions win over login words: caption "Login" with body "confirm your code" is refused. The
  // button is not searched here.
  if (ContainsAnyKeyword(joined, kExclusionWords)) return false;

  const bool loginInCaptionOrButton =
      ContainsAnyKeyword(normCaption, kLoginWords) || ContainsAnyKeyword(normButton, kLoginWords);

  // Input style needs both signs: caption "Login" with body "your password" passes, but caption
  // "Server" with body "login password" fails, as the login word is only in the body.
  if (style == kDialogStyleInput) {
    return loginInCaptionOrButton && ContainsAnyKeyword(joined, kPasswordWords);
  }

  if (loginInCaptionOrButton) return true;
  if (ContainsAnyKeyword(joined, kLoginWords)) return true;
  if (ContainsAnyKeyword(joined, kPasswordWords)) return true;

  const std::string normNick = NormalizeDialogText(OrEmpty(nickname));
  // The length floor also keeps a null or empty nickname from matching, since an empty string is
  // found in any text.
  return normNick.size() >= 3 && joined.size() >= normNick.size() &&
         joined.find(normNick) != std::string::npos;
}

bool IsFillableOnRequest(int style, const char* caption, const char* body) {
  if (style != kDialogStyleInput && style != kDialogStylePassword) return false;
  const std::string joined = NormalizeDialogText(OrEmpty(caption)) + '\n' + NormalizeDialogText(OrEmpty(body));
  return !ContainsExclusionBesidesRegistration(joined);
}

// "register" or "inregistr" other than as "registered" / "inregistrat(a)": the
// dialog asks to register, so nothing is suggested unasked.
bool ReadsAsRegistration(std::string_view text) {
  // 8 is the length of "register", so the compare starts at the end of the text at the latest,
  // where it finds no "ed" and the answer is true. In "registered, register now" the first hit is
  // skipped and the second decides.
  for (size_t at = text.find("register"); at != std::string_view::npos; at = text.find("register", at + 1)) {
    if (text.compare(at + 8, 2, "ed") != 0) return true;
  }
  // This stem has 9 letters: "inregistrat" is skipped, "inregistrare" counts as registration.
  for (size_t at = text.find("inregistr"); at != std::string_view::npos; at = text.find("inregistr", at + 1)) {
    if (text.compare(at + 9, 2, "at") != 0) return true;
  }
  return false;
}

bool WantsFillHint(int style, const char* caption, const char* body, const char* firstButton) {
  if (!IsFillableOnRequest(style, caption, body)) return false;
  const std::string joined = NormalizeDialogText(OrEmpty(caption)) + '\n' + NormalizeDialogText(OrEmpty(body));
  if (ReadsAsRegistration(joined) || ReadsAsRegistration(NormalizeDialogText(OrEmpty(firstButton)))) return false;
  if (style == kDialogStylePassword) return true;
  return ContainsAnyKeyword(NormalizeDialogText(OrEmpty(caption)), kPasswordWords) ||
         ContainsAnyKeyword(NormalizeDialogText(OrEmpty(firstButton)), kPasswordWords) ||
         ContainsAnyKeyword(NormalizeDialogText(OrEmpty(body)), kPasswordWords);
}

// The body is not hashed, so a dialog whose body text varies keeps its value.
uint64_t LearnedDialogHash(const char* caption, const char* firstButton) {
  const std::string text = NormalizeDialogText(OrEmpty(caption)) + '\n' + NormalizeDialogText(OrEmpty(firstButton));
  uint64_t hash = 0xCBF29CE484222325ull;
  // unsigned char keeps bytes from 0x80 up from being sign-extended into the upper bits of the
  // hash.
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

}  // namespace kestrovan
