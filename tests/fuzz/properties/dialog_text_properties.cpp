// The colour-code stripper and the login-dialog classifier over dialog texts of
// any bytes: the stripper against a left-to-right reading of the rule and its size
// rule, the classifier's reading of a text against a plain search of its word
// tables, plus the changes that must not alter its answer (case, a leading colour
// code) or must (an exclusion word of any language).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "login/code_pages.h"
#include "login/login_classifier.h"
#include "login/login_words.h"
#include "properties/fuzz_input.h"
#include "properties/fuzz_properties.h"
#include "samp/colour_codes.h"

namespace kestrovan::fuzz {

namespace {

// The client's limits: it keeps 64 bytes of a caption; a server's body can carry
// up to 4095 characters (the dialog read keeps 1023 of them); a nickname from the
// launcher has no fixed limit.
constexpr size_t kCaptionLimit = 64;
constexpr size_t kBodyLimit = 4095;
constexpr size_t kButtonLimit = 64;
constexpr size_t kNicknameLimit = 255;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool CodeStartsAt(std::string_view s, size_t i) {
  if (i + 8 > s.size() || s[i] != '{' || s[i + 7] != '}') return false;
  for (size_t k = i + 1; k < i + 7; ++k) {
    if (!IsHex(s[k])) return false;
  }
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

// Walks input and output together: a code met while reading left to right is
// gone, every other byte is there unchanged.
std::string CompareStripped(std::string_view in, std::string_view out) {
  size_t i = 0, j = 0;
  while (i < in.size()) {
    if (CodeStartsAt(in, i)) {
      i += 8;
      continue;
    }
    if (j >= out.size() || out[j] != in[i]) {
      return "byte " + std::to_string(i) + " of the input is not at " + std::to_string(j) + " of the output";
    }
    ++i;
    ++j;
  }
  if (j != out.size()) return "the output has bytes left over";
  return {};
}

std::string StripFailure(std::string_view in, const std::string& what) {
  return "StripColourCodes(" + Quote(in) + "): " + what;
}

std::string NaiveNormalize(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (CodeStartsAt(text, i)) {
      i += 8;
    } else {
      out.push_back(text[i++]);
    }
  }
  return Lower(out);
}

struct DialogTexts {
  int style;
  std::string caption, body, button, nickname;
};

bool Classify(const DialogTexts& d) {
  return IsLoginDialog(d.style, d.caption.c_str(), d.body.c_str(), d.button.c_str(), d.nickname.c_str());
}

std::string_view Bare(std::string_view word) {
  if (!word.empty() && word.front() == '^') word.remove_prefix(1);
  if (!word.empty() && word.back() == '$') word.remove_suffix(1);
  return word;
}

bool NaiveWordByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || b >= 0x80;
}

// An ASCII text read plainly: every Latin word of every table looked for at every
// position, its marks checked, and the registration words weighed against the
// "registered" and "not registered" ones around them.
DialogReading NaiveRead(std::string_view raw) {
  std::string text = NaiveNormalize(raw);
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';  // phrases read across line breaks
  }
  DialogReading out;
  std::vector<std::pair<size_t, size_t>> spans[3];  // registered, not registered, registration
  for (const LanguageWords& table : LoginWordTables()) {
    const std::initializer_list<const char*> lists[] = {table.login,        table.password,    table.registered,
                                                        table.notRegistered, table.registration, table.otherSecret,
                                                        table.code,         table.staff};
    for (int list = 0; list < 8; ++list) {
      for (const char* marked : lists[list]) {
        const std::string_view m(marked);
        const std::string word = MatchingBytesOfUtf8(Bare(m));
        if (word.size() < 2 || static_cast<unsigned char>(word[0]) >= 0x80) continue;
        for (size_t at = 0; at + word.size() <= text.size(); ++at) {
          if (text.compare(at, word.size(), word) != 0) continue;
          if (m.front() == '^' && at > 0 && NaiveWordByte(text[at - 1])) continue;
          const size_t end = at + word.size();
          if (m.back() == '$' && end < text.size() && NaiveWordByte(text[end])) continue;
          switch (list) {
            case 0: out.login = true; break;
            case 1: out.password = true; break;
            case 5: out.otherSecret = true; break;
            case 6: out.code = true; break;
            case 7: out.staff = true; break;
            default: spans[list - 2].push_back({at, end}); break;
          }
        }
      }
    }
  }
  auto inside = [](std::pair<size_t, size_t> s, const std::vector<std::pair<size_t, size_t>>& outer) {
    for (const auto& o : outer) {
      if (o.first <= s.first && s.second <= o.second) return true;
    }
    return false;
  };
  out.registration = !spans[1].empty();
  for (const auto& s : spans[0]) out.registered |= !inside(s, spans[1]);
  for (const auto& s : spans[2]) out.registration |= !inside(s, spans[0]) || inside(s, spans[1]);
  return out;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string ReadingDiffers(std::string_view text) {
  const DialogReading a = ReadDialogText(text), b = NaiveRead(text);
  if (a.login == b.login && a.password == b.password && a.registered == b.registered &&
      a.registration == b.registration && a.otherSecret == b.otherSecret && a.code == b.code &&
      a.staff == b.staff) {
    return {};
  }
  return "ReadDialogText(" + Quote(text) + ") differs from a plain reading of the word tables";
}

// A word of one list of every table (otherSecret or code) in the bytes a server
// sends it in: a Latin word in ASCII, a Cyrillic one in Windows-1251.
std::string WordOf(uint8_t pick, std::initializer_list<const char*> LanguageWords::*list) {
  std::vector<std::string_view> words;
  for (const LanguageWords& table : LoginWordTables()) {
    for (const char* w : table.*list) words.push_back(Bare(w));
  }
  return MatchingBytesOfUtf8(words[pick % words.size()]);
}

std::string Describe(const DialogTexts& d) {
  return "style " + std::to_string(d.style) + ", caption " + Quote(d.caption) + ", body " + Quote(d.body) +
         ", button " + Quote(d.button) + ", nickname " + Quote(d.nickname);
}

}  // namespace

std::string CheckColourCodes(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string out = StripColourCodes(in);
  if (out.size() > in.size()) return StripFailure(in, "longer than its input");
  if ((in.size() - out.size()) % 8 != 0) return StripFailure(in, "shorter by no multiple of eight");
  if (std::string problem = CompareStripped(in, out); !problem.empty()) return StripFailure(in, problem);
  // Hexadecimal digits count in either case, so case folding and stripping commute.
  if (StripColourCodes(Upper(std::string(in))) != Upper(out))
    return StripFailure(in, "depends on letter case");
  if (StripColourCodes("{A0b1C2}" + std::string(in)) != out) return StripFailure(in, "a leading code stays");
  const std::string cText = CText(in);
  if (StripColourCodes(cText.c_str()) != StripColourCodes(std::string_view(cText))) {
    return StripFailure(in, "the C-text form differs");
  }
  if (!StripColourCodes(static_cast<const char*>(nullptr)).empty()) return "a null text strips to a text";

  const std::string normal = NormalizeDialogText(in);
  if (normal.size() != out.size()) return "NormalizeDialogText(" + Quote(in) + "): not the stripped size";
  for (size_t i = 0; i < normal.size(); ++i) {
    if (normal[i] >= 'A' && normal[i] <= 'Z')
      return "NormalizeDialogText(" + Quote(in) + ") holds upper case";
    if (normal[i] != Lower(out.substr(i, 1))[0]) {
      return "NormalizeDialogText(" + Quote(in) + ") changes byte " + std::to_string(i) + " beyond its case";
    }
  }
  return {};
}

std::string CheckLoginClassifier(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  DialogTexts d;
  const uint8_t styleByte = input.Byte();
  switch (styleByte & 3) {
    case 0:
      d.style = kDialogStyleInput;
      break;
    case 1:
      d.style = kDialogStylePassword;
      break;
    case 2:
      d.style = (styleByte >> 2) - 8;
      break;  // the other small styles, negative ones too
    default:
      d.style = static_cast<int>(input.U32());
      break;
  }
  d.caption = CText(input.Text(kCaptionLimit));
  d.body = CText(input.Text(kBodyLimit));
  d.button = CText(input.Text(kButtonLimit));
  d.nickname = CText(input.Text(kNicknameLimit));
  const uint8_t pick = input.Byte();

  const bool answer = Classify(d);
  if (d.style != kDialogStyleInput && d.style != kDialogStylePassword && answer) {
    return "a dialog of style " + std::to_string(d.style) + " is called a login: " + Describe(d);
  }
  for (const std::string* text : {&d.caption, &d.body, &d.button}) {
    if (!IsAscii(*text)) continue;
    if (std::string problem = ReadingDiffers(*text); !problem.empty()) return problem;
  }
  if (d.caption.empty() && d.body.empty() && d.button.empty() && d.nickname.empty() &&
      IsLoginDialog(d.style, nullptr, nullptr, nullptr, nullptr) != answer) {
    return "null texts are not empty texts for " + Describe(d);
  }
  DialogTexts upper{d.style, Upper(d.caption), Upper(d.body), Upper(d.button), Upper(d.nickname)};
  if (Classify(upper) != answer) return "letter case changes the answer for " + Describe(d);
  DialogTexts coloured{d.style, "{FFFFFF}" + d.caption, "{a9C0ff}" + d.body, "{000000}" + d.button,
                       d.nickname};
  if (Classify(coloured) != answer) return "a leading colour code changes the answer for " + Describe(d);
  if (d.style == kDialogStyleInput && answer) {
    DialogTexts asPassword = d;
    asPassword.style = kDialogStylePassword;
    if (!Classify(asPassword)) return "a text-input login is no password-style login for " + Describe(d);
  }
  // A code asked anywhere, or another secret named in the caption, wins over
  // everything else, in any language.
  DialogTexts excluded = d;
  excluded.body += "\n" + WordOf(pick, &LanguageWords::code) + "\n";
  if (Classify(excluded)) return "a code word in the body is ignored in " + Describe(excluded);
  DialogTexts secret = d;
  secret.caption += " " + WordOf(pick, &LanguageWords::otherSecret) + " ";
  if (Classify(secret)) return "another secret named in the caption is ignored in " + Describe(secret);
  DialogTexts secretInBody = d;
  secretInBody.body += "\n" + WordOf(pick, &LanguageWords::otherSecret) + "\n";

  // Ctrl+L: every login dialog's texts could be filled; a hint only where a fill may
  // go; a learned dialog only where the fill may go; an exclusion stops them all.
  const DialogReadings words = ReadDialog(d.style, d.caption.c_str(), d.body.c_str(), d.button.c_str(),
                                          d.nickname.c_str());
  auto fillableOnRequest = [](const DialogTexts& t) {
    return IsFillableOnRequest(
        ReadDialog(t.style, t.caption.c_str(), t.body.c_str(), t.button.c_str(), t.nickname.c_str()));
  };
  const bool fillable = fillableOnRequest(d);
  if (answer && !IsFillableOnRequest(words)) return "a login dialog cannot be filled on request: " + Describe(d);
  if (WantsFillHint(d.style, d.caption.c_str(), d.body.c_str(), d.button.c_str()) && !fillable) {
    return "a hint for a dialog Ctrl+L does not fill: " + Describe(d);
  }
  if (AsksForAccountPassword(words) && !fillable) {
    return "a learned dialog matches where Ctrl+L does not fill: " + Describe(d);
  }
  for (const DialogTexts* t : {&excluded, &secret, &secretInBody}) {
    // Another secret only mentioned in the body of a plain login dialog leaves it one.
    if (t == &secretInBody && Classify(*t)) continue;
    if (fillableOnRequest(*t)) {
      return "an exclusion word is ignored by the fill on request in " + Describe(*t);
    }
  }
  if (LearnedDialogHash(d.caption.c_str(), d.button.c_str()) !=
      LearnedDialogHash(coloured.caption.c_str(), Upper(coloured.button).c_str())) {
    return "colour codes or letter case change the learned hash for " + Describe(d);
  }
  return {};
}

}  // namespace kestrovan::fuzz
