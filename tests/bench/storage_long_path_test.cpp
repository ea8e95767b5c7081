// End-to-end: Kestrovan.asi installed in a folder whose path is 260 characters or
// longer keeps its files in that folder, not in a parent of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "login_e2e_support.h"

namespace kestrovan::bench {
namespace {

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return all;
}

std::wstring TempFolder() {
  wchar_t temp[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp, n);
}

TEST(StorageLongPathTest, AModuleInAFolderOf260CharactersOrMoreKeepsItsFilesThere) {
  // Nested folders, each name short enough, the whole path past 260 characters.
  const std::wstring root = TempFolder() + L"kv-long-path\\";
  std::wstring folder = root;
  CreateDirectoryW(folder.c_str(), nullptr);
  while (folder.size() < 300) {
    folder += L"segment-of-the-installation-folder\\";
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  ASSERT_GE(folder.size() + std::wstring(L"Kestrovan.asi").size(), 260u);
  const std::wstring parent = folder.substr(0, folder.rfind(L'\\', folder.size() - 2) + 1);
  DeleteFileW((folder + L"Kestrovan.ini").c_str());
  DeleteFileW((folder + L"Kestrovan.vault").c_str());
  DeleteFileW((parent + L"Kestrovan.ini").c_str());
  DeleteFileW((parent + L"Kestrovan.vault").c_str());
  ASSERT_TRUE(CopyFileW(Widen(ModulePath()).c_str(), (folder + L"Kestrovan.asi").c_str(), FALSE))
      << "cannot copy the module into " << Narrow(folder);

  E2eGame game(kE2eClients[0]);
  E2eOptions options;
  options.moduleFolder = Narrow(folder);
  ASSERT_TRUE(game.Start(options)) << game.Error();
  ASSERT_TRUE(Has(game.Game().LoadedModules(), "Kestrovan.asi"));
  // A setting written, and a typed password saved.
  ASSERT_TRUE(game.Line("/kestrovan off") && game.Line("/kestrovan on") && game.Frames(1));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type(kPassword));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(2600));
  ASSERT_TRUE(game.CtrlPress('S'));
  EXPECT_TRUE(Has(game.Toasts(), "Saved (1400 ms)")) << Joined(game.Toasts());
  EXPECT_EQ(game.Game().Quit(), 0);

  // Both files are beside the module (reached through the folder's short name),
  // neither in a parent folder.
  EXPECT_TRUE(FileExists(folder + L"Kestrovan.vault"));
  EXPECT_TRUE(FileExists(folder + L"Kestrovan.ini")) << "the setting was not written beside the module";
  EXPECT_FALSE(FileExists(parent + L"Kestrovan.ini")) << "written into the parent folder";
  EXPECT_FALSE(FileExists(parent + L"Kestrovan.vault")) << "written into the parent folder";
}

}  // namespace
}  // namespace kestrovan::bench
