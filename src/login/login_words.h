// The words the login-dialog classifier reads, one table per language, as a
// maintainer adding a language writes them: lower case, in UTF-8, with their
// diacritics. A Latin-script word also matches the same word without diacritics
// and in any case, in Windows-1250, -1252, -1254 or UTF-8 text ("contraseña" finds
// "CONTRASENA" and "Contraseńa"); a Cyrillic word matches Windows-1251 or UTF-8
// text in any case. Words are found anywhere, even inside longer words, unless
// marked: "^" before a word, only where a word starts ("^pin" is not in "spin");
// "$" after it, only where a word ends ("pin$" is not in "pinned").
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>

namespace kestrovan {

struct LanguageWords {
  const char* language;  // ISO 639-1 code
  // The dialog is the login: in the caption or the first button; in the body of a
  // password-style dialog too.
  std::initializer_list<const char*> login;
  // It asks for a password (or greets a returning player).
  std::initializer_list<const char*> password;
  // The account exists ("registered"): reads as a login, and the registration word
  // it holds ("register") does not count.
  std::initializer_list<const char*> registered;
  // The account does not exist yet ("not registered"): a registration.
  std::initializer_list<const char*> notRegistered;
  // It asks to register: never a login, unless the word is part of a "registered" one.
  std::initializer_list<const char*> registration;
  // It asks for a secret other than the account's password (an administrator or
  // RCON password, a repeated or new password, an e-mail, a security answer, a bank
  // or safe): never a login.
  std::initializer_list<const char*> otherSecret;
  // It asks for a PIN, a code or a one-time password: never a login, and nothing
  // is offered to fill on request.
  std::initializer_list<const char*> code;
  // It names the server's staff: a caption or first button that does asks for a
  // staff password ("Admin login"), while a body may only mention them ("forgot
  // your password? ask an admin").
  std::initializer_list<const char*> staff;
};

std::span<const LanguageWords> LoginWordTables();

}  // namespace kestrovan
