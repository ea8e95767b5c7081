#include "samp/client_input.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_samp_client.h"
#include "samp/client_build.h"
#include "samp/dialog.h"

namespace kestrovan {
namespace {

using fake::kClientBase;

std::string g_probeLog;
bool g_answers[5];
bool Probe(int i) {
  g_probeLog += char('0' + i);
  return g_answers[i];
}

TEST(BusyTest, ProbesRunInOrderAndStopAtTheFirstThatHolds) {
  const BusyProbes probes{[] { return Probe(0); }, [] { return Probe(1); },
                          [] { return Probe(2); }, [] { return Probe(3); },
                          [] { return Probe(4); }};
  const struct {
    int busy;  // index of the only probe that holds, -1 = none
    BusyReason reason;
    const char* log;
  } rows[] = {{0, BusyReason::ChatInput, "0"},        {1, BusyReason::Dialog, "01"},
              {2, BusyReason::SampfuncsConsole, "012"}, {3, BusyReason::GamePaused, "0123"},
              {4, BusyReason::GameMenu, "01234"},      {-1, BusyReason::None, "01234"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.busy);
    for (int i = 0; i < 5; ++i) g_answers[i] = i == row.busy;
    g_probeLog.clear();
    EXPECT_EQ(FirstBusyReason(probes), row.reason);
    EXPECT_EQ(g_probeLog, row.log);
  }
}

class ClientInputTest : public ::testing::Test {
 protected:
  uint32_t input = 0, game = 0, dialog = 0;
  std::vector<std::pair<uint32_t, uint32_t>> cursorCalls;
  int refreshCalls = 0;
  static constexpr uint32_t kSampfuncs = 0x60000000;
  static constexpr uint32_t kConsoleRoutine = 0x60001000;

  void Load(int build) {
    fake::LoadFakeClient(fake::EntryPointOf(build));
    const ClientAddresses t = KnownBuildAddresses(build);
    input = fake::NewObject(0x1600);
    game = fake::NewObject(0x100);
    dialog = fake::NewObject(0x100);
    fake::Put32(kClientBase + t.inputSlot, input);
    fake::Put32(kClientBase + t.gameSlot, game);
    fake::Put32(kClientBase + t.dialogSlot, dialog);
    fake::Map(0xB70000, 0x40000);  // game cells
    auto record = [this](uint32_t object, const std::vector<uintptr_t>& args) {
      EXPECT_EQ(object, game);
      cursorCalls.emplace_back(uint32_t(args[0]), uint32_t(args[1]));
      return 0u;
    };
    if (t.setCursorMode) fake::g_world.routines[kClientBase + t.setCursorMode] = record;
    if (t.refreshInputEnabling) {
      fake::g_world.routines[kClientBase + t.refreshInputEnabling] =
          [this](uint32_t, const std::vector<uintptr_t>&) { return uint32_t(++refreshCalls); };
    }
  }
};

TEST_F(ClientInputTest, ChatInputOpenMakesTheUserBusyWithoutReadingTheDialog) {
  Load(5);
  fake::Put32(input + kInputChatOpen, 1);
  fake::g_world.reads.clear();
  EXPECT_TRUE(IsClientInputBusy());
  EXPECT_FALSE(fake::WasRead(dialog, 0x100));
  fake::Put32(input + kInputChatOpen, 0);
  EXPECT_FALSE(IsClientInputBusy());
  fake::Put32(dialog + kDialogActive, 1);
  EXPECT_TRUE(IsClientInputBusy());
  fake::Put32(dialog + kDialogActive, 0);
  fake::Put8(kGamePausedByte, 1);
  EXPECT_TRUE(IsClientInputBusy());
  fake::Put8(kGamePausedByte, 0);
  fake::Put8(kGameMenuByte, 2);
  EXPECT_TRUE(IsClientInputBusy());
}

TEST_F(ClientInputTest, SampfuncsConsoleExportIsLookedUpOnceTheModuleIsThere) {
  Load(5);
  EXPECT_FALSE(IsSampfuncsConsoleOpen());  // not loaded: no lookup marked
  fake::g_world.modules["SAMPFUNCS.asi"] = kSampfuncs;
  fake::g_world.exports[{kSampfuncs, "?isConsoleOpened@SAMPFUNCS@@QAE_NXZ"}] = kConsoleRoutine;
  uint32_t answer = 0x101;  // only AL counts
  fake::g_world.routines[kConsoleRoutine] = [&](uint32_t, const std::vector<uintptr_t>&) {
    return answer;
  };
  EXPECT_TRUE(IsSampfuncsConsoleOpen());
  EXPECT_TRUE(IsClientInputBusy());
  answer = 0x100;
  EXPECT_FALSE(IsSampfuncsConsoleOpen());
}

TEST_F(ClientInputTest, SampfuncsWithoutTheExportIsNotAskedAgain) {
  Load(5);
  fake::g_world.modules["SAMPFUNCS.asi"] = kSampfuncs;
  EXPECT_FALSE(IsSampfuncsConsoleOpen());
  fake::g_world.exports[{kSampfuncs, "?isConsoleOpened@SAMPFUNCS@@QAE_NXZ"}] = kConsoleRoutine;
  fake::g_world.routines[kConsoleRoutine] = [](uint32_t, const std::vector<uintptr_t>&) {
    return 1u;
  };
  EXPECT_FALSE(IsSampfuncsConsoleOpen());
}

TEST_F(ClientInputTest, CursorShownAndReleased) {
  Load(1);
  SetClientCursor(true);
  SetClientCursor(false);
  EXPECT_EQ(cursorCalls, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 0}, {0, 1}}));
  EXPECT_EQ(refreshCalls, 1);
}

TEST_F(ClientInputTest, Build7WithoutAnchorHasNoCursor) {
  Load(7);
  SetClientCursor(true);
  SetClientCursor(false);
  EXPECT_TRUE(cursorCalls.empty());
}

TEST_F(ClientInputTest, BadGameObjectDoesNothing) {
  for (uint32_t bad : {0u, 0x00002000u, 0xFFFF0000u}) {
    Load(3);
    fake::Put32(kClientBase + KnownBuildAddresses(3).gameSlot, bad);
    SetClientCursor(true);
    EXPECT_TRUE(cursorCalls.empty());
  }
}

TEST_F(ClientInputTest, GameMouseIsClearedThenReset) {
  Load(3);
  fake::Put32(kGameMouseX, 5);
  fake::Put32(kGameMouseY, 6);
  fake::Put32(kGameMouseWheel, 7);
  fake::Put16(kGameMouseButtons, 0x0101);
  ResetGameMouse(false);
  EXPECT_EQ(fake::Get32(kGameMouseX), 5u);
  ResetGameMouse(true);
  for (uint32_t cell : {kGameMouseX, kGameMouseY, kGameMouseWheel}) EXPECT_EQ(fake::Get32(cell), 0u);
  EXPECT_EQ(fake::GetBytes(kGameMouseButtons, 2), (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(fake::g_world.plainCalls, (std::vector<uint32_t>{kGameResetMouse, kGameResetMouse}));
}

}  // namespace
}  // namespace kestrovan
