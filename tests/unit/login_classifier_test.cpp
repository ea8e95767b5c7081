#include "login/login_classifier.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "login/code_pages.h"
#include "login/login_words.h"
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

const DialogCase kDialogCases[] = {
    {"white colour code before LOGIN caption", 3, "{FFFFFF}LOGIN", "Enter your password below", "", "", true},
    {"text input, Login caption, welcome back", 1, "Login", "Welcome back!", "", "", true},
    {"text input, Login caption, no password word", 1, "Login", "Type something", "", "", false},
    {"text input, password word but no login word", 1, "Account", "Enter your password", "OK", "", false},
    {"text input, login word only in the body", 1, "Account", "Please login with your password", "OK", "", false},
    {"text input, login word in the first button", 1, "Account", "Your password:", "Login", "", true},
    {"a registered account asks for its password", 3, "Server", "This account is registered. Enter your password:", "", "", true},
    {"a text-input dialog of a registered account", 1, "Account", "This account is registered. Enter your password:", "OK", "", true},
    {"registration reads as registration", 3, "Registration", "Choose a password for your account", "Next", "", false},
    {"not registered is a registration", 3, "Account", "This account is not registered. Type a password:", "OK", "", false},
    {"unregistered is a registration", 3, "Account", "Unregistered account. Enter a password", "OK", "", false},
    {"the first button registers", 3, "Welcome", "Enter a password:", "Register", "", false},
    {"an administrator password is not the account's", 3, "Admin login", "Enter the admin password", "Login", "", false},
    {"a security question is not a login", 3, "Login", "Answer your secret question:", "Login", "", false},
    {"a repeated password is a registration step", 3, "Login", "Repeat your password", "OK", "", false},
    {"a 6-digit code is not a password", 3, "Login", "Type the 6-digit code we sent you", "OK", "", false},
    {"PIN as a word is excluded", 3, "Account", "Enter your PIN:", "OK", "", false},
    {"pin inside a word is not", 3, "Login", "Enter your password, spinner", "OK", "", true},
    {"Portuguese login, Windows-1252", 3, "Conta", "Bem-vindo de volta! Digite sua senha:", "Entrar", "", true},
    {"Portuguese registration without diacritics", 3, "Registro", "Voce nao esta registrado. Digite uma senha", "Registrar", "", false},
    {"Portuguese registered account, UTF-8", 3, "Conta", "Sua conta est\xC3\xA1 registrada.", "Ok", "", true},
    {"Portuguese not registered, Windows-1252", 3, "Conta", "Conta n\xE3o registrada. Crie uma senha", "Ok", "", false},
    {"Spanish login", 3, "Cuenta", "Ingresa tu contrase\xF1" "a para iniciar sesion", "Ingresar", "", true},
    {"Russian login, Windows-1251 upper case", 3, "\xC0\xC2\xD2\xCE\xD0\xC8\xC7\xC0\xD6\xC8\xDF", "\xC2\xE2\xE5\xE4\xE8\xF2\xE5 \xEF\xE0\xF0\xEE\xEB\xFC:", "\xC2\xEE\xE9\xF2\xE8", "", true},
    {"Russian not registered", 3, "\xC0\xEA\xEA\xE0\xF3\xED\xF2", "\xC0\xEA\xEA\xE0\xF3\xED\xF2 \xED\xE5 \xE7\xE0\xF0\xE5\xE3\xE8\xF1\xF2\xF0\xE8\xF0\xEE\xE2\xE0\xED. \xCF\xE0\xF0\xEE\xEB\xFC:", "OK", "", false},
    {"Russian PIN", 3, "\xCF\xE8\xED-\xEA\xEE\xE4", "\xC2\xE2\xE5\xE4\xE8\xF2\xE5 \xEF\xE8\xED-\xEA\xEE\xE4:", "OK", "", false},
    {"Indonesian registered", 3, "Login", "Akun kamu sudah terdaftar, masukkan password", "Masuk", "", true},
    {"Indonesian not yet registered", 3, "Akun", "Akun kamu belum terdaftar, masukkan password", "Daftar", "", false},
    {"Polish login, Windows-1250", 3, "Logowanie", "Podaj has\xB3o:", "Zaloguj", "", true},
    {"Turkish login, Windows-1254", 3, "Giri\xFE", "\xDE\xFD" "frenizi girin:", "Tamam", "", true},
    {"German registered account", 3, "Konto", "Dein Konto ist registriert. Passwort eingeben:", "OK", "", true},
    {"German registration", 3, "Konto", "Bitte registriere dich mit einem Passwort", "OK", "", false},
    {"PIN code is excluded", 3, "Login", "Enter your PIN code", "", "", false},
    {"Romanian login", 3, "Autentificare", "Introdu parola", "", "", true},
    {"password style, login word only in body", 3, "Server", "Please log in", "", "", true},
    {"text input, login word only in a body is not enough", 1, "Server", "Please log in", "OK", "", false},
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
    {"a letter with a diacritic reads as its base letter", 3, "Server", "Parol\xC4\x83:", "", "", true},
    {"a letter that is no diacritic form does not", 3, "Server", "Parol\xC4\x8E:", "", "", false},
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


// Reads a table's word as a server would write it: each character in a code page
// that holds it, in upper case.
char32_t Upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return oddUpper ? ((c & 1) == 0 ? c - 1 : c) : (c & ~1u);
  }
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

std::u32string Characters(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
    } else {
      out.push_back(((b & 0x1Fu) << 6) | (static_cast<uint8_t>(utf8[i + 1]) & 0x3Fu));
      i += 2;
    }
  }
  return out;
}

// The word in the code page, or nothing when the page lacks one of its characters.
std::optional<std::string> Encoded(const std::u32string& word, CodePage page) {
  std::string out;
  for (char32_t c : word) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    int found = -1;
    for (int b = 0x80; b < 0x100 && found < 0; ++b) {
      if (CodePageCharacter(page, static_cast<uint8_t>(b)) == c) found = b;
    }
    if (found < 0) return std::nullopt;
    out.push_back(static_cast<char>(found));
  }
  return out;
}

std::string Utf8(const std::u32string& word) {
  std::string out;
  for (char32_t c : word) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string_view Bare(std::string_view word) {
  if (!word.empty() && word.front() == '^') word.remove_prefix(1);
  if (!word.empty() && word.back() == '$') word.remove_suffix(1);
  return word;
}

// What a text holding nothing but a word of the given list reads as.
bool Says(const DialogReading& r, int list) {
  switch (list) {
    case 0: return r.login;
    case 1: return r.password;
    case 2: return r.registered && !r.registration;
    case 3: return r.registration;  // not registered
    case 4: return r.registration;
    case 5: return r.otherSecret;
    case 6: return r.code;
    default: return r.staff;
  }
}

TEST(LoginWordTables, EveryWordIsFoundAsItsRoleInEveryCodePageAndCase) {
  for (const LanguageWords& table : LoginWordTables()) {
    const std::initializer_list<const char*> lists[] = {table.login,        table.password,    table.registered,
                                                        table.notRegistered, table.registration, table.otherSecret,
                                                        table.code,         table.staff};
    for (int list = 0; list < 8; ++list) {
      for (const char* text : lists[list]) {
        const std::string_view bare = Bare(text);
        SCOPED_TRACE(std::string(table.language) + " \"" + std::string(text) + "\"");
        const std::string bytes = MatchingBytesOfUtf8(bare);
        ASSERT_GE(bytes.size(), 3u) << "too short to be found";
        ASSERT_EQ(bytes.find('\x01'), std::string::npos) << "a character no reading knows";
        const std::u32string word = Characters(bare);
        for (const std::u32string& form : {word, [&] { std::u32string u = word; for (char32_t& c : u) c = Upper(c); return u; }()}) {
          EXPECT_TRUE(Says(ReadDialogText(" " + Utf8(form) + " "), list)) << "in UTF-8";
          int pages = 0;
          for (CodePage page : {CodePage::kWindows1250, CodePage::kWindows1251, CodePage::kWindows1252,
                                CodePage::kWindows1254}) {
            const std::optional<std::string> encoded = Encoded(form, page);
            if (!encoded) continue;
            ++pages;
            EXPECT_TRUE(Says(ReadDialogText("{FFFFFF}" + *encoded + "."), list))
                << "in code page " << static_cast<int>(page);
          }
          EXPECT_GT(pages, 0) << "no code page holds it";
        }
      }
    }
  }
}

TEST(LoginWordTables, MarkedWordsAreFoundOnlyWhereAWordStartsOrEnds) {
  EXPECT_TRUE(ReadDialogText("Enter PIN:").code);
  EXPECT_TRUE(ReadDialogText("PIN-code").code);
  EXPECT_FALSE(ReadDialogText("spin the wheel, pinned").code);
  EXPECT_TRUE(ReadDialogText("Silahkan masuk").login);
  EXPECT_FALSE(ReadDialogText("Masukkan password").login) << "\"masukkan\" is to type in, not to log in";
  // A letter with a diacritic continues a word: "kod" is not at the end of "kodów".
  EXPECT_FALSE(ReadDialogText("kod\xF3w").code);
  EXPECT_TRUE(ReadDialogText("Kod:").code);
}

TEST(LoginWordTables, RegisteredWordsCoverTheRegistrationWordsInsideThem) {
  const struct {
    const char* text;
    bool registered;
    bool registration;
  } rows[] = {
      {"This account is registered.", true, false},
      {"This account is not registered.", false, true},
      {"Register your account", false, true},
      {"Registered. To register another name, reconnect.", true, true},
      {"Akun sudah terdaftar", true, false},
      {"Akun belum terdaftar", false, true},
      {"Silahkan mendaftar", false, true},
      {"Acest cont este inregistrat", true, false},
      {"Acest cont nu este inregistrat", false, true},
      {"Konto registriert", true, false},
      {"Jetzt registrieren", false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const DialogReading r = ReadDialogText(row.text);
    EXPECT_EQ(r.registered, row.registered);
    EXPECT_EQ(r.registration, row.registration);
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

}  // namespace
}  // namespace kestrovan
