/*
 * Checks the settings record against its ini file: clamping of the delay, defaults for missing
 * keys, when the file is written and what a failed write reports. Each fixture test starts a run
 * in a scratch folder with a default record, prepares the file or the record, calls the load, save
 * or reset routine, then reads the file back independently through the Windows profile functions.
 * The last tests cover the folder the files live in. The record is global to the process, so setup
 * and teardown both reset it.
 */
#include <gtest/gtest.h>

#include "storage/settings.h"
#include "storage_test_support.h"

namespace kestrovan::bench {
namespace {

class StorageSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeScratchFolder(L"settings");
    StartRunIn(folder_);
    GetSettings() = Settings();
  }
  void TearDown() override { GetSettings() = Settings(); }

  std::wstring IniPath() const { return StoragePaths().iniPath; }
  int ReadBack(const wchar_t* key) const {
    // The default -12345 is a value no test expects, so a missing key cannot pass for a stored
    // one. The profile function returns an unsigned number, and the cast brings the sign back.
    return static_cast<int>(GetPrivateProfileIntW(L"Kestrovan", key, -12345, IniPath().c_str()));
  }

  std::wstring folder_;
};

TEST_F(StorageSettingsTest, DelayOutsideRangeLoadsClamped) {
  struct Row { const char* text; int32_t loaded; };
  // The accepted range is 100 to 1500: 50 rises to 100, 5000 drops to 1500 and 1200 stays. Text
  // that is no number ends at the lower bound, 100, and not at the default of 300.
  const Row rows[] = {{"50", 100}, {"5000", 1500}, {"-7", 100}, {"1200", 1200}, {"abc", 100}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ASSERT_TRUE(WriteFileBytes(IniPath(), std::string("[Kestrovan]\r\nSubmitDelayMs=") +
                                              row.text + "\r\n"));
    LoadSettings();
    EXPECT_EQ(GetSettings().SubmitDelayMs, row.loaded);
  }
}

TEST_F(StorageSettingsTest, EnabledTwoReadsOnAndIsWrittenBackAsOne) {
  // Any difference between 2 and 1 is lost on loading, because the record holds on or off; saving
  // then writes the plain 1.
  ASSERT_TRUE(WriteFileBytes(IniPath(), "[Kestrovan]\r\nEnabled=2\r\nChatNotifications=0\r\n"));
  LoadSettings();
  EXPECT_TRUE(GetSettings().Enabled);
  EXPECT_FALSE(GetSettings().ChatNotifications);
  SaveSettings();
  EXPECT_EQ(ReadBack(L"Enabled"), 1);
  EXPECT_EQ(ReadBack(L"ChatNotifications"), 0);
}

TEST_F(StorageSettingsTest, FileWithSomeKeysIsNotRewrittenAtLoad) {
  // The note and the four missing keys would both show a rewrite, since the file is compared byte
  // for byte after the load. The missing keys take their defaults in memory only.
  const std::string partial = "; player's notes\r\n[Kestrovan]\r\nAutoSubmit=0\r\n";
  ASSERT_TRUE(WriteFileBytes(IniPath(), partial));
  LoadSettings();
  EXPECT_FALSE(GetSettings().AutoSubmit);
  EXPECT_TRUE(GetSettings().Enabled);
  EXPECT_EQ(GetSettings().SubmitDelayMs, 300);
  std::string after;
  ASSERT_TRUE(ReadFileBytes(IniPath(), after));
  EXPECT_EQ(after, partial);
}

TEST_F(StorageSettingsTest, DeletedFileComesBackWithDefaultsAsProfileRoutinesWriteIt) {
  ASSERT_TRUE(WriteFileBytes(IniPath(), "[Kestrovan]\r\nSubmitDelayMs=900\r\n"));
  LoadSettings();
  ASSERT_EQ(GetSettings().SubmitDelayMs, 900);
  ASSERT_TRUE(DeleteFileW(IniPath().c_str()));
  // Without this the 900 loaded before would still be in the record, and the new file could not be
  // told to hold defaults.
  GetSettings() = Settings();  // the next start
  LoadSettings();
  ASSERT_TRUE(FileExists(IniPath()));

  // The same five writes made directly with the profile routine, in the same order.
  const std::wstring reference = folder_ + L"reference.ini";
  const wchar_t* keys[] = {L"Enabled", L"AutoSubmit", L"SubmitDelayMs", L"CaptureOnLogin",
                           L"ChatNotifications"};
  const wchar_t* values[] = {L"1", L"1", L"300", L"1", L"1"};
  for (int i = 0; i < 5; ++i) {
    // The profile routine adds a new key at the end of its section, so the order of these calls
    // fixes the order of the lines in the reference file.
    WritePrivateProfileStringW(L"Kestrovan", keys[i], values[i], reference.c_str());
  }
  std::string written, expected;
  ASSERT_TRUE(ReadFileBytes(IniPath(), written));
  ASSERT_TRUE(ReadFileBytes(reference, expected));
  EXPECT_EQ(written, expected);
  // And the order of the keys is the record's order.
  size_t at = written.find("[Kestrovan]");
  ASSERT_NE(at, std::string::npos);
  for (const char* line : {"Enabled=1", "AutoSubmit=1", "SubmitDelayMs=300", "CaptureOnLogin=1",
                           "ChatNotifications=1"}) {
    SCOPED_TRACE(line);
    // Each search starts at the previous match, so a key written earlier than its predecessor is
    // not found and the test fails.
    const size_t next = written.find(line, at);
    ASSERT_NE(next, std::string::npos);
    at = next;
  }
}

TEST_F(StorageSettingsTest, SaveClampsDelayAndWritesNegativeWithSign) {
  // 20 is below the lower bound. The clamp applies to the value written, 100, while the record
  // stays at 20, so the file and memory differ after such a save.
  GetSettings().SubmitDelayMs = 20;
  GetSettings().AutoSubmit = false;
  SaveSettings();
  EXPECT_EQ(ReadBack(L"SubmitDelayMs"), 100);
  EXPECT_EQ(GetSettings().SubmitDelayMs, 20);  // the record keeps its value
  EXPECT_EQ(ReadBack(L"AutoSubmit"), 0);
  // The reset writes the file itself; no SaveSettings call follows before the keys are read back.
  ResetSettings();
  EXPECT_EQ(ReadBack(L"AutoSubmit"), 1);
  EXPECT_EQ(ReadBack(L"SubmitDelayMs"), 300);
  EXPECT_TRUE(GetSettings().AutoSubmit);
}

// True only when the file holds every key afterwards: a read-only folder and a full
// disk (where the profile routine under Wine creates the file and reports success
// although nothing lands in it) report false, and a reset as well.
TEST_F(StorageSettingsTest, SaveTellsWhetherTheFileWasWritten) {
  GetSettings().SubmitDelayMs = 700;
  EXPECT_TRUE(SaveSettings());
  EXPECT_EQ(ReadBack(L"SubmitDelayMs"), 700);
  EXPECT_TRUE(ResetSettings());
  EXPECT_EQ(ReadBack(L"SubmitDelayMs"), 300);

  // The checks above need no special mounts, so they have already run when the test is skipped
  // here.
  const std::wstring ro = FolderFromEnvironment(L"KV_RO_DIR");
  const std::wstring fullDisk = FolderFromEnvironment(L"KV_FULL_DIR");
  if (ro.empty() || fullDisk.empty()) GTEST_SKIP() << "KV_RO_DIR, KV_FULL_DIR not set: run tests/bench/prepare_storage_mounts.sh";
  FullFolderCleanup cleanup{fullDisk};
  cleanup.Clear();
  // The disk must be filled before the loop, or the save on it would find room and succeed.
  ASSERT_GT(FillDisk(fullDisk), 0u);
  for (const std::wstring& folder : {ro, fullDisk}) {
    SCOPED_TRACE(Narrow(folder));
    StartRunIn(folder);
    // Moves the record off its default of true, so that the last check of the loop proves the
    // reset changed memory although its write failed.
    GetSettings().AutoSubmit = false;
    EXPECT_FALSE(SaveSettings());
    EXPECT_FALSE(ResetSettings());
    EXPECT_TRUE(GetSettings().AutoSubmit);  // the reset holds in memory all the same
  }
}

TEST_F(StorageSettingsTest, ModuleFolderWithForwardSlashesHoldsBothFiles) {
  std::wstring slashed = MakeScratchFolder(L"slashes");
  for (wchar_t& c : slashed) {
    if (c == L'\\') c = L'/';
  }
  StartRunIn(slashed);
  // Returns true only if the account also reached the vault file, so the folder with forward
  // slashes already works for writing at this point.
  ASSERT_TRUE(StoreAccount("k:1", "", "", "Nick", "AB01", true));
  LoadStorage();  // settings created; the vault saved above is read back
  // The files are looked up under the usual backslash form of the same folder, which shows that
  // they landed there and not under some other name.
  std::wstring windowsFolder = slashed;
  for (wchar_t& c : windowsFolder) {
    if (c == L'/') c = L'\\';
  }
  EXPECT_TRUE(FileExists(windowsFolder + L"Kestrovan.ini"));
  EXPECT_TRUE(FileExists(windowsFolder + L"Kestrovan.vault"));
  EXPECT_NE(FindAccount("k:1", "", "Nick"), nullptr);
}

TEST(StoragePathsWinTest, ModuleFolderIsThatOfTheFileHoldingTheCode) {
  // In this executable the code's module is the executable itself.
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::wstring folder = OwnModuleFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder, FolderOfPath(exe));
  // The trailing separator matters because file names are appended to the folder directly.
  EXPECT_TRUE(folder.back() == L'\\' || folder.back() == L'/');
}

}  // namespace
}  // namespace kestrovan::bench
