// The colour-code stripper and the login-dialog classifier over dialog texts of
// any bytes: the stripper against a left-to-right reading of the rule and its size
// rule, the classifier against a plain restatement of its rules plus the changes
// that must not alter its answer (case, a leading colour code) or must (an
// exclusion word).
#include <string_view>

#include "login/login_classifier.h"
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

bool NaiveContains(std::string_view text, const KeywordList& list) {
  for (size_t w = 0; w < list.count; ++w) {
    const std::string_view word = list.words[w];
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
      size_t k = 0;
      while (k < word.size() && text[i + k] == word[k]) ++k;
      if (k == word.size()) return true;
    }
  }
  return false;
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

// The classifier's rules read plainly.
bool ReferenceClassify(const DialogTexts& d) {
  if (d.style != kDialogStyleInput && d.style != kDialogStylePassword) return false;
  const std::string caption = NaiveNormalize(d.caption), body = NaiveNormalize(d.body);
  const std::string button = NaiveNormalize(d.button), joined = caption + "\n" + body;
  if (NaiveContains(joined, kExclusionWords)) return false;
  const bool login = NaiveContains(caption, kLoginWords) || NaiveContains(button, kLoginWords);
  if (d.style == kDialogStyleInput) return login && NaiveContains(joined, kPasswordWords);
  if (login || NaiveContains(joined, kLoginWords) || NaiveContains(joined, kPasswordWords)) return true;
  const std::string nick = NaiveNormalize(d.nickname);
  return nick.size() >= 3 && joined.find(nick) != std::string::npos;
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
  if (answer != ReferenceClassify(d)) {
    return std::string("IsLoginDialog answers ") + (answer ? "true" : "false") + " against its rules for " +
           Describe(d);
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
  // Exclusions win over everything else.
  DialogTexts excluded = d;
  excluded.body += "\n";
  excluded.body += kExclusionWords.words[pick % kExclusionWords.count];
  if (Classify(excluded)) return "an exclusion word is ignored in " + Describe(excluded);

  // Ctrl+L: every login dialog's texts could be filled; a hint only where a fill may
  // go; a later exclusion word stops both, the two registration words neither.
  const bool fillable = IsFillableOnRequest(d.style, d.caption.c_str(), d.body.c_str());
  if (answer && !fillable) return "a login dialog cannot be filled on request: " + Describe(d);
  if (WantsFillHint(d.style, d.caption.c_str(), d.body.c_str(), d.button.c_str()) && !fillable) {
    return "a hint for a dialog Ctrl+L does not fill: " + Describe(d);
  }
  if (IsFillableOnRequest(excluded.style, excluded.caption.c_str(), excluded.body.c_str()) &&
      pick % kExclusionWords.count >= 2) {
    return "an exclusion word is ignored by the fill on request in " + Describe(excluded);
  }
  if (fillable && pick % kExclusionWords.count < 2 &&
      !IsFillableOnRequest(excluded.style, excluded.caption.c_str(), excluded.body.c_str())) {
    return "a registration word stops the fill on request in " + Describe(excluded);
  }
  if (LearnedDialogHash(d.caption.c_str(), d.button.c_str()) !=
      LearnedDialogHash(coloured.caption.c_str(), Upper(coloured.button).c_str())) {
    return "colour codes or letter case change the learned hash for " + Describe(d);
  }
  return {};
}

}  // namespace kestrovan::fuzz
