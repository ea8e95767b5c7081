// End-to-end: the real Kestrovan.asi in the stand-in game beside the stand-in mod
// that wraps every event call site the plug-in SDK way (Sidewrap.asi), loaded
// after the module, twice after it, before it (under another name), or both. The
// game's routines take their arguments cdecl, stdcall or thiscall, and every site
// fails its command when the result or the stack afterwards is wrong. Each
// execution of a call runs the game's routine once, the module's handler once and
// each mod's wrapper once; unloading in any order leaves the game running, and the
// game's bytes as they were wherever the module is the one to put them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/standin_layout.h"
#include "harness/game_process.h"

namespace kestrovan::bench {
namespace {

using Log = std::vector<std::string>;

struct EventCase {
  StandinEvent event;
  const char* trace;
  bool handlersBeforeCallee;
};
// Renderer shutdown last: its handler cleans up.
constexpr EventCase kEvents[] = {
    {StandinEvent::RendererInitialised, "event: renderer initialised", false},
    {StandinEvent::GameProcess, "event: game process", false},
    {StandinEvent::Drawing, "event: drawing", false},
    {StandinEvent::DeviceLost, "event: device lost", true},
    {StandinEvent::DeviceReset, "event: device reset", false},
    {StandinEvent::RendererShutdown, "event: renderer shutdown", true},
};

struct Layout {
  const char* name;
  std::vector<std::string> mods;  // file names of the wrapping mods beside Kestrovan.asi
  std::vector<std::string> loadOrder;
};
const Layout kLayouts[] = {
    {"one mod after", {"Sidewrap.asi"}, {"Kestrovan.asi", "Sidewrap.asi"}},
    {"two mods after", {"Sidewrap.asi", "Sidewrap2.asi"}, {"Kestrovan.asi", "Sidewrap.asi", "Sidewrap2.asi"}},
    {"one mod before", {"Aheadwrap.asi"}, {"Aheadwrap.asi", "Kestrovan.asi"}},
    {"before and after", {"Aheadwrap.asi", "Sidewrap.asi"}, {"Aheadwrap.asi", "Kestrovan.asi", "Sidewrap.asi"}},
};

std::string WrapperFile() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('\\') + 1) + "standin\\Sidewrap.asi";
}

GameOptions OptionsFor(const Layout& layout) {
  GameOptions options;
  for (const std::string& mod : layout.mods) options.extraFiles.push_back(WrapperFile() + ">" + mod);
  return options;
}

std::string CalleeEntry(StandinEvent e) { return std::string("callee:") + kEventNames[static_cast<size_t>(e)]; }

TEST(GameWithOtherMods, EveryCallSiteRunsTheGameTheModuleAndEachModOnce) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    GameProcess game;
    ASSERT_TRUE(game.Start(OptionsFor(layout))) << game.LastError();
    ASSERT_EQ(game.LoadedModules(), layout.loadOrder);
    for (const EventCase& c : kEvents) {
      const SiteList sites = StandinSitesOf(c.event);
      for (size_t i = 0; i < sites.count; ++i) {
        SCOPED_TRACE(std::string(c.trace) + " at site " + std::to_string(i));
        ASSERT_TRUE(game.Call(sites.sites[i])) << game.LastError();
        const Log log = game.Log();
        ASSERT_TRUE(game.Running()) << game.LastError();
        const std::string callee = CalleeEntry(c.event);
        ASSERT_EQ(CountOf(log, callee), 1u) << Joined(log);
        ASSERT_EQ(CountOf(log, std::string("module:") + c.trace), 1u) << Joined(log);
        // Each mod's wrapper once, around the game's routine.
        const auto calleeIt = std::find(log.begin(), log.end(), callee);
        for (const std::string& mod : layout.mods) {
          for (const char* side : {"before", "after"}) {
            const std::string entry = "mod:" + mod + " " + side + " " + kEventNames[static_cast<size_t>(c.event)];
            ASSERT_EQ(CountOf(log, entry), 1u) << Joined(log);
            EXPECT_EQ(std::find(log.begin(), log.end(), entry) < calleeIt, side[0] == 'b') << entry << Joined(log);
          }
        }
        const auto calleeAt = std::find(log.begin(), log.end(), callee);
        for (auto it = log.begin(); it != log.end(); ++it) {
          if (it->rfind("module:", 0) == 0) {
            EXPECT_EQ(it < calleeAt, c.handlersBeforeCallee) << *it << Joined(log);
          }
        }
      }
    }
    // The frame driver still runs once per frame.
    ASSERT_TRUE(game.Frame(2)) << game.LastError();
    const Log log = game.Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& e) { return e.rfind("module:frame ", 0) == 0 &&
                                                              e.find(": body") != std::string::npos; }),
              2)
        << Joined(log);
    EXPECT_EQ(game.Quit(), 0) << game.LastError();
  }
}

// Whether a stand-in mod was unloaded while a module loaded after it was still there.
bool StandinLeftAJump(const std::vector<std::string>& loadOrder, const std::vector<std::string>& unloadOrder) {
  for (size_t u = 0; u < unloadOrder.size(); ++u) {
    if (unloadOrder[u] == "Kestrovan.asi") continue;
    const auto loadedAt = std::find(loadOrder.begin(), loadOrder.end(), unloadOrder[u]);
    for (auto later = loadedAt + 1; later != loadOrder.end(); ++later) {
      if (std::find(unloadOrder.begin() + u + 1, unloadOrder.end(), *later) != unloadOrder.end()) return true;
    }
  }
  return false;
}

TEST(GameWithOtherMods, UnloadingInAnyOrderLeavesTheGameRunningWithItsOwnBytes) {
  for (const Layout& layout : kLayouts) {
    std::vector<std::string> newestFirst(layout.loadOrder.rbegin(), layout.loadOrder.rend());
    for (const std::vector<std::string>& order : {newestFirst, layout.loadOrder}) {
      const bool lifo = order == newestFirst;
      SCOPED_TRACE(std::string(layout.name) + (lifo ? ", newest first" : ", oldest first"));
      GameProcess game;
      GameOptions options = OptionsFor(layout);
      options.noLoad = true;
      ASSERT_TRUE(game.Start(options)) << game.LastError();
      uint32_t before = 0;
      ASSERT_TRUE(game.Checksum(kGameImageFirst, kGameImageEnd - kGameImageFirst, &before));
      for (const std::string& name : layout.loadOrder) ASSERT_TRUE(game.Load(game.Folder() + "\\" + name));
      ASSERT_TRUE(game.Frame(1)) << game.LastError();
      for (const std::string& name : order) ASSERT_TRUE(game.UnloadModule(name)) << name << game.LastError();
      game.Log();

      // Every site runs the game's routine alone.
      for (const EventCase& c : kEvents) {
        const SiteList sites = StandinSitesOf(c.event);
        for (size_t i = 0; i < sites.count; ++i) {
          ASSERT_TRUE(game.Call(sites.sites[i])) << game.LastError();
          EXPECT_EQ(game.Log(), Log{CalleeEntry(c.event)});
        }
      }
      // The frame counter is the only game cell a frame changed here.
      std::vector<uint8_t> zero(4, 0);
      ASSERT_TRUE(game.Poke(0xB7CB4C, zero));
      uint32_t after = 0;
      ASSERT_TRUE(game.Checksum(kGameImageFirst, kGameImageEnd - kGameImageFirst, &after));
      // Unloaded from under a later mod, the module leaves a forwarder that puts
      // the game's bytes back once that mod has put our patch back (the calls
      // above). A stand-in mod unloaded from under a later one leaves a plain jump
      // of its own, which stays: that one is not the module's to mend.
      if (!StandinLeftAJump(layout.loadOrder, order)) {
        EXPECT_EQ(after, before);
      }
      EXPECT_EQ(game.Quit(), 0) << game.LastError();
    }
  }
}

}  // namespace
}  // namespace kestrovan::bench
