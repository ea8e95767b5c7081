// End-to-end: the real Kestrovan.asi in the stand-in game, driven like the game
// drives it. Each test is a fresh game process in its own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/standin_layout.h"
#include "harness/game_process.h"
#include "platform/game_events.h"
#include "platform/game_addresses.h"

namespace kestrovan::bench {
namespace {

using Log = std::vector<std::string>;

struct EventCase {
  GameEvent event;
  StandinEvent standin;
  const char* trace;         // the module's line when its handler runs
  bool handlersBeforeCallee;  // the module's work must come before the game's own
};
// Renderer shutdown last: its handler cleans up, the others must see a live module.
constexpr EventCase kEvents[] = {
    {GameEvent::RendererInitialised, StandinEvent::RendererInitialised, "event: renderer initialised", false},
    {GameEvent::GameProcess, StandinEvent::GameProcess, "event: game process", false},
    {GameEvent::Drawing, StandinEvent::Drawing, "event: drawing", false},
    {GameEvent::DeviceLost, StandinEvent::DeviceLost, "event: device lost", true},
    {GameEvent::DeviceReset, StandinEvent::DeviceReset, "event: device reset", false},
    {GameEvent::RendererShutdown, StandinEvent::RendererShutdown, "event: renderer shutdown", true},
};

std::string CalleeEntry(StandinEvent e) { return std::string("callee:") + kEventNames[static_cast<size_t>(e)]; }

class GameBench : public testing::Test {
 protected:
  void StartGame(const GameOptions& options = {}) {
    ASSERT_TRUE(game_.Start(options)) << game_.LastError();
  }
  Log TakeLog() {
    Log log = game_.Log();
    EXPECT_TRUE(game_.Running()) << game_.LastError();
    return log;
  }
  uint32_t Read32(uint32_t address) {
    uint32_t value = 0;
    EXPECT_TRUE(game_.Read32(address, &value)) << game_.LastError();
    return value;
  }
  std::vector<uint8_t> Peek(uint32_t address, uint32_t size) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(game_.Peek(address, size, &bytes)) << game_.LastError();
    return bytes;
  }
  uint32_t GameRangeChecksum() {
    uint32_t sum = 0;
    EXPECT_TRUE(game_.Checksum(kGameImageFirst, kGameImageEnd - kGameImageFirst, &sum)) << game_.LastError();
    return sum;
  }

  GameProcess game_;
};

//-----------------------------------------------------------------------------
// Loading and event binding
//-----------------------------------------------------------------------------

TEST_F(GameBench, ModuleLoadsAtGameStart) {
  StartGame();
  EXPECT_EQ(game_.LoadedModules(), std::vector<std::string>{"Kestrovan.asi"});
  EXPECT_TRUE(game_.FailedModules().empty()) << game_.FailedModules().front();
  // Loading alone runs nothing: no event has been raised yet.
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_EQ(game_.Quit(), 0) << game_.LastError();
}

TEST_F(GameBench, ModuleBindsTheGamesOwnCallSites) {
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(c.trace);
    const GameEventSites module = SitesOf(c.event);
    const SiteList game = StandinSitesOf(c.standin);
    ASSERT_EQ(module.count, game.count);
    for (size_t i = 0; i < game.count; ++i) EXPECT_EQ(module.sites[i], game.sites[i]) << "site " << i;
  }
}

TEST_F(GameBench, EveryCallSiteReachesItsHandlerInOrder) {
  StartGame();
  for (const EventCase& c : kEvents) {
    const SiteList sites = StandinSitesOf(c.standin);
    for (size_t i = 0; i < sites.count; ++i) {
      SCOPED_TRACE(std::string(c.trace) + " at site " + std::to_string(i));
      ASSERT_TRUE(game_.Call(sites.sites[i])) << game_.LastError();
      const Log log = TakeLog();
      const std::string callee = CalleeEntry(c.standin);
      ASSERT_EQ(CountOf(log, callee), 1u) << Joined(log);
      ASSERT_EQ(CountOf(log, std::string("module:") + c.trace), 1u) << Joined(log);
      // Every line of the module's handler falls on the stated side of the callee.
      const auto calleeAt = std::find(log.begin(), log.end(), callee);
      for (auto it = log.begin(); it != log.end(); ++it) {
        if (it->rfind("module:", 0) != 0) continue;
        EXPECT_EQ(it < calleeAt, c.handlersBeforeCallee) << *it << Joined(log);
      }
    }
  }
  EXPECT_EQ(game_.Quit(), 0) << game_.LastError();
}

TEST_F(GameBench, OtherCallersOfTheCalleesAreUnaffected) {
  StartGame();
  ASSERT_TRUE(game_.Init()) << game_.LastError();
  ASSERT_TRUE(game_.Frame(1)) << game_.LastError();
  TakeLog();
  for (const EventCase& c : kEvents) {
    SCOPED_TRACE(c.trace);
    ASSERT_TRUE(game_.Call(OtherCallerOf(c.standin))) << game_.LastError();
    EXPECT_EQ(TakeLog(), Log{CalleeEntry(c.standin)});
  }
}

//-----------------------------------------------------------------------------
// Frame driver
//-----------------------------------------------------------------------------

TEST_F(GameBench, TwoEventsInOneFrameRunTheFrameWorkOnce) {
  StartGame();
  // Before the first frame the counter is 0: every event runs the body.
  ASSERT_EQ(Read32(game::kFrameCounter), 0u);
  ASSERT_TRUE(game_.Call(kGameProcessSites[0]));
  ASSERT_TRUE(game_.Call(kDrawingSites[0]));
  Log log = TakeLog();
  EXPECT_EQ(CountOf(log, "module:frame 0: body"), 2u) << Joined(log);

  // From the first frame on: once per frame, however many events run in it.
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_TRUE(game_.Frame(1)) << game_.LastError();  // game process, then drawing
    ASSERT_TRUE(game_.Call(kDrawingSites[1]));
    ASSERT_TRUE(game_.Call(kDrawingSites[2]));
    log = TakeLog();
    const std::string body = "module:frame " + std::to_string(frame) + ": body";
    EXPECT_EQ(CountOf(log, body), 1u) << Joined(log);
    // ...and it runs in the first event of the frame.
    const auto bodyAt = std::find(log.begin(), log.end(), body);
    EXPECT_EQ(std::find(log.begin(), log.end(), "module:event: game process") + 1, bodyAt) << Joined(log);
  }
}

TEST_F(GameBench, DrawingFetchesTheGamesDeviceOncePerDrawingEvent) {
  StartGame();
  const uint32_t device = Read32(kDeviceCell);
  ASSERT_NE(device, 0u);
  uint32_t calls = Read32(kGetDeviceCalls);
  ASSERT_EQ(calls, 0u);

  ASSERT_TRUE(game_.Frame(3)) << game_.LastError();
  EXPECT_EQ(Read32(kGetDeviceCalls), calls + 3);
  calls += 3;
  for (uint32_t site : kDrawingSites) {
    ASSERT_TRUE(game_.Call(site));
    EXPECT_EQ(Read32(kGetDeviceCalls), ++calls) << std::hex << site;
  }
  // The game's other events never ask for the device.
  ASSERT_TRUE(game_.Call(kGameProcessSites[0]));
  ASSERT_TRUE(game_.Call(kDeviceResetSites[0]));
  EXPECT_EQ(Read32(kGetDeviceCalls), calls);

  // The device the module draws with is the one the game returned.
  Log log = TakeLog();
  const std::string prefix = "module:drawing: device ";
  size_t seen = 0;
  for (const std::string& entry : log) {
    if (entry.rfind(prefix, 0) != 0) continue;
    ++seen;
    EXPECT_EQ(std::strtoul(entry.c_str() + prefix.size(), nullptr, 16), device) << entry;
  }
  EXPECT_EQ(seen, 6u) << Joined(log);

  // No device: the routine is still asked, nothing is drawn.
  ASSERT_TRUE(game_.Poke(kDeviceCell, {0, 0, 0, 0}));
  ASSERT_TRUE(game_.Call(kDrawingSites[0]));
  EXPECT_EQ(Read32(kGetDeviceCalls), calls + 1);
  log = TakeLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }), 0)
      << Joined(log);
  ASSERT_TRUE(game_.Poke(kDeviceCell, {static_cast<uint8_t>(device), static_cast<uint8_t>(device >> 8),
                                       static_cast<uint8_t>(device >> 16), static_cast<uint8_t>(device >> 24)}));
}

TEST_F(GameBench, EscReachesTheGameWhileTheSettingsWindowIsClosed) {
  StartGame();
  ASSERT_TRUE(game_.Esc(true));
  ASSERT_TRUE(game_.Frame(2)) << game_.LastError();
  for (uint32_t state : {game::kKeyboardState, game::kPrevKeyboardState}) {
    EXPECT_EQ(Peek(state + game::kEscKeyOffset, 2), (std::vector<uint8_t>{0xFF, 0x00})) << std::hex << state;
  }
}

//-----------------------------------------------------------------------------
// Unload
//-----------------------------------------------------------------------------

TEST_F(GameBench, UnloadLeavesTheGameAsItWasBeforeLoading) {
  GameOptions options;
  options.noLoad = true;
  StartGame(options);
  ASSERT_TRUE(game_.Frame(2)) << game_.LastError();
  std::vector<std::vector<uint8_t>> cells;
  for (const CellRange& r : kCellsChangedInPlay) cells.push_back(Peek(r.first, r.size));
  const uint32_t before = GameRangeChecksum();
  const std::vector<uint8_t> drawingSite = Peek(kDrawingSites[0], 6);

  ASSERT_TRUE(game_.Load(game_.Folder() + "\\Kestrovan.asi")) << game_.LastError();
  // While loaded the game is patched: the checksum would catch nothing otherwise.
  EXPECT_NE(Peek(kDrawingSites[0], 6), drawingSite);
  ASSERT_TRUE(game_.Init());
  ASSERT_TRUE(game_.Frame(3));
  ASSERT_TRUE(game_.Reset());
  ASSERT_TRUE(game_.Frame(1));
  ASSERT_TRUE(game_.Shutdown());
  uint32_t freed = 0;
  ASSERT_TRUE(game_.Unload(&freed)) << game_.LastError();
  EXPECT_EQ(freed, 1u);
  TakeLog();

  // The cells play may change go back; every other byte must be as before.
  for (size_t i = 0; i < cells.size(); ++i) ASSERT_TRUE(game_.Poke(kCellsChangedInPlay[i].first, cells[i]));
  EXPECT_EQ(GameRangeChecksum(), before);
  EXPECT_EQ(Peek(kDrawingSites[0], 6), drawingSite);

  // The game runs on without calling into the unloaded module.
  ASSERT_TRUE(game_.Frame(1)) << game_.LastError();
  ASSERT_TRUE(game_.Reset()) << game_.LastError();
  EXPECT_EQ(TakeLog(), (Log{"callee:game-process", "callee:drawing", "callee:device-lost", "callee:device-reset"}));
  EXPECT_EQ(game_.Quit(), 0) << game_.LastError();
}

TEST_F(GameBench, ModuleStaysBoundAcrossDeviceResetsAtEverySite) {
  StartGame();
  ASSERT_TRUE(game_.Init());
  for (uint32_t i = 0; i < std::size(kDeviceLostSites); ++i) {
    SCOPED_TRACE("site pair " + std::to_string(i));
    ASSERT_TRUE(game_.Reset(i)) << game_.LastError();
    ASSERT_TRUE(game_.Frame(1)) << game_.LastError();
    const Log log = TakeLog();
    EXPECT_EQ(CountOf(log, "module:event: device lost"), 1u) << Joined(log);
    EXPECT_EQ(CountOf(log, "module:event: device reset"), 1u) << Joined(log);
    EXPECT_EQ(CountOf(log, "module:event: drawing"), 1u) << Joined(log);
  }
}

}  // namespace
}  // namespace kestrovan::bench
