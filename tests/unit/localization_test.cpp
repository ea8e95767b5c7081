#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/storage_fakes.h"
#include "ui/localization.h"

namespace kestrovan {
namespace {

// The texts the sources show, read from the sources themselves: every string
// literal handed to Translate or UiText or to a call that translates what it draws
// (a widget, a toast, the sidebar's text), adjacent literals joined. Also every
// literal with a letter handed straight to a call that shows it as it is (drawn
// raw, written to the chat) outside such a call: a text that bypasses the table.
struct ShownTexts {
  std::map<std::string, std::string> texts;  // text -> where it is first seen
  std::vector<std::string> bypassing;        // "file: text"
};

const std::set<std::string>& TranslatingCalls() {
  static const std::set<std::string> calls = {"Translate", "UiText",   "DrawTextTr", "PostToast", "Button",
                                              "RowButton", "ToggleRowAt", "SliderRow", "TabBar",    "Text"};
  return calls;
}
const std::set<std::string>& RawCalls() {
  static const std::set<std::string> calls = {"DrawTextRaw", "NotifyChat", "AddChatMessage", "FormatWithNickname",
                                              "FitText"};
  return calls;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The shown texts of one source: a small tokenizer (comments, character literals
// and preprocessor lines skipped) that tracks which calls' parentheses it is in.
void ScanSource(const std::string& file, const std::string& code, ShownTexts& out) {
  struct Open {
    bool translating;
    bool raw;
  };
  std::vector<Open> stack;
  std::string lastIdentifier;
  bool lastWasIdentifier = false;
  auto inTranslating = [&] {
    return std::any_of(stack.begin(), stack.end(), [](const Open& o) { return o.translating; });
  };
  auto inRaw = [&] { return std::any_of(stack.begin(), stack.end(), [](const Open& o) { return o.raw; }); };
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
      i = code.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
      i = code.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
      continue;
    }
    if (c == '#' ) {  // an include or a definition line
      i = code.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '\'') {
      i = code.find('\'', i + (code[i + 1] == '\\' ? 3 : 2));
      if (i == std::string::npos) break;
      lastWasIdentifier = false;
      continue;
    }
    if (c == '"') {
      std::string literal;
      for (;;) {
        for (++i; i < code.size() && code[i] != '"'; ++i) {
          if (code[i] == '\\' && i + 1 < code.size()) {
            ++i;
            literal += code[i] == 'n' ? '\n' : code[i] == 'r' ? '\r' : code[i];
          } else {
            literal += code[i];
          }
        }
        size_t next = i + 1;
        while (next < code.size() && std::isspace(static_cast<unsigned char>(code[next]))) ++next;
        if (next < code.size() && code[next] == '"') {
          i = next;
          continue;
        }
        break;
      }
      const bool hasLetter = std::any_of(literal.begin(), literal.end(),
                                         [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; });
      if (inTranslating()) {
        if (hasLetter) out.texts.emplace(literal, file);
      } else if (inRaw() && hasLetter) {
        out.bypassing.push_back(file + ": \"" + literal + "\"");
      }
      lastWasIdentifier = false;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t end = i;
      while (end < code.size() && (std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_')) ++end;
      lastIdentifier = code.substr(i, end - i);
      lastWasIdentifier = true;
      i = end - 1;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (c == '(') {
      const bool call = lastWasIdentifier;
      stack.push_back({call && TranslatingCalls().count(lastIdentifier) != 0,
                       call && RawCalls().count(lastIdentifier) != 0});
    } else if (c == ')' && !stack.empty()) {
      stack.pop_back();
    }
    lastWasIdentifier = false;
  }
}

const ShownTexts& SourcesShownTexts() {
  static const ShownTexts shown = [] {
    ShownTexts found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KV_SOURCE_DIR "/src")) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string name = std::filesystem::relative(entry.path(), KV_SOURCE_DIR).generic_string();
      if (name == "src/ui/localization.cpp") continue;  // the table itself
      ScanSource(name, ReadWhole(entry.path()), found);
    }
    return found;
  }();
  return shown;
}

// The printf conversions of a text, in order ("%%" is none).
std::string Conversions(const std::string& text) {
  std::string found;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] == '%') {
      ++i;
      continue;
    }
    found += text[i + 1];
  }
  return found;
}

// The scanner on a few lines of its own: what it counts as shown, and what bypasses.
TEST(TextTableTest, TheSourceScanFindsShownAndBypassingTexts) {
  ShownTexts found;
  ScanSource("a.cpp",
             "// PostToast(\"In a comment\", 1);\n"
             "void F() {\n"
             "  PostToast(on ? \"First\" : \"Second\", 1200);\n"
             "  DrawTextTr(font, \"Joined \"\n    \"text\", 0, 0);\n"
             "  Trace(\"login: not shown\");\n"
             "  DrawTextRaw(font, Translate(\"Inner\"), 0, 0);\n"
             "  DrawTextRaw(font, \"Raw words\", 0, 0);\n"
             "  const char* kept = UiText(\"Kept\");\n"
             "  FormatWithNickname(line, \"%s bypasses\", nick);\n"
             "  Button(device, 0, f(1), \"+\", colours);\n"
             "}\n",
             found);
  std::set<std::string> texts;
  for (const auto& [text, file] : found.texts) texts.insert(text);
  EXPECT_EQ(texts, (std::set<std::string>{"First", "Second", "Joined text", "Inner", "Kept"}));
  EXPECT_EQ(found.bypassing, (std::vector<std::string>{"a.cpp: \"Raw words\"", "a.cpp: \"%s bypasses\""}));
}

// Every text the sources show has its Romanian in the table, and every entry of the
// table is shown somewhere: a text changed in one place and not the other fails here.
TEST(TextTableTest, EveryShownTextHasItsRomanianAndEveryEntryIsShown) {
  const ShownTexts& shown = SourcesShownTexts();
  ASSERT_GE(shown.texts.size(), 60u) << "the scan found too few texts to be reading the sources";
  EXPECT_TRUE(shown.bypassing.empty()) << "shown without the table: " << ::testing::PrintToString(shown.bypassing);
  for (const auto& [text, file] : shown.texts) {
    EXPECT_NE(LookupRomanian(text.c_str()), nullptr) << "\"" << text << "\" (" << file << ") has no Romanian";
  }
  size_t count = 0;
  const TranslationPair* pairs = TranslationPairs(&count);
  std::set<std::string> keys;
  for (size_t i = 0; i < count; ++i) {
    const std::string english = pairs[i].english, romanian = pairs[i].romanian;
    SCOPED_TRACE(english);
    EXPECT_TRUE(keys.insert(english).second) << "repeated";
    EXPECT_EQ(shown.texts.count(english), 1u) << "never shown";
    // The Romanian takes the same names in the same places, and is plain ASCII.
    EXPECT_EQ(Conversions(romanian), Conversions(english));
    EXPECT_FALSE(romanian.empty());
    for (char ch : romanian) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << romanian;
  }
}

TEST(LocalizationTest, LanguageValueIsEnglishOnlyForEn) {
  struct Row { const char* value; bool romanian; };
  const Row rows[] = {{"EN", false}, {"en", false}, {"En", false}, {"eN", false},
                      {"RO", true},  {"ro", true},  {"DE", true},  {"X", true},
                      {"", true},    {"E", true},   {"ENG", true}, {"EN ", true},
                      {" EN", true}, {nullptr, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value == nullptr ? "(null)" : row.value);
    EXPECT_EQ(IsRomanianLanguageValue(row.value), row.romanian);
  }
}

class TranslateTest : public ::testing::Test {
 protected:
  void SetUp() override { fakes::ResetStorageFake(); }
};

TEST_F(TranslateTest, RomanianFindsWholeCaseSensitiveTexts) {
  fakes::Storage().romanianUi = true;
  EXPECT_STREQ(Translate("Settings"), "Setari");
  EXPECT_STREQ(Translate("STATUS"), "STARE");
  EXPECT_STREQ(Translate("Remember this login for %s?"), "Retin logarea pentru %s?");
  EXPECT_STREQ(Translate("Auto-saved to .ini | /kestrovan  /mods"),
               "Salvat automat in .ini | /kestrovan  /mods");
  // Not in the dictionary: the very pointer given comes back.
  const char* misses[] = {"settings", "Settings ", " Settings", "Sett", "",
                          "Auto-saved to .ini | /kestrovan /mods"};
  for (const char* text : misses) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Translate(text), text);
  }
  // A text built at run time is found by content, not by address.
  std::string built = "Sett";
  built += "ings";
  EXPECT_STREQ(Translate(built.c_str()), "Setari");
}

TEST_F(TranslateTest, EnglishReturnsTheArgument) {
  fakes::Storage().romanianUi = false;
  const char* text = "Settings";
  EXPECT_EQ(Translate(text), text);
  EXPECT_EQ(fakes::Storage().languageTests, 1);
}

TEST_F(TranslateTest, NullComesBackWithoutLanguageTest) {
  fakes::Storage().romanianUi = true;
  EXPECT_EQ(Translate(nullptr), nullptr);
  EXPECT_EQ(fakes::Storage().languageTests, 0);
}

TEST_F(TranslateTest, LanguageIsTestedAfreshForEveryText) {
  fakes::Storage().romanianUi = true;
  EXPECT_STREQ(Translate("Close"), "Inchide");
  fakes::Storage().romanianUi = false;
  EXPECT_STREQ(Translate("Close"), "Close");
  EXPECT_EQ(fakes::Storage().languageTests, 2);
}

}  // namespace
}  // namespace kestrovan

namespace kestrovan {
namespace {

// A frame reads the language once: held, a change shows only when refreshed or
// released; not held, every text reads it.
TEST_F(TranslateTest, AHeldLanguageIsReadOnceUntilRefreshedOrReleased) {
  fakes::Storage().romanianUi = true;
  HoldUiLanguage();
  fakes::Storage().romanianUi = false;
  EXPECT_STREQ(Translate("Saved"), "Salvat");
  RefreshHeldUiLanguage();
  EXPECT_STREQ(Translate("Saved"), "Saved");
  fakes::Storage().romanianUi = true;
  ReleaseUiLanguage();
  EXPECT_STREQ(Translate("Saved"), "Salvat");
  RefreshHeldUiLanguage();  // not held: nothing is held by it
  fakes::Storage().romanianUi = false;
  EXPECT_STREQ(Translate("Saved"), "Saved");
}

}  // namespace
}  // namespace kestrovan
