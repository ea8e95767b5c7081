// Login-dialog classifier
// - The word index: every word of login_words.cpp compiled once to the bytes it is
//   compared as, in buckets by its first two bytes
// - Reading a text: colour codes removed, the text read in each code page it may be
//   in, every word found
// - The decisions
#include "login/login_classifier.h"

#include <array>
#include <cstring>
#include <vector>

#include "login/code_pages.h"
#include "login/login_words.h"
#include "samp/colour_codes.h"

namespace kestrovan {

namespace {

std::string_view OrEmpty(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

//-----------------------------------------------------------------------------
// The word index
//-----------------------------------------------------------------------------

enum Role : uint8_t { kLogin, kPassword, kRegistered, kNotRegistered, kRegistration, kOtherSecret, kCode, kStaff };

struct Word {
  uint32_t prefix;  // its first bytes (up to four), little-endian, for a quick reject
  uint32_t mask;    // the bytes of `prefix` that belong to the word
  uint32_t at;      // where its bytes (as MatchingBytesOfUtf8 reads it) start in WordIndex::bytes
  uint8_t length;
  Role role;
  bool atWordStart;
  bool atWordEnd;
  int16_t next;  // the next word of the same bucket, or -1
};

// Words in buckets by their first three bytes: a chain holds words that start alike.
constexpr size_t kBuckets = 65536;

size_t BucketOf(const uint8_t* first) {
  const uint32_t key = static_cast<uint32_t>(first[0]) << 16 | static_cast<uint32_t>(first[1]) << 8 | first[2];
  return (key * 2654435761u) >> 16;
}

// Latin words compile to ASCII and are looked for in the Latin readings of a text;
// Cyrillic words compile to Windows-1251 bytes and are looked for in its Cyrillic one.
struct WordIndex {
  std::vector<Word> words;
  std::string bytes;  // every word's bytes, one after another
  std::array<int16_t, kBuckets> latin;
  std::array<int16_t, kBuckets> cyrillic;
  // One bit for each pair of bytes that starts a word: most pairs of a text start
  // none, and these fit the first-level cache where the chains do not.
  std::array<uint64_t, 65536 / 64> latinPairs{};
  std::array<uint64_t, 65536 / 64> cyrillicPairs{};

  WordIndex() {
    latin.fill(-1);
    cyrillic.fill(-1);
    for (const LanguageWords& table : LoginWordTables()) {
      Add(table.login, kLogin);
      Add(table.password, kPassword);
      Add(table.registered, kRegistered);
      Add(table.notRegistered, kNotRegistered);
      Add(table.registration, kRegistration);
      Add(table.otherSecret, kOtherSecret);
      Add(table.code, kCode);
      Add(table.staff, kStaff);
    }
  }

  void Add(std::initializer_list<const char*> list, Role role) {
    for (const char* text : list) {
      std::string_view w(text);
      Word word{0, 0, 0, 0, role, false, false, -1};
      if (!w.empty() && w.front() == '^') {
        word.atWordStart = true;
        w.remove_prefix(1);
      }
      if (!w.empty() && w.back() == '$') {
        word.atWordEnd = true;
        w.remove_suffix(1);
      }
      const std::string b = MatchingBytesOfUtf8(w);
      // The tables' test names such a word; a chain numbers words in 16 bits.
      if (b.size() < 3 || b.size() > 255 || words.size() >= 0x7FFF) continue;
      word.length = static_cast<uint8_t>(b.size());
      word.at = static_cast<uint32_t>(bytes.size());
      bytes += b;
      for (size_t i = 0; i < 4 && i < b.size(); ++i) {
        word.prefix |= static_cast<uint32_t>(static_cast<uint8_t>(b[i])) << (8 * i);
        word.mask |= 0xFFu << (8 * i);
      }
      const auto first = static_cast<uint8_t>(b[0]);
      const size_t bucket = BucketOf(reinterpret_cast<const uint8_t*>(b.data()));
      auto& heads = first >= 0x80 ? cyrillic : latin;
      const size_t pair = first << 8 | static_cast<uint8_t>(b[1]);
      (first >= 0x80 ? cyrillicPairs : latinPairs)[pair / 64] |= 1ull << (pair % 64);
      int16_t& head = heads[bucket];
      word.next = head;
      head = static_cast<int16_t>(words.size());
      words.push_back(word);
    }
  }
};

const WordIndex& Index() {
  static const WordIndex index;
  return index;
}

//-----------------------------------------------------------------------------
// Reading a text
//-----------------------------------------------------------------------------

// A byte that continues a word: a letter or digit in any reading (bytes above
// ASCII are letters in every code page's reading except its punctuation).
bool IsWordByte(uint8_t b) {
  if (b >= '0' && b <= '9') return true;
  if (b >= 'a' && b <= 'z') return true;
  if (b < 0x80) return false;
  switch (b) {
    case 0x82: case 0x84: case 0x85: case 0x8B: case 0x91: case 0x92: case 0x93: case 0x94:
    case 0x95: case 0x96: case 0x97: case 0x9B: case 0xA0: case 0xAB: case 0xBB:
      return false;  // quotes, dashes, the ellipsis, the no-break space
    default:
      return true;
  }
}

// Where the registration words and their cover were found in one reading.
struct Span {
  uint16_t at;
  uint16_t end;
};
struct RegistrationHits {
  std::vector<Span> registered, notRegistered, registration;
};

bool Inside(const Span& inner, const std::vector<Span>& outers) {
  for (const Span& o : outers) {
    if (o.at <= inner.at && inner.end <= o.end) return true;
  }
  return false;
}

enum class Family { kLatin, kCyrillic };

void FindWords(std::string_view reading, Family family, DialogReading* out, RegistrationHits* hits) {
  const WordIndex& index = Index();
  const auto& heads = family == Family::kLatin ? index.latin : index.cyrillic;
  const auto& pairs = family == Family::kLatin ? index.latinPairs : index.cyrillicPairs;
  const auto* bytes = reinterpret_cast<const uint8_t*>(reading.data());
  const size_t n = reading.size();
  for (size_t i = 0; i + 2 < n; ++i) {
    const size_t pair = bytes[i] << 8 | bytes[i + 1];
    if ((pairs[pair / 64] >> (pair % 64) & 1) == 0) continue;
    int32_t w = heads[BucketOf(bytes + i)];
    uint32_t here = 0;
    for (size_t k = 0; k < 4 && i + k < n; ++k) here |= static_cast<uint32_t>(bytes[i + k]) << (8 * k);
    while (w >= 0) {
      const Word& word = index.words[static_cast<size_t>(w)];
      w = word.next;
      const size_t len = word.length;
      if ((here & word.mask) != word.prefix || len > n - i) continue;
      if (len > 4 && std::memcmp(bytes + i + 4, index.bytes.data() + word.at + 4, len - 4) != 0) continue;
      if (word.atWordStart && i > 0 && IsWordByte(bytes[i - 1])) continue;
      if (word.atWordEnd && i + len < n && IsWordByte(bytes[i + len])) continue;
      const Span span{static_cast<uint16_t>(i), static_cast<uint16_t>(i + len)};
      switch (word.role) {
        case kLogin: out->login = true; break;
        case kPassword: out->password = true; break;
        case kRegistered: hits->registered.push_back(span); break;
        case kNotRegistered: hits->notRegistered.push_back(span); break;
        case kRegistration: hits->registration.push_back(span); break;
        case kOtherSecret: out->otherSecret = true; break;
        case kCode: out->code = true; break;
        case kStaff: out->staff = true; break;
      }
    }
  }
}

// The registration words of one reading, each weighed against its cover.
void WeighRegistration(const RegistrationHits& hits, DialogReading* out) {
  if (!hits.notRegistered.empty()) out->registration = out->unregistered = true;
  for (const Span& s : hits.registered) {
    if (!Inside(s, hits.notRegistered)) out->registered = true;
  }
  for (const Span& s : hits.registration) {
    if (!Inside(s, hits.registered) || Inside(s, hits.notRegistered)) out->registration = true;
  }
}

void ReadAs(std::string_view reading, Family family, DialogReading* out) {
  RegistrationHits hits;
  FindWords(reading, family, out, &hits);
  WeighRegistration(hits, out);
}

std::string Mapped(std::string_view text, CodePage page) {
  const uint8_t* table = MatchingTable(page);
  std::string out(text.size(), '\0');
  const auto* in = reinterpret_cast<const uint8_t*>(text.data());
  char* o = out.data();
  for (size_t i = 0; i < text.size(); ++i) o[i] = static_cast<char>(table[in[i]]);
  return out;
}

// The Latin words of a Cyrillic text: its ASCII read as in every code page, every
// byte above ASCII as a letter that starts no word.
std::string AsciiOnly(std::string_view text) {
  const uint8_t* table = MatchingTable(CodePage::kWindows1252);
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    out[i] = static_cast<char>(b >= 0x80 ? 0x80 : table[b]);
  }
  return out;
}

// Whether the text holds a byte that Windows-1250 or -1254 reads as another letter
// than Windows-1252 does: only then are those readings different.
bool ReadsDifferently(std::string_view text, CodePage page) {
  const uint8_t* western = MatchingTable(CodePage::kWindows1252);
  const uint8_t* other = MatchingTable(page);
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (western[b] != other[b]) return true;
  }
  return false;
}

// Well-formed UTF-8 of characters below U+10000 (what a script's editor writes).
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    size_t n = b < 0x80 ? 1 : (b >= 0xC2 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// The caption or body holds the player's nickname (three letters or more), in any
// ASCII case.
bool NamesThePlayer(const char* caption, const char* body, const char* nickname) {
  const std::string normNick = NormalizeDialogText(OrEmpty(nickname));
  if (normNick.size() < 3) return false;
  return NormalizeDialogText(OrEmpty(caption)).find(normNick) != std::string::npos ||
         NormalizeDialogText(OrEmpty(body)).find(normNick) != std::string::npos;
}

}  // namespace

std::string NormalizeDialogText(std::string_view text) {
  std::string out = StripColourCodes(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

DialogReading ReadDialogText(std::string_view raw) {
  const std::string text = StripColourCodes(raw);
  DialogReading out;
  size_t asciiLetters = 0, high = 0;
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80) ++high;
    else if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') ++asciiLetters;
  }
  if (high == 0) {
    ReadAs(Mapped(text, CodePage::kWindows1252), Family::kLatin, &out);
    return out;
  }
  // A text that is UTF-8 through and through (a script saved as UTF-8) is read only
  // as such: read in a code page its letters would be noise.
  if (IsUtf8(text)) {
    const std::string utf8 = MatchingBytesOfUtf8(text);
    ReadAs(utf8, Family::kLatin, &out);
    ReadAs(utf8, Family::kCyrillic, &out);
    return out;
  }
  // Otherwise in Windows-1251, and in the Latin code pages unless its letters are
  // nearly all above ASCII (a Cyrillic text), when only its ASCII words are looked
  // for in Latin.
  const size_t letters = asciiLetters + high;
  const bool diacritics = high * 4 < letters * 3;  // less than three quarters
  if (diacritics) {
    ReadAs(Mapped(text, CodePage::kWindows1252), Family::kLatin, &out);
    for (CodePage page : {CodePage::kWindows1250, CodePage::kWindows1254}) {
      if (ReadsDifferently(text, page)) ReadAs(Mapped(text, page), Family::kLatin, &out);
    }
  } else {
    ReadAs(AsciiOnly(text), Family::kLatin, &out);
  }
  ReadAs(Mapped(text, CodePage::kWindows1251), Family::kCyrillic, &out);
  return out;
}

DialogReadings ReadDialog(int style, const char* caption, const char* body, const char* firstButton,
                          const char* nickname) {
  DialogReadings d;
  d.style = style;
  if (style != kDialogStyleInput && style != kDialogStylePassword) return d;  // nothing to decide
  d.caption = ReadDialogText(OrEmpty(caption));
  d.body = ReadDialogText(OrEmpty(body));
  d.button = ReadDialogText(OrEmpty(firstButton));
  d.namesPlayer = NamesThePlayer(caption, body, nickname);
  return d;
}

bool IsLoginDialog(const DialogReadings& d) {
  if (d.style != kDialogStyleInput && d.style != kDialogStylePassword) return false;
  const DialogReading& head = d.caption;
  const DialogReading& text = d.body;
  const DialogReading& button = d.button;

  // A code asked, another secret named where the dialog says what it is for, or the
  // staff named there, wins over every sign of a login.
  if (head.otherSecret || head.code || text.code) return false;
  if (head.staff || button.staff) return false;
  if (head.registration || button.registration) return false;
  // Below that, in the body, registering and other secrets are often only mentioned
  // ("forgot your password? use the e-mail you registered with"): they still win,
  // unless the dialog plainly logs in an account that exists: "Login" above, and the
  // body logging in or calling the account registered, not "not registered".
  const bool loginHead = head.login || button.login;
  const bool plainLogin = loginHead && (text.login || text.registered) && !text.unregistered;
  if ((text.otherSecret || text.registration) && !plainLogin) return false;

  const bool registered = head.registered || text.registered;
  const bool password = head.password || text.password;
  if (d.style == kDialogStyleInput) {
    return loginHead ? (password || registered || text.login) : (registered && password);
  }
  return loginHead || text.login || registered || password || d.namesPlayer;
}

bool IsLoginDialog(int style, const char* caption, const char* body, const char* firstButton,
                   const char* nickname) {
  return IsLoginDialog(ReadDialog(style, caption, body, firstButton, nickname));
}

bool IsFillableOnRequest(const DialogReadings& d) {
  if (d.style != kDialogStyleInput && d.style != kDialogStylePassword) return false;
  // A login dialog may be filled whatever its body only mentions.
  if (IsLoginDialog(d)) return true;
  for (const DialogReading* r : {&d.caption, &d.body}) {
    if (r->registration || r->otherSecret || r->code) return false;
  }
  return !d.caption.staff && !d.button.staff && !d.button.registration;
}

bool IsFillableOnRequest(int style, const char* caption, const char* body) {
  return IsFillableOnRequest(ReadDialog(style, caption, body, nullptr, nullptr));
}

bool WantsFillHint(const DialogReadings& d) {
  if (!IsFillableOnRequest(d) || d.button.registration) return false;
  if (d.style == kDialogStylePassword) return true;
  return d.button.password || d.caption.password || d.body.password;
}

bool WantsFillHint(int style, const char* caption, const char* body, const char* firstButton) {
  return WantsFillHint(ReadDialog(style, caption, body, firstButton, nullptr));
}

bool AsksForAccountPassword(const DialogReadings& d) {
  if (!IsFillableOnRequest(d)) return false;
  for (const DialogReading* r : {&d.caption, &d.body}) {
    if (r->login || r->password || r->registered) return true;
  }
  return d.namesPlayer;
}

bool AsksForAccountPassword(int style, const char* caption, const char* body, const char* nickname) {
  return AsksForAccountPassword(ReadDialog(style, caption, body, nullptr, nickname));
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
