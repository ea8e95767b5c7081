// Walks the real Kestrovan.asi through a short game session in the stand-in game
// and tells, frame by frame, what the module did: which game event ran, when the
// game's own routine ran, and what the module reported. Ends by checking that the
// game's bytes are as before once the module is unloaded.
#include <cstdio>
#include <string>
#include <vector>

#include "game/standin_layout.h"
#include "harness/game_process.h"

using namespace kestrovan::bench;

namespace {

std::string Plain(const std::string& entry) {
  if (entry.rfind("callee:", 0) == 0) return "  the game's own " + entry.substr(7) + " routine ran";
  if (entry.rfind("module:", 0) != 0) return "  " + entry;
  const std::string line = entry.substr(7);
  if (line.rfind("event: ", 0) == 0) return "  Kestrovan handled the " + line.substr(7) + " event";
  if (line.find(": body") != std::string::npos) return "  Kestrovan ran its once-per-frame work (" + line + ")";
  if (line.rfind("drawing: device ", 0) == 0) return "  Kestrovan got the Direct3D device " + line.substr(16) + " to draw its overlay";
  if (line == "cleanup") return "  Kestrovan cleaned up what it had installed";
  return "  Kestrovan: " + line;
}

bool Tell(GameProcess& game, const char* what) {
  std::printf("%s\n", what);
  const std::vector<std::string> log = game.Log();
  if (!game.Running()) return false;
  if (log.empty()) std::printf("  (nothing happened)\n");
  for (const std::string& entry : log) std::printf("%s\n", Plain(entry).c_str());
  return true;
}

bool Snapshot(GameProcess& game, std::vector<std::vector<uint8_t>>* cells, uint32_t* sum) {
  cells->clear();
  for (const CellRange& r : kCellsChangedInPlay) {
    std::vector<uint8_t> bytes;
    if (!game.Peek(r.first, r.size, &bytes)) return false;
    cells->push_back(bytes);
  }
  return game.Checksum(kGameImageFirst, kGameImageEnd - kGameImageFirst, sum);
}

// Reads every event call site of the game, in event order.
bool ReadSites(GameProcess& game, std::vector<std::vector<uint8_t>>* sites) {
  sites->clear();
  for (size_t e = 0; e < kStandinEventCount; ++e) {
    const SiteList list = StandinSitesOf(static_cast<StandinEvent>(e));
    for (size_t i = 0; i < list.count; ++i) {
      std::vector<uint8_t> bytes;
      if (!game.Peek(list.sites[i], 6, &bytes)) return false;
      sites->push_back(bytes);
    }
  }
  return true;
}

int Fail(GameProcess& game, const char* step) {
  std::printf("FAILED at %s: %s\n", step, game.LastError().c_str());
  return 1;
}

}  // namespace

int main() {
  GameProcess game;
  GameOptions options;
  options.noLoad = true;  // load by hand, after a look at the game's untouched bytes
  std::printf("Starting the stand-in game with %s\n", ModulePath().c_str());
  if (!game.Start(options)) return Fail(game, "start");

  std::vector<std::vector<uint8_t>> before;
  uint32_t sumBefore = 0;
  if (!Snapshot(game, &before, &sumBefore)) return Fail(game, "checksum before loading");
  std::vector<std::vector<uint8_t>> sitesBefore, sitesLoaded;
  if (!ReadSites(game, &sitesBefore)) return Fail(game, "reading the call sites");
  if (!game.Load(game.Folder() + "\\Kestrovan.asi")) return Fail(game, "loading Kestrovan.asi");
  if (!ReadSites(game, &sitesLoaded)) return Fail(game, "reading the call sites");
  size_t redirected = 0;
  for (size_t i = 0; i < sitesBefore.size(); ++i) redirected += sitesBefore[i] != sitesLoaded[i];
  if (!Tell(game, "Kestrovan.asi loaded (an ASI loader would do this at game start):")) return Fail(game, "log");
  std::printf("Kestrovan redirected %zu of the game's %zu event call sites to its handlers.\n", redirected,
              sitesBefore.size());

  if (!game.Init() || !Tell(game, "\nThe game initialised its renderer:")) return Fail(game, "init");
  for (int frame = 1; frame <= 3; ++frame) {
    if (!game.Frame(1)) return Fail(game, "frame");
    const std::string title = "\nFrame " + std::to_string(frame) + " (game update, then drawing):";
    if (!Tell(game, title.c_str())) return Fail(game, "frame log");
  }
  if (!game.Reset() || !Tell(game, "\nThe Direct3D device was lost and reset (e.g. alt-tab):")) return Fail(game, "reset");
  if (!game.Frame(1) || !Tell(game, "\nThe next frame after the reset:")) return Fail(game, "frame after reset");
  if (!game.Shutdown() || !Tell(game, "\nThe game shut its renderer down:")) return Fail(game, "shutdown");
  uint32_t freed = 0;
  if (!game.Unload(&freed) || !Tell(game, "\nKestrovan.asi was unloaded:")) return Fail(game, "unload");

  // Put back the cells the module and the game may change, then compare the rest.
  for (size_t i = 0; i < before.size(); ++i) {
    if (!game.Poke(kCellsChangedInPlay[i].first, before[i])) return Fail(game, "restoring cells");
  }
  uint32_t sumAfter = 0;
  if (!game.Checksum(kGameImageFirst, kGameImageEnd - kGameImageFirst, &sumAfter)) return Fail(game, "checksum");
  const bool restored = sumAfter == sumBefore;
  std::printf("\nGame image 0x%X..0x%X after unload: %s (CRC32 %08X before, %08X after)\n", kGameImageFirst,
              kGameImageEnd, restored ? "every byte as before loading" : "CHANGED", sumBefore, sumAfter);
  const int code = game.Quit();
  if (code != 0) {
    std::printf("The game ended with exit code %d: %s\n", code, game.LastError().c_str());
    return 1;
  }
  return restored ? 0 : 1;
}
