/*
 * Checks how the UI language is chosen and how texts are translated. The process environment
 * variable comes first; when it is absent, MenuLanguage.ini is consulted beside a loaded
 * Centrivo.asi or else beside this executable, and the outcome is written back to the variable.
 * The tests therefore share process-wide state, the variable and the loaded module, which the
 * fixture puts back after each test.
 */
#include <gtest/gtest.h>

#include "storage_test_support.h"
#include "ui/localization.h"

namespace kestrovan::bench {
namespace {

constexpr char kVariable[] = "TESAVO_UI_LANG";

// An absent variable gives "(absent)", so a failed comparison shows that nothing was set instead
// of an empty text.
std::string Variable() {
  char value[64] = {};
  const DWORD n = GetEnvironmentVariableA(kVariable, value, sizeof value);
  return n == 0 ? std::string("(absent)") : std::string(value);
}

class StorageLocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char value[64] = {};
    hadVariable_ = GetEnvironmentVariableA(kVariable, value, sizeof value) != 0;
    saved_ = value;
  }
  void TearDown() override {
    // A null value deletes the variable, so one that was absent before the test is absent again
    // afterwards.
    SetEnvironmentVariableA(kVariable, hadVariable_ ? saved_.c_str() : nullptr);
    // Once unloaded, the manager no longer redirects MenuLanguagePath, which the tests for the
    // case without a manager depend on.
    if (standin_ != nullptr) FreeLibrary(standin_);
  }

  // Copies the stand-in manager module into a scratch folder and loads it there.
  std::wstring LoadStandinManager() {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // Expects the built module in the standin folder beside the test executable. An empty return
    // means that the copy or the load failed.
    const std::wstring built = FolderOfPath(exe) + L"standin\\Centrivo.asi";
    const std::wstring folder = MakeScratchFolder(L"manager");
    const std::wstring copy = folder + L"Centrivo.asi";
    if (!CopyFileW(built.c_str(), copy.c_str(), FALSE)) return std::wstring();
    standin_ = LoadLibraryW(copy.c_str());
    return standin_ != nullptr ? folder : std::wstring();
  }

  bool hadVariable_ = false;
  std::string saved_;
  HMODULE standin_ = nullptr;
};

TEST_F(StorageLocalizationTest, VariableDecidesLanguage) {
  struct Row { const char* value; bool romanian; };
  // Only the two letters EN, in either case, mean English. "EN-GB" and "ENGLISHX" start with them
  // and still count as Romanian.
  const Row rows[] = {{"en", false}, {"En", false}, {"EN", false}, {"RO", true}, {"ro", true},
                      {"DE", true},  {"X", true},   {"EN-GB", true}, {"ENGLISHX", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    SetEnvironmentVariableA(kVariable, row.value);
    EXPECT_EQ(IsRomanianUi(), row.romanian);
    EXPECT_EQ(Variable(), row.value);  // a set variable is only read
  }
}

TEST_F(StorageLocalizationTest, NoVariableAndNoFileGiveEnglishAndSetEn) {
  const std::string path = MenuLanguagePath();
  if (FileExists(Widen(path))) GTEST_SKIP() << path << " exists beside the test executable";
  SetEnvironmentVariableA(kVariable, nullptr);
  EXPECT_FALSE(IsRomanianUi());
  EXPECT_EQ(Variable(), "EN");
  const char* text = "Settings";
  // Compares pointers, not characters: in English the caller's own string comes back.
  EXPECT_EQ(Translate(text), text);
}

TEST_F(StorageLocalizationTest, LanguagePathIsBesideThisModuleWithoutManager) {
  if (GetModuleHandleA("Centrivo.asi") != nullptr) GTEST_SKIP() << "a manager module is loaded";
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  EXPECT_EQ(MenuLanguagePath(), Narrow(FolderOfPath(exe)) + "MenuLanguage.ini");
}

TEST_F(StorageLocalizationTest, FileBesideLoadedManagerDecidesAndIsCopiedToVariable) {
  const std::wstring folder = LoadStandinManager();
  ASSERT_FALSE(folder.empty()) << "stand-in manager module not built or not loadable";
  EXPECT_EQ(MenuLanguagePath(), Narrow(folder) + "MenuLanguage.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("Menu", "Language", "RO", MenuLanguagePath().c_str()));
  // The variable must be absent here, since a set one would win over the file just written.
  SetEnvironmentVariableA(kVariable, nullptr);
  EXPECT_TRUE(IsRomanianUi());
  EXPECT_EQ(Variable(), "RO");
  EXPECT_STREQ(Translate("Settings"), "Setari");
  EXPECT_STREQ(Translate("Auto-saved to .ini | /kestrovan  /mods"),
               "Salvat automat in .ini | /kestrovan  /mods");
  // The trailing space makes this a different text from "Settings", so it has no translation and
  // the same pointer returns.
  const char* missing = "Settings ";
  EXPECT_EQ(Translate(missing), missing);
  // Later tests read the variable, not the file: a switch takes effect at once.
  SetEnvironmentVariableA(kVariable, "EN");
  EXPECT_STREQ(Translate("Settings"), "Settings");
}

}  // namespace
}  // namespace kestrovan::bench
