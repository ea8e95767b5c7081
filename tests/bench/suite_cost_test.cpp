// What the module adds to a game frame while its settings window and the suite
// hub are open, in the stand-in game under Wine: alone, and with the suite's
// stand-in siblings loaded. Frames spaced in real time for longer than the
// mod-info list's 2.5 s, so the maximum includes a frame that refreshes it (a
// walk of the loaded modules).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "harness/game_process.h"
#include "samp_standin.h"
#include "suite/sibling_modules.h"

namespace kestrovan::bench {
namespace {

std::string NarrowPath(const std::wstring& w) { return std::string(w.begin(), w.end()); }


struct Scenario {
  const char* what;
  std::vector<std::string> siblings;
  std::vector<std::string> members;
};

TEST(SuiteHubCostFigures, WhatTheModuleAddsToAFrameWithTheHubOpen) {
  const std::string standin = NarrowPath(BenchFolder()) + "standin\\";
  const std::vector<std::string> members = {"Aurelia.asi",        "Brisa_faultclose.asi", "Cora_v2.asi",
                                            "Dalia_nullopen.asi", "Elva_emptyname.asi",   "Fara_faultinfo.asi",
                                            "Gaia_faultopen.asi", "Hana_unlisted.asi"};
  const Scenario scenarios[] = {
      {"alone", {}, {}},
      {"Vorlets + 8 members", {"Vorlets.asi"}, members},
      {"Vorlets + Centrivo + 8 members", {"Vorlets.asi", "Centrivo.asi"}, members},
  };
  std::printf("settings window with the suite hub open: what the module adds to one game frame, in us\n");
  std::printf("  %-32s | %-26s | %-26s\n", "siblings", "back to back (2000 frames)", "spaced 10 ms (400 frames, 4 s)");
  std::printf("  %-32s | %8s %8s %8s | %8s %8s %8s\n", "", "median", "p99", "max", "median", "p99", "max");
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    GameOptions options;
    options.traceOff = true;
    options.commandTimeoutMs = 120000;
    options.width = 1280;
    options.height = 720;
    for (const std::string& sibling : s.siblings) options.extraFiles.push_back(standin + sibling);
    for (const std::string& member : s.members) options.extraFiles.push_back(SuiteMemberCopy(member));
    GameProcess game;
    ASSERT_TRUE(game.Start(options)) << game.LastError();
    ASSERT_TRUE(game.Load(NarrowPath(BenchFolder()) + "samp\\build1\\samp.dll")) << game.LastError();
    for (const char* line : {"samp server 127.0.0.1 7777 Test Server", "samp name Player_One", "frames lean"}) {
      ASSERT_TRUE(game.Command(line).ok) << line;
    }
    ASSERT_TRUE(game.Init());
    ASSERT_TRUE(game.Command("timeframes 60 10000").ok);  // commands registered, hooks in place
    {
      std::map<std::string, std::string> closed = ReplyFields(game.Command("timeframes 400 10000").text);
      std::printf("  %-32s | window closed, spaced: %8s %8s %8s\n", s.what, closed["median"].c_str(),
                  closed["p99"].c_str(), closed["max"].c_str());
    }
    ASSERT_TRUE(game.Command("samp line /kestrovan").ok);
    ASSERT_TRUE(game.Command("timeframes 10 10000").ok);  // the first hub frames: fonts, badge, gate
    const std::string tightReply = game.Command("timeframes 2000 0").text;
    const std::string spacedReply = game.Command("timeframes 400 10000").text;
    std::map<std::string, std::string> tight = ReplyFields(tightReply);
    std::map<std::string, std::string> spaced = ReplyFields(spacedReply);
    ASSERT_FALSE(tight["median"].empty()) << tightReply << " / " << game.LastError();
    ASSERT_FALSE(spaced["median"].empty()) << spacedReply << " / " << game.LastError();
    std::printf("  %-32s | %8s %8s %8s | %8s %8s %8s\n", s.what, tight["median"].c_str(), tight["p99"].c_str(),
                tight["max"].c_str(), spaced["median"].c_str(), spaced["p99"].c_str(), spaced["max"].c_str());
    EXPECT_EQ(game.Quit(), 0);
  }
}

// The mod-info list in this process under Wine: a refresh (a walk of the loaded
// modules and every module's export looked up) against a call served from the cache.
TEST(SuiteHubCostFigures, ModInfoListRefreshAgainstTheCache) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  auto time = [&](bool refresh) {
    std::vector<double> us;
    for (int i = 0; i < 40; ++i) {
      if (refresh) ResetSiblingStateForTesting();
      ModInfoPair pairs[kMaxModInfoModules];
      LARGE_INTEGER t0, t1;
      QueryPerformanceCounter(&t0);
      ListModInfoModules(pairs, kMaxModInfoModules);
      QueryPerformanceCounter(&t1);
      us.push_back(static_cast<double>(t1.QuadPart - t0.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart));
    }
    std::sort(us.begin(), us.end());
    return std::make_pair(us[us.size() / 2], us.back());
  };
  const auto refresh = time(true);
  const auto cached = time(false);
  std::printf("mod-info list under Wine: refresh (walk of the loaded modules) median %.1f us, max %.1f; from the cache "
              "median %.2f us, max %.2f\n",
              refresh.first, refresh.second, cached.first, cached.second);
  ResetSiblingStateForTesting();
}

}  // namespace
}  // namespace kestrovan::bench
