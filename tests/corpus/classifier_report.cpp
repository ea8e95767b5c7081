// Prints how the login-dialog classifier and the keyword-list rule it replaced
// decide the dialogs of tests/data/login_dialogs.jsonl: per language and in all,
// then every dialog the classifier gets wrong and every one where the two differ.
//   kestrovan_classifier_report [--all-differences]
//   kestrovan_classifier_report --line N   what the caption, body and button of line N read as
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "corpus/dialog_corpus.h"
#include "login/login_classifier.h"

namespace {

using kestrovan::corpus::DialogRow;

// Tallies one decider's answers against the corpus labels. True negatives aren't stored: they are
// dialogs - logins - fp, and tp + fn equals logins.
struct Counts {
  int dialogs = 0, logins = 0, tp = 0, fp = 0, fn = 0;
  // The bools add as 0 or 1, so a call raises at most one of tp, fp and fn. A non-login rightly
  // refused raises dialogs alone.
  void Add(bool truth, bool said) {
    ++dialogs;
    logins += truth;
    tp += truth && said;
    fp += !truth && said;
    fn += truth && !said;
  }
  // A decider that called nothing a login scores 1.0 here instead of dividing by zero. With tp 3
  // and fp 1 the result is 0.75.
  double Precision() const { return tp + fp == 0 ? 1.0 : static_cast<double>(tp) / (tp + fp); }
  double Recall() const { return logins == 0 ? 1.0 : static_cast<double>(tp) / logins; }
};

// This and KeywordRule pass a row's texts on in the same way, so where their answers differ the
// cause is the rules, not the input.
bool Module(const DialogRow& r) { return kestrovan::IsLoginDialog(r.style, r.caption, r.body, r.button, ""); }
bool KeywordRule(const DialogRow& r) {
  return kestrovan::corpus::IsLoginByKeywordLists(r.style, r.caption, r.body, r.button, "");
}

// Keeps a text on one output line by escaping line breaks, tabs and bytes outside printable ASCII.
// The limit counts output characters and is tested before each byte, so an escape may overrun it:
// at 39 of 40, a four-character escape ends at 43.
std::string Shown(const char* text, size_t limit) {
  std::string out;
  for (const char* p = text; *p != '\0' && out.size() < limit; ++p) {
    // Where char is signed, a byte such as 0xE3 would otherwise reach the %02X as a negative int
    // and print as FFFFFFE3.
    const auto b = static_cast<unsigned char>(*p);
    if (b == '\n') out += "\\n";
    else if (b == '\t') out += "\\t";
    else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else out += static_cast<char>(b);
  }
  return out;
}

void PrintRow(const DialogRow& r, const char* mark) {
  std::printf("  %-4s line %4d %-3s style %d %-7s %-18s %s/%s\n       caption \"%s\" button \"%s\"\n       body \"%s\"\n",
              mark, r.line, r.language, r.style, r.isLogin ? "login" : "not", r.kind, r.repo, r.path,
              Shown(r.caption, 80).c_str(), Shown(r.button, 40).c_str(), Shown(r.body, 160).c_str());
  if (r.knownMiss[0] != '\0') std::printf("       known miss: %s\n", r.knownMiss);
}

}  // namespace

// Joins the names of the roles that are set, in the table's order: login and password together
// give "login, password".
std::string Roles(const kestrovan::DialogReading& r) {
  std::string out;
  const std::pair<bool, const char*> roles[] = {{r.login, "login"},         {r.password, "password"},
                                                {r.registered, "registered"}, {r.registration, "registration"},
                                                {r.otherSecret, "other-secret"}, {r.code, "code"},
                                                {r.staff, "staff"}};
  for (const auto& [on, name] : roles) {
    if (on) out += std::string(out.empty() ? "" : ", ") + name;
  }
  return out.empty() ? "nothing" : out;
}

// The return value becomes the exit status: 0 once the row is printed, 1 if no row has that line.
// The search stops at the first match.
int PrintReadings(int line) {
  for (const DialogRow& r : kestrovan::corpus::DialogRows()) {
    if (r.line != line) continue;
    PrintRow(r, Module(r) == r.isLogin ? "ok" : "WRONG");
    std::printf("  caption reads as %s\n  body reads as %s\n  button reads as %s\n",
                Roles(kestrovan::ReadDialogText(r.caption)).c_str(), Roles(kestrovan::ReadDialogText(r.body)).c_str(),
                Roles(kestrovan::ReadDialogText(r.button)).c_str());
    return 0;
  }
  std::fprintf(stderr, "no row at line %d\n", line);
  return 1;
}

int main(int argc, char** argv) {
  // Without a number after it, --line falls through to the full report. Text that is no number
  // becomes 0 through atoi.
  if (argc > 2 && std::strcmp(argv[1], "--line") == 0) return PrintReadings(std::atoi(argv[2]));
  const bool allDifferences = argc > 1 && std::strcmp(argv[1], "--all-differences") == 0;
  // In each pair the classifier's counts come first and the keyword rule's second. The map's order
  // also sorts the printed table by language code.
  std::map<std::string, std::pair<Counts, Counts>> byLanguage;
  Counts module, rule;
  std::map<std::string, int> repos;
  for (const DialogRow& r : kestrovan::corpus::DialogRows()) {
    const bool m = Module(r), k = KeywordRule(r);
    byLanguage[r.language].first.Add(r.isLogin, m);
    byLanguage[r.language].second.Add(r.isLogin, k);
    module.Add(r.isLogin, m);
    rule.Add(r.isLogin, k);
    // Just the number of keys is printed, as the count of distinct repositories.
    ++repos[r.repo];
  }
  std::printf("login dialogs of public server scripts: %d dialogs, %zu repositories, %zu languages\n\n",
              module.dialogs, repos.size(), byLanguage.size());
  std::printf("%-5s %7s %6s | %-36s | %-36s\n", "", "", "", "         this classifier", "         keyword-list rule");
  std::printf("%-5s %7s %6s | %4s %4s %4s %9s %6s    | %4s %4s %4s %9s %6s\n", "lang", "dialogs", "logins", "TP",
              "FP", "FN", "precision", "recall", "TP", "FP", "FN", "precision", "recall");
  // The dialog and login totals are taken from a alone, since both tallies were fed the same rows.
  auto line = [](const char* name, const Counts& a, const Counts& b) {
    std::printf("%-5s %7d %6d | %4d %4d %4d %9.3f %6.3f    | %4d %4d %4d %9.3f %6.3f\n", name, a.dialogs, a.logins,
                a.tp, a.fp, a.fn, a.Precision(), a.Recall(), b.tp, b.fp, b.fn, b.Precision(), b.Recall());
  };
  for (const auto& [lang, c] : byLanguage) line(lang.c_str(), c.first, c.second);
  line("all", module, rule);

  std::printf("\ndialogs this classifier decides wrongly:\n");
  for (const DialogRow& r : kestrovan::corpus::DialogRows()) {
    if (Module(r) != r.isLogin) PrintRow(r, Module(r) ? "FP" : "FN");
  }
  std::printf("\nEnglish and Romanian dialogs decided otherwise than by the keyword-list rule%s:\n",
              allDifferences ? " (and every other language's)" : "");
  // Counts differences in every language, so the closing total can exceed the rows listed above it
  // when --all-differences is off.
  int differences = 0;
  for (const DialogRow& r : kestrovan::corpus::DialogRows()) {
    const bool latinCore = std::strcmp(r.language, "en") == 0 || std::strcmp(r.language, "ro") == 0;
    if (Module(r) == KeywordRule(r)) continue;
    ++differences;
    // The two answers are opposite here, so exactly one is right: a login that the classifier
    // accepts and the keyword rule refuses is "won", the reverse "LOST".
    if (latinCore || allDifferences) PrintRow(r, Module(r) == r.isLogin ? "won" : "LOST");
  }
  std::printf("\n%d dialogs in all are decided otherwise than by the keyword-list rule\n", differences);
  return 0;
}
