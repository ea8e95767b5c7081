// The classifier on the dialogs of public server scripts (tests/data): every row as
// labelled from what its script does with the answer, except the known misses the
// data names with their reasons.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "corpus/dialog_corpus.h"
#include "login/login_classifier.h"

namespace kestrovan {
namespace {

std::string Where(const corpus::DialogRow& r) {
  return "login_dialogs.jsonl line " + std::to_string(r.line) + " (" + r.language + ", " + r.kind + ", " + r.repo +
         "/" + r.path + "): caption \"" + r.caption + "\"";
}

TEST(LoginDialogCorpus, EveryDialogIsDecidedAsItsScriptTreatsItUnlessAKnownMiss) {
  int misses = 0;
  for (const corpus::DialogRow& r : corpus::DialogRows()) {
    const bool said = IsLoginDialog(r.style, r.caption, r.body, r.button, "");
    if (r.knownMiss[0] != '\0') {
      ++misses;
      EXPECT_NE(said, r.isLogin) << Where(r) << " is listed as a known miss (" << r.knownMiss
                                 << ") but is now decided right: take it off the list";
      continue;
    }
    EXPECT_EQ(said, r.isLogin) << Where(r);
  }
  RecordProperty("known_misses", misses);
}

TEST(LoginDialogCorpus, NoPinOrCodeDialogIsOfferedForAFillOnRequest) {
  // The kinds that ask for a code: no fill on request, no hint.
  const std::set<std::string> codeKinds = {"pin", "code_2fa", "captcha"};
  for (const corpus::DialogRow& r : corpus::DialogRows()) {
    if (codeKinds.count(r.kind) == 0 || r.knownMiss[0] != '\0') continue;
    EXPECT_FALSE(IsFillableOnRequest(r.style, r.caption, r.body)) << Where(r);
    EXPECT_FALSE(WantsFillHint(r.style, r.caption, r.body, r.button)) << Where(r);
  }
}

}  // namespace
}  // namespace kestrovan
