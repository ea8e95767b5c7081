// Ctrl+S in the stand-in game when the vault takes the password and when it does
// not: the vault held open without sharing by another process while the module
// starts, a read-only module folder, a full disk. A save that was not written
// shows "Save failed" and says the password is forgotten when the game closes,
// never "saved", and the vault file stays byte for byte as it was; the password
// still logs in for the rest of the run.
//
// The read-only and full folders are the mounts of prepare_storage_mounts.sh
// (KV_RO_DIR, KV_FULL_DIR); each links Kestrovan.asi to KV_MODULE_SLOT, where the
// test puts the module under test. Without them those cases are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "login_e2e_support.h"

namespace kestrovan::bench {
namespace {

constexpr char kSavedLine[] =
    "[Kestrovan] {E8E8F0}Password saved encrypted for Player_One. For more info use /kestrovan.";
constexpr char kFailedLine[] =
    "[Kestrovan] {E8E8F0}Could not write the password for Player_One. It will be forgotten when the "
    "game closes.";
constexpr char kOtherVault[] =
    "# TESAVO Kestrovan Vault (Windows DPAPI encrypted per-user)\r\n"
    "S|other.example.ro:7777|Other RP|198.51.100.4:7777\r\n"
    "A|Keeper|1|0|01000000D08C9DDF0115D1118C7A00C04FC297EB\r\n";

enum class Fault { None, VaultLockedAtStart, ReadOnlyFolder, FullDisk };

struct SaveCase {
  const char* name;
  Fault fault;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return all;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class LoginSaveTest : public testing::TestWithParam<SaveCase> {};

TEST_P(LoginSaveTest, CtrlSTellsWhetherThePasswordWasWritten) {
  const Fault fault = GetParam().fault;
  E2eOptions options;
  FullFolderCleanup cleanup;
  std::wstring folder;
  if (fault == Fault::VaultLockedAtStart) {
    // The account is in the vault, but the module cannot read it this run.
    options.seedPassword = true;
    options.vaultLockedAtStart = true;
  }
  if (fault == Fault::ReadOnlyFolder || fault == Fault::FullDisk) {
    folder = FolderFromEnvironment(fault == Fault::ReadOnlyFolder ? L"KV_RO_DIR" : L"KV_FULL_DIR");
    const std::wstring slot = FolderFromEnvironment(L"KV_MODULE_SLOT");
    if (folder.empty() || slot.empty()) {
      GTEST_SKIP() << "KV_RO_DIR, KV_FULL_DIR, KV_MODULE_SLOT not set: run tests/bench/prepare_storage_mounts.sh";
    }
    ASSERT_TRUE(CopyFileW(Widen(ModulePath()).c_str(), (slot + L"Kestrovan.asi").c_str(), FALSE))
        << "cannot copy the module into " << Narrow(slot);
    options.moduleFolder = Narrow(folder);
  }
  if (fault == Fault::FullDisk) {
    cleanup.folder = folder;
    cleanup.Clear();  // what an earlier run may have left
    ASSERT_TRUE(WriteFileBytes(folder + L"Kestrovan.vault", kOtherVault));
  }

  E2eGame game(kE2eClients[0]);
  ASSERT_TRUE(game.Start(options));
  const std::string before = game.Vault();
  if (fault == Fault::ReadOnlyFolder || fault == Fault::FullDisk) {
    ASSERT_FALSE(before.empty()) << "no vault in " << game.StorageFolder();
    const std::vector<std::string>& loaded = game.Game().LoadedModules();
    ASSERT_TRUE(Has(loaded, "Kestrovan.asi")) << "the module did not load from " << game.StorageFolder();
  }

  // No saved password this run: the player types it and confirms.
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.FramesFor(300));
  ASSERT_EQ(game.EditBox(), "");
  ASSERT_TRUE(game.Type(kPassword));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.Traced("offer: captured"));
  ASSERT_TRUE(game.FramesFor(2400));
  ASSERT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
  if (fault == Fault::FullDisk) {
    const size_t filled = FillDisk(folder);
    ASSERT_GT(filled, 0u);
    ASSERT_LT(filled, 1u << 20) << "KV_FULL_DIR is not a small disk";
  }
  ASSERT_TRUE(game.CtrlPress('S'));

  const std::vector<std::string> toasts = game.Toasts();
  const std::vector<std::string> chat = game.ChatTexts();
  if (fault == Fault::None) {
    EXPECT_TRUE(Has(toasts, "Saved (1400 ms)")) << Joined(toasts);
    EXPECT_FALSE(Has(toasts, "Save failed (1400 ms)")) << Joined(toasts);
    EXPECT_TRUE(Has(chat, kSavedLine)) << Joined(chat);
    EXPECT_NE(game.Vault().find("A|Player_One|1|0|"), std::string::npos) << game.Vault();
  } else {
    EXPECT_TRUE(Has(toasts, "Save failed (1400 ms)")) << Joined(toasts);
    EXPECT_FALSE(Has(toasts, "Saved (1400 ms)")) << Joined(toasts);
    EXPECT_TRUE(Has(chat, kFailedLine)) << Joined(chat);
    for (const std::string& line : chat) {
      EXPECT_EQ(line.find("Password saved encrypted"), std::string::npos) << line;
    }
    EXPECT_EQ(game.Vault(), before) << "the vault changed";
    EXPECT_FALSE(FileExists(Widen(game.StorageFolder() + "Kestrovan.vault.tmp")));
  }

  // Kept in memory either way: the next login dialog of this run is filled and sent.
  ASSERT_TRUE(game.FramesFor(1000));
  ASSERT_NE(game.Show(), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until response 200", &reply)) << "the password was not used this run";
  EXPECT_EQ(game.Responses().back().text, kPassword);
}

const SaveCase kSaveCases[] = {
    {"Written", Fault::None},
    {"VaultLockedAtStart", Fault::VaultLockedAtStart},
    {"ReadOnlyFolder", Fault::ReadOnlyFolder},
    {"FullDisk", Fault::FullDisk},
};

INSTANTIATE_TEST_SUITE_P(Vaults, LoginSaveTest, testing::ValuesIn(kSaveCases),
                         [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrovan::bench
