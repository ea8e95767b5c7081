#include <gtest/gtest.h>

#include "storage/settings.h"
#include "storage/storage_paths.h"

namespace kestrovan {
namespace {

TEST(SettingsTest, DefaultsAreAllOnWithDelay300) {
  const Settings s;
  EXPECT_TRUE(s.Enabled);
  EXPECT_TRUE(s.AutoSubmit);
  EXPECT_EQ(s.SubmitDelayMs, 300);
  EXPECT_TRUE(s.CaptureOnLogin);
  EXPECT_TRUE(s.ChatNotifications);
}

TEST(SettingsTest, DelayIsClampedAsSignedValue) {
  struct Row { int32_t read; int32_t kept; };
  const Row rows[] = {{50, 100},     {5000, 1500}, {-7, 100},   {99, 100},
                      {100, 100},    {1500, 1500}, {1501, 1500}, {777, 777},
                      {INT32_MIN, 100}, {INT32_MAX, 1500}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.read);
    SettingsProfileValues values{1, 1, row.read, 1, 1};
    EXPECT_EQ(SettingsFromProfile(values).SubmitDelayMs, row.kept);
  }
}

TEST(SettingsTest, AnyNonZeroSwitchIsOnAndWrittenBackAsOne) {
  const SettingsProfileValues read{2, 0, 300, -1, 0};
  const Settings s = SettingsFromProfile(read);
  EXPECT_TRUE(s.Enabled);
  EXPECT_FALSE(s.AutoSubmit);
  EXPECT_TRUE(s.CaptureOnLogin);
  EXPECT_FALSE(s.ChatNotifications);
  const SettingsProfileValues written = ProfileFromSettings(s);
  EXPECT_EQ(written.enabled, 1);
  EXPECT_EQ(written.autoSubmit, 0);
  EXPECT_EQ(written.captureOnLogin, 1);
  EXPECT_EQ(written.chatNotifications, 0);
}

TEST(SettingsTest, WritingClampsDelayButLeavesRecordAlone) {
  Settings s;
  s.SubmitDelayMs = 20;
  EXPECT_EQ(ProfileFromSettings(s).submitDelayMs, 100);
  EXPECT_EQ(s.SubmitDelayMs, 20);
  s.SubmitDelayMs = 9000;
  EXPECT_EQ(ProfileFromSettings(s).submitDelayMs, 1500);
}

TEST(StoragePathsTest, FilesGoBesideTheModule) {
  struct Row { const wchar_t* module; const wchar_t* folder; };
  const Row rows[] = {
      {L"C:\\Games\\GTA San Andreas\\Kestrovan.asi", L"C:\\Games\\GTA San Andreas\\"},
      {L"C:/Games/GTA/scripts/Kestrovan.asi", L"C:/Games/GTA/scripts/"},
      {L"C:\\Games/mixed\\sub/Kestrovan.asi", L"C:\\Games/mixed\\sub/"},
      {L"Kestrovan.asi", L""},
      {L"", L""},
      {L"\\\\server\\share\\", L"\\\\server\\share\\"},
  };
  for (const Row& row : rows) {
    const StoragePathSet paths = StoragePathsForFolder(FolderOfPath(row.module));
    EXPECT_EQ(paths.iniPath, std::wstring(row.folder) + L"Kestrovan.ini");
    EXPECT_EQ(paths.vaultPath, std::wstring(row.folder) + L"Kestrovan.vault");
  }
}

}  // namespace
}  // namespace kestrovan
