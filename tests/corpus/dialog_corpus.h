// The login and non-login dialogs of public SA-MP server scripts in
// tests/data/login_dialogs.jsonl, each text in the bytes its server sends.
#pragma once

#include <span>

namespace kestrovan::corpus {

struct DialogRow {
  int line;  // in login_dialogs.jsonl
  const char* repo;
  const char* path;
  int style;
  const char* caption;
  const char* body;
  const char* button;
  const char* language;
  const char* encoding;
  bool isLogin;
  const char* kind;
  const char* knownMiss;  // why the classifier is known to decide it wrongly, or ""
};

std::span<const DialogRow> DialogRows();

// The rule of three English and Romanian keyword lists the classifier replaced,
// kept to compare with.
bool IsLoginByKeywordLists(int style, const char* caption, const char* body, const char* firstButton,
                           const char* nickname);

}  // namespace kestrovan::corpus
