// The player's guide (docs/README-Kestrovan.txt, the release archive's
// README-Kestrovan.txt) checked against the module, so that it cannot drift:
// - plain text for Notepad: ASCII, CR LF, lines of at most 78 characters;
// - an English and a Romanian part with the same sections, and in each pair of
//   sections the same commands, keys, file names and numbers;
// - the chat commands listed are the ones the module registers and the words
//   "/kestrovan" takes (KestrovanSubcommands), all of them;
// - every key named is in kGuideKeys below, whose rows make the module do what the
//   guide says the key does;
// - every quoted text is one of the module's own texts (its source's string
//   literals, "%s" standing for a name), and an English quote with a dictionary
//   entry has that translation quoted in the Romanian section;
// - the options of [Kestrovan] and the example log line are the module's.
// A new command, key or text goes into the module and into both parts of the
// guide; a new key also gets a row in kGuideKeys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/fake_foreign_memory.h"
#include "fakes/fake_game.h"
#include "fakes/fake_input_platform.h"
#include "fakes/fake_login_services.h"
#include "fakes/fake_samp_client.h"
#include "fakes/fake_suite_services.h"
#include "fakes/settings_window_fixture.h"
#include "login/kestrovan_command.h"
#include "login/login_classifier.h"
#include "plugin/diagnostic_log.h"
#include "plugin/frame_driver.h"
#include "samp/chat.h"
#include "samp/client_build.h"
#include "ui/localization.h"
#include "windows/input_routing.h"

namespace kestrovan {
namespace {

//-----------------------------------------------------------------------------
// Reading the guide and the module's texts
//-----------------------------------------------------------------------------

constexpr size_t kMaxLineLength = 78;
constexpr const char* kEnglishPart = "PART 1 - ENGLISH";
constexpr const char* kRomanianPart = "PARTEA 2 - ROMANA";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const std::string& GuideBytes() {
  static const std::string bytes = ReadFile(KV_SOURCE_DIR "/docs/README-Kestrovan.txt");
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// Runs of spaces and line breaks as one space: quotes may wrap.
std::string Flatten(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

struct Section {
  std::string heading;
  std::vector<std::string> lines;
  std::string Text() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
};

// The numbered sections of one part: "N. Title" over a line of dashes.
std::vector<Section> SectionsOfPart(const char* part) {
  const std::vector<std::string> lines = Lines(GuideBytes());
  std::vector<Section> sections;
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == kEnglishPart || lines[i] == kRomanianPart) {
      inside = lines[i] == part;
      continue;
    }
    if (!inside) continue;
    const bool heading = std::regex_match(lines[i], std::regex(R"(\d+\. \S.*)")) && i + 1 < lines.size() &&
                         lines[i + 1] == std::string(lines[i].size(), '-');
    if (heading) {
      sections.push_back(Section{lines[i], {}});
      ++i;
    } else if (!sections.empty()) {
      sections.back().lines.push_back(lines[i]);
    }
  }
  return sections;
}

std::vector<std::string> Matches(const std::string& text, const std::regex& pattern, int group = 0) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    found.push_back((*it)[group].str());
  }
  return found;
}

std::set<std::string> Set(const std::vector<std::string>& items) { return {items.begin(), items.end()}; }

// The string literals of the module's sources, adjacent ones joined, escapes read.
const std::set<std::string>& ModuleLiterals() {
  static const std::set<std::string> literals = [] {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KV_SOURCE_DIR "/src")) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string code = ReadFile(entry.path());
      std::string literal;
      bool open = false;  // a literal was read and may continue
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
        if (c == '\'') {  // a character literal: '"' is no string
          i = code.find('\'', i + (code[i + 1] == '\\' ? 3 : 2));
          if (i == std::string::npos) break;
          continue;
        }
        if (c == '"') {
          for (++i; i < code.size() && code[i] != '"'; ++i) {
            if (code[i] == '\\' && i + 1 < code.size()) {
              ++i;
              literal += code[i] == 'n' ? '\n' : code[i] == 'r' ? '\r' : code[i];
            } else {
              literal += code[i];
            }
          }
          open = true;
          continue;
        }
        if (open && (c == ' ' || c == '\n' || c == '\r' || c == '\t')) continue;
        if (open) {
          found.insert(literal);
          literal.clear();
          open = false;
        }
      }
    }
    return found;
  }();
  return literals;
}

// A quote is the module's when it is one of its literals, "%s" standing for any name.
bool IsModuleText(const std::string& quote) {
  const std::set<std::string>& literals = ModuleLiterals();
  if (literals.count(quote) != 0) return true;
  for (const std::string& literal : literals) {
    // A format needs words of its own around the name ("%s" alone matches anything).
    if (literal.find("%s") == std::string::npos || literal.size() < 12) continue;
    std::string pattern;
    for (size_t i = 0; i < literal.size(); ++i) {
      if (literal.compare(i, 2, "%s") == 0) {
        pattern += ".+";
        ++i;
      } else {
        pattern += std::string("\\x") + "0123456789ABCDEF"[(literal[i] >> 4) & 0xF] + "0123456789ABCDEF"[literal[i] & 0xF];
      }
    }
    if (std::regex_match(quote, std::regex(pattern))) return true;
  }
  return false;
}

// File names in a text; a name is the module's when it is a literal or two joined.
const std::regex kFileName(R"([A-Za-z][A-Za-z_-]*(\.[A-Za-z]+)*\.(ini|vault|log|asi|tmp|dll|exe|txt))");

bool IsModuleFileName(const std::string& name) {
  const std::set<std::string>& literals = ModuleLiterals();
  if (literals.count(name) != 0) return true;
  for (size_t cut = 1; cut < name.size(); ++cut) {
    if (literals.count(name.substr(0, cut)) != 0 && literals.count(name.substr(cut)) != 0) return true;
  }
  return false;
}

const std::regex kQuote(R"re("([^"]+)")re");
const std::regex kCommand(R"((^|[\s(,])(/[a-z]+))");
const std::regex kKey(R"(Ctrl\+[A-Z]|Alt\+Enter|\bESC\b|\bEnter\b|\bBackspace\b|\bF\d+\b|Print Screen)");
const std::regex kNumber(R"(\b\d+(?:[.,]\d+)?\b)");

std::vector<std::string> Numbers(const std::string& text) {
  std::vector<std::string> numbers = Matches(text, kNumber);
  for (std::string& n : numbers) std::replace(n.begin(), n.end(), ',', '.');
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

//-----------------------------------------------------------------------------
// The keys the guide names, each with what it makes the module do
//-----------------------------------------------------------------------------

class PlayerGuideTest : public SettingsWindowFixture {
 protected:
  // A password typed into the login dialog, offered at the bottom bar.
  static void OfferTypedPassword() {
    ShowLogin();
    TickAt(Now() + 16);
    SetNow(Now() + 3000);
    fake::UserCloses("typed-pw", 1);
    TickAt(Now() + kOfferDelayMs);
    ASSERT_TRUE(LoginEngine::IsSaveOfferVisible());
  }
  static void PressAtTheBar(std::initializer_list<int> keys) {
    fake::g_login.keysDown = keys;
    TickAt(Now() + 16);
    fake::g_login.keysDown.clear();
  }
  void OpenWithFocusedEntry(const std::string& typed) {
    Open(1);
    g_settingsWindow.entry.focused = true;
    for (char c : typed) HandleOverlayMessage(win_msg::kChar, static_cast<uint8_t>(c), 0);
  }
  static std::string EntryText() {
    return std::string(g_settingsWindow.entry.text, g_settingsWindow.entry.length);
  }
  // With the window open the game still gets this key-down.
  static bool ReachesTheGame(uint32_t message, int key) {
    OpenSettingsWindow();
    return !HandleOverlayMessage(message, static_cast<uintptr_t>(key), 0);
  }

  struct GuideKey {
    const char* name;
    std::function<void(PlayerGuideTest&)> check;
  };
  static std::vector<GuideKey> GuideKeys() {
    return {
        {"Ctrl+S",
         [](PlayerGuideTest&) {
           OfferTypedPassword();
           PressAtTheBar({vk::kControl, 'S'});
           EXPECT_EQ(SavedPlain(), "typed-pw");
         }},
        {"Ctrl+N",
         [](PlayerGuideTest&) {
           OfferTypedPassword();
           PressAtTheBar({vk::kControl, 'N'});
           ASSERT_NE(Account(), nullptr);
           EXPECT_TRUE(Account()->neverAsk);
         }},
        {"Ctrl+L",
         [](PlayerGuideTest&) {
           // A text-input dialog the module does not take for a login dialog.
           SaveAccount("hunter2");
           constexpr const char* kCaption = "Account";
           constexpr const char* kBody = "Enter your password to continue.";
           ASSERT_FALSE(IsLoginDialog(kInputStyle, kCaption, kBody, "Enter", "Nick"));
           fake::ShowDialog(27, kInputStyle, kCaption, kBody, "Enter");
           TickUntil(Now() + 200);
           ASSERT_TRUE(fake::g_login.inputWrites.empty());
           PressAtTheBar({vk::kControl, 'L'});
           EXPECT_EQ(fake::g_login.inputWrites, std::vector<std::string>{"hunter2"});
           EXPECT_EQ(Toast(), "Filled");
           TickUntil(Now() + 3000);
           EXPECT_TRUE(fake::g_login.closes.empty()) << "filled, never submitted";
         }},
        {"Enter",
         [](PlayerGuideTest& t) {
           t.OpenWithFocusedEntry("entry-pw");
           HandleOverlayMessage(win_msg::kKeyDown, vk::kReturn, 0);
           EXPECT_EQ(SavedPlain(), "entry-pw");
         }},
        {"Backspace",
         [](PlayerGuideTest& t) {
           t.OpenWithFocusedEntry("abc");
           HandleOverlayMessage(win_msg::kKeyDown, vk::kBack, 0);
           EXPECT_EQ(EntryText(), "ab");
         }},
        {"Ctrl+V",
         [](PlayerGuideTest& t) {
           t.OpenWithFocusedEntry("");
           fake::g_input.clipboard = "pasted";
           fake::g_input.held.insert(vk::kControl);
           HandleOverlayMessage(win_msg::kKeyDown, vk::kV, 0);
           EXPECT_EQ(EntryText(), "pasted");
         }},
        {"ESC",
         [](PlayerGuideTest& t) {
           t.OpenWithFocusedEntry("x");
           fake::g_input.held.insert(vk::kEscape);
           HandleOverlayMessage(win_msg::kKeyDown, vk::kEscape, 0);
           t.Frame();
           EXPECT_FALSE(g_settingsWindow.entry.focused);  // the first ESC leaves the box
           EXPECT_TRUE(g_settingsWindow.open);
           fake::g_input.held.erase(vk::kEscape);
           t.Frame();
           t.PressEsc();
           EXPECT_FALSE(g_settingsWindow.open);
         }},
        {"F8", [](PlayerGuideTest&) { EXPECT_TRUE(ReachesTheGame(win_msg::kKeyDown, vk::kF8)); }},
        {"Print Screen", [](PlayerGuideTest&) { EXPECT_TRUE(ReachesTheGame(win_msg::kKeyDown, vk::kSnapshot)); }},
        {"Alt+Enter", [](PlayerGuideTest&) { EXPECT_TRUE(ReachesTheGame(win_msg::kSysKeyDown, vk::kReturn)); }},
    };
  }
};

// The chat commands the module registers once the client is ready, without the
// suite manager (with it, /mods and /tesavo are the manager's).
std::set<std::string> RegisteredCommands() {
  ResetFakeWorld();
  fake::ResetSuiteWorld();
  fake::LoadFakeClient(fake::EntryPointOf(4));
  fake::Put32(fake::kClientBase + KnownBuildAddresses(4).dialogSlot, fake::NewObject(0x100));
  fake::g_world.tick = 10000;
  ++g_fakeGame.frameCounter;
  RunFrame();
  std::set<std::string> names;
  for (const ChatCommand& c : GetCommandRegistry()) names.insert("/" + c.name);
  ResetChatStateForTesting();
  fake::ResetForeignWorld();
  fake::ResetSuiteWorld();
  ResetFakeWorld();
  return names;
}

//-----------------------------------------------------------------------------
// The checks
//-----------------------------------------------------------------------------

TEST(PlayerGuideFileTest, IsPlainTextForNotepad) {
  const std::string& bytes = GuideBytes();
  ASSERT_FALSE(bytes.empty()) << "no docs/README-Kestrovan.txt";
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR without LF at byte " << i;
    } else if (c == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR at byte " << i;
    } else {
      EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << i << " is " << static_cast<int>(c);
    }
  }
  const std::vector<std::string> lines = Lines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), kMaxLineLength) << "line " << i + 1 << ": " << lines[i];
  }
}

TEST(PlayerGuideFileTest, BothPartsHaveTheSameSectionsWithTheSameFacts) {
  const std::vector<Section> english = SectionsOfPart(kEnglishPart);
  const std::vector<Section> romanian = SectionsOfPart(kRomanianPart);
  ASSERT_GE(english.size(), 8u);
  ASSERT_EQ(english.size(), romanian.size());
  for (size_t i = 0; i < english.size(); ++i) {
    SCOPED_TRACE(english[i].heading + " / " + romanian[i].heading);
    EXPECT_EQ(english[i].heading.substr(0, english[i].heading.find(' ')), std::to_string(i + 1) + ".");
    EXPECT_EQ(romanian[i].heading.substr(0, romanian[i].heading.find(' ')), std::to_string(i + 1) + ".");
    const std::string en = english[i].Text(), ro = romanian[i].Text();
    EXPECT_EQ(Set(Matches(en, kCommand, 2)), Set(Matches(ro, kCommand, 2)));
    EXPECT_EQ(Set(Matches(en, kKey)), Set(Matches(ro, kKey)));
    EXPECT_EQ(Set(Matches(en, kFileName)), Set(Matches(ro, kFileName)));
    EXPECT_EQ(Numbers(en), Numbers(ro));
    EXPECT_EQ(Matches(Flatten(en), kQuote, 1).size(), Matches(Flatten(ro), kQuote, 1).size());
  }
}

TEST(PlayerGuideFileTest, QuotesOnlyTheModulesOwnTextsAndTheirTranslations) {
  const std::vector<Section> english = SectionsOfPart(kEnglishPart);
  const std::vector<Section> romanian = SectionsOfPart(kRomanianPart);
  ASSERT_EQ(english.size(), romanian.size());
  size_t quotes = 0;
  for (size_t i = 0; i < english.size(); ++i) {
    SCOPED_TRACE(english[i].heading);
    const std::vector<std::string> en = Matches(Flatten(english[i].Text()), kQuote, 1);
    const std::set<std::string> ro = Set(Matches(Flatten(romanian[i].Text()), kQuote, 1));
    for (const std::string& quote : en) {
      EXPECT_TRUE(IsModuleText(quote)) << "\"" << quote << "\" is no text of the module";
      if (const char* translation = LookupRomanian(quote.c_str())) {
        EXPECT_EQ(ro.count(translation), 1u) << "\"" << quote << "\" without \"" << translation << "\"";
      }
    }
    for (const std::string& quote : ro) EXPECT_TRUE(IsModuleText(quote)) << "\"" << quote << "\" is no text of the module";
    quotes += en.size();
  }
  EXPECT_GE(quotes, 20u);
}

TEST(PlayerGuideFileTest, ListsEveryChatCommandAndNoOther) {
  // The command list: lines "  /command [word][, /command]   what it does".
  std::set<std::string> module = RegisteredCommands();
  ASSERT_EQ(module.count("/kestrovan"), 1u);
  size_t count = 0;
  const KestrovanSubcommand* subcommands = KestrovanSubcommands(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) module.insert(std::string("/kestrovan ") + subcommands[i].word);
  for (const char* part : {kEnglishPart, kRomanianPart}) {
    SCOPED_TRACE(part);
    std::set<std::string> listed;
    for (const Section& section : SectionsOfPart(part)) {
      for (const std::string& line : section.lines) {
        std::smatch m;
        if (!std::regex_search(line, m, std::regex(R"(^  (/\S+(?: [a-z]+)?(?:, /[a-z]+)*)(\s{2,}|$))"))) continue;
        for (const std::string& command : Matches(m[1].str(), std::regex(R"(/[a-z]+(?: [a-z]+)?)"))) {
          listed.insert(command);
        }
      }
    }
    EXPECT_EQ(listed, module);
    // Anywhere in the text, a "/word" is a command of the module.
    for (const Section& section : SectionsOfPart(part)) {
      for (const std::string& command : Matches(section.Text(), kCommand, 2)) {
        EXPECT_EQ(module.count(command), 1u) << command;
      }
    }
  }
}

TEST_F(PlayerGuideTest, EveryKeyNamedDoesWhatTheGuideSays) {
  std::set<std::string> named;
  for (const char* part : {kEnglishPart, kRomanianPart}) {
    for (const Section& section : SectionsOfPart(part)) {
      for (const std::string& key : Matches(section.Text(), kKey)) named.insert(key);
    }
  }
  std::set<std::string> checked;
  for (const GuideKey& key : GuideKeys()) {
    SCOPED_TRACE(key.name);
    checked.insert(key.name);
    ResetAll();
    key.check(*this);
  }
  EXPECT_EQ(named, checked) << "a key the guide names needs a row in GuideKeys, and every row a place in the guide";
}

TEST(PlayerGuideFileTest, FilesAndOptionsAreTheModules) {
  const std::string settingsCode = ReadFile(KV_SOURCE_DIR "/src/storage/settings_win.cpp");
  const std::set<std::string> written = Set(Matches(settingsCode, std::regex(R"re(\{L"(\w+)", values\.)re"), 1));
  ASSERT_EQ(written.size(), 5u);
  for (const char* part : {kEnglishPart, kRomanianPart}) {
    SCOPED_TRACE(part);
    const std::string text = Flatten(SectionsOfPart(part).at(5).Text());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(\[Kestrovan\]: ((?:\w+, )*\w+))")));
    EXPECT_EQ(Set(Matches(m[1].str(), std::regex(R"(\w+)"))), written);
    for (const std::string& name : Matches(text, kFileName)) {
      if (name == "Centrivo.asi") continue;  // the suite manager's file
      EXPECT_TRUE(IsModuleFileName(name)) << name;
    }
  }
}

TEST(PlayerGuideFileTest, ExampleLogLineIsTheModulesFormat) {
  char line[kLogLineBuffer];
  const size_t n = FormatLogLine(LogTime{2026, 1, 2, 20, 15, 0}, "cmds_registered",
                                 BridgeStatus{5, 0x0A1B2C3D, 47, 1, 1, "0.3.7-R4-2"}, line);
  ASSERT_GT(n, 2u);
  const std::string expected(line, n - 2);
  for (const char* part : {kEnglishPart, kRomanianPart}) {
    SCOPED_TRACE(part);
    // The example: indented lines, the first starting with the date.
    std::string example;
    for (const Section& section : SectionsOfPart(part)) {
      for (const std::string& l : section.lines) {
        if (std::regex_match(l, std::regex(R"(    \d{4}-\d\d-\d\d .*)"))) {
          example = l.substr(4);
        } else if (!example.empty() && l.rfind("    ", 0) == 0 && example.find("sendHook") == std::string::npos) {
          example += " " + l.substr(4);
        }
      }
    }
    example = std::regex_replace(example, std::regex("<version>"), kModuleVersion);
    EXPECT_EQ(example, expected);
  }
}

}  // namespace
}  // namespace kestrovan
