// The login-dialog classifier on the longest dialog the client keeps: a 64-byte
// caption and a 1023-byte body, with no word of any table in them (each reading
// is searched to the end): ASCII, Windows-1251, UTF-8, a Latin text with letters
// that Windows-1250 and -1254 read otherwise than -1252, and a text half Cyrillic
// and half Latin (every reading).
// It runs once per dialog shown.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "login/login_classifier.h"

namespace kestrovan {
namespace {

// About n bytes of the characters of `alphabet` (UTF-8 sequences kept whole when
// `utf8`), a space after every sixth, cut to n at a character's end.
std::string Filler(const std::string& alphabet, size_t n, bool utf8 = false) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < alphabet.size();) {
    size_t len = 1;
    if (utf8) {
      while (i + len < alphabet.size() && (static_cast<unsigned char>(alphabet[i + len]) & 0xC0) == 0x80) ++len;
    }
    characters.push_back(alphabet.substr(i, len));
    i += len;
  }
  std::string out;
  for (size_t i = 0;; ++i) {
    const std::string next = (i % 7 == 6) ? std::string(" ") : characters[(i * 5) % characters.size()];
    if (out.size() + next.size() > n) break;
    out += next;
  }
  return out;
}

void Classify(benchmark::State& state, const std::string& alphabet, bool utf8 = false) {
  const std::string caption = Filler(alphabet, 64, utf8);
  const std::string body = Filler(alphabet, 1023, utf8);
  bool login = true;
  for (auto _ : state) {
    login = IsLoginDialog(kDialogStylePassword, caption.c_str(), body.c_str(), "OK", "Player_One");
    benchmark::DoNotOptimize(login);
  }
  state.counters["login"] = login ? 1 : 0;
}

void BM_IsLoginDialogLongestAscii(benchmark::State& state) { Classify(state, "qwxzvkjy{}0123456789"); }
void BM_IsLoginDialogLongestWindows1251(benchmark::State& state) {
  Classify(state, "\xE6\xF9\xFA\xFC\xFE\xFF\xF8\xF7\xF5\xF6");
}
void BM_IsLoginDialogLongestUtf8(benchmark::State& state) {
  Classify(state, "\xD0\xB6\xD1\x89\xD1\x8A\xD1\x8C\xC3\xB1\xC5\x82", true);
}
// One letter in eight one that Windows-1250 and -1254 read otherwise than -1252, as
// in Polish, Czech or Turkish.
void BM_IsLoginDialogLongestLatinDiacritics(benchmark::State& state) {
  Classify(state, "qwxzvkj\xE6qwxzvkj\xB3qwxzvkj\xFEqwxzvkj\xFD");
}
// Half Cyrillic, half Latin: every reading is made.
void BM_IsLoginDialogLongestEveryReading(benchmark::State& state) {
  Classify(state, "qwxzvkjyhb\xE6\xF9\xFA\xFC\xFE\xFF\xF8\xF7\xF5\xF6");
}
BENCHMARK(BM_IsLoginDialogLongestAscii);
BENCHMARK(BM_IsLoginDialogLongestWindows1251);
BENCHMARK(BM_IsLoginDialogLongestUtf8);
BENCHMARK(BM_IsLoginDialogLongestLatinDiacritics);
BENCHMARK(BM_IsLoginDialogLongestEveryReading);

}  // namespace
}  // namespace kestrovan
