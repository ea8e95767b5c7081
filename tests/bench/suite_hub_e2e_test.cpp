// The suite hub in the game: the settings window's sidebar drawn, clicked with the
// real pointer, with the suite's stand-in siblings beside the module.
#include <gtest/gtest.h>

#include "settings_window_support.h"
#include "suite_e2e_support.h"

namespace kestrovan::bench {
namespace {

constexpr uint32_t kPauseMenuSite = 0x53BF44;

std::string Member(const std::string& name) { return SuiteMemberCopy(name); }
std::string Standin(const std::string& name) { return Narrow(BenchFolder()) + "standin\\" + name; }

class HubGame : public SettingsGame {
 public:
  // Opens the window with /kestrovan unless it is up already.
  bool Open() { return WindowShown() || (Line("/kestrovan") && Frames(1) && WindowShown()); }
  // What a sibling stand-in received since the last look.
  std::string Calls(const std::string& module) {
    std::string text;
    if (!Ok("invoke " + module + " StandinSuite_Calls b:2048 2048 1", &text)) return "<" + Error() + ">";
    std::string calls = FromHex(text.substr(text.find(' ') + 1));
    return calls.substr(0, calls.find('\0'));
  }
  // The hub's row with this label in the last frame: its vertical middle in pixels.
  float RowMiddle(const FrameCalls& f, const std::string& label) {
    const TextCall* t = FindText(f, label);
    if (t == nullptr) {
      ADD_FAILURE() << "no row " << label;
      return 0;
    }
    return (t->top + t->bottom) / 2.0f;
  }
  bool ClickRow(const std::string& label) {
    const float y = RowMiddle(Frame(), label);
    return y > 0 && Click(Px(100), y);
  }
  static float Z() { return kHeight / S(); }
  // "RESULT MENU PAUSED OBJECT" of one pause-menu call (ESC pressed on the pad).
  std::string PauseMenu() {
    std::string reply;
    Ok("pausemenu close esc", &reply);
    return reply;
  }
  // The client's chat window display mode (0 = not drawn).
  uint32_t ChatMode() {
    std::string text;
    if (!Ok("invoke samp.dll StandinSamp_Object 2", &text)) return 0xFFFFFFFF;
    const uint32_t chat = static_cast<uint32_t>(std::stoul(text.substr(0, 10), nullptr, 16));
    uint32_t mode = 0;
    Game().Read32(chat + 8, &mode);
    return mode;
  }
  // The last frame's sidebar and window, saved beside its screenshot as NAME-window.png.
  bool SaveWindow(const std::string& name) {
    return Ok("pngcrop 0 0 " + std::to_string(static_cast<int>(Px(770))) + " " + std::to_string(kHeight) + " " +
              ScreenshotFolder() + name + "-window.png");
  }
  std::string Env(const std::string& name) {
    std::string text;
    Ok("getenv " + name, &text);
    return text;
  }
};

TEST(SuiteHubRoad, AloneTheHubShowsThisModulesRowTheBadgeThePillsAndBackToGame) {
  HubGame game;
  ASSERT_TRUE(game.StartWindow() && game.Open()) << game.Error();
  Picture p;
  const FrameCalls f = game.Shot("hub_alone", &p);
  const TextCall* own = HubGame::FindText(f, "Kestrovan");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->colour, 0xFFFF505Eu);  // the current entry
  for (const char* text : {"RO", "EN", "Back to game", "ESC"}) EXPECT_TRUE(HubGame::HasText(f, text)) << text;
  const float s = HubGame::S();
  // The sidebar's own background, the current row's accent bar, the selected EN pill.
  EXPECT_TRUE(Near(p.At(static_cast<int>(120 * s), static_cast<int>(600 * s)), 0x0D0E13, 4));
  EXPECT_TRUE(Near(p.At(static_cast<int>(1.5f * s), static_cast<int>(game.RowMiddle(f, "Kestrovan"))), 0xFF505E, 12));
  EXPECT_TRUE(Near(p.At(static_cast<int>(191 * s), static_cast<int>(25 * s)), 0xFF505E, 12));
  EXPECT_TRUE(Near(p.At(static_cast<int>(164 * s), static_cast<int>(25 * s)), 0x171923, 6));
  // The badge drew something over the background.
  EXPECT_GT(p.CountNot(static_cast<int>(17 * s), static_cast<int>(17 * s), static_cast<int>(43 * s),
                       static_cast<int>(43 * s), 0x0D0E13, 12),
            20);
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SuiteHubRoad, MembersOpenThroughRealClicksOncePer350Ms) {
  HubGame game;
  E2eOptions options;
  options.extraFiles = {Standin("Vorlets.asi"), Member("Aurelia.asi"), Member("Gaia_faultopen.asi")};
  ASSERT_TRUE(game.StartWindow(options) && game.Open()) << game.Error();
  Picture p;
  const FrameCalls f = game.Shot("hub_members", &p);
  EXPECT_TRUE(game.SaveWindow("hub_members"));
  std::vector<std::string> rows;
  for (const TextCall& t : f.texts) {
    if (t.right <= HubGame::Px(232) && t.top >= HubGame::Px(60) && t.bottom < HubGame::Px(HubGame::Z() - 60)) {
      rows.push_back(t.text);
    }
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Vorlets", "Aurelia", "Gaia_faultopen", "Kestrovan"}));
  game.Calls("Vorlets.asi");
  game.Calls("Aurelia.asi");

  // This module's own row does nothing.
  ASSERT_TRUE(game.ClickRow("Kestrovan"));
  EXPECT_TRUE(game.WindowShown());
  // Vorlets: this window closes, Vorlets opens at its default place.
  ASSERT_TRUE(game.ClickRow("Vorlets"));
  EXPECT_FALSE(game.WindowShown());
  EXPECT_EQ(game.Calls("Vorlets.asi"), "open(-1,-1)");
  // Back at once and clicked again within 350 ms: nothing.
  ASSERT_TRUE(game.Open() && game.ClickRow("Vorlets"));
  EXPECT_TRUE(game.WindowShown());
  EXPECT_EQ(game.Calls("Vorlets.asi"), "close");  // only the close-all of the reopening
  ASSERT_TRUE(game.Wait(400));
  EXPECT_EQ(game.Calls("Vorlets.asi"), "");
  ASSERT_TRUE(game.ClickRow("Vorlets"));
  EXPECT_EQ(game.Calls("Vorlets.asi"), "open(-1,-1)");

  // A member known through its record.
  game.Calls("Aurelia.asi");
  ASSERT_TRUE(game.Open() && game.Wait(400) && game.ClickRow("Aurelia"));
  EXPECT_FALSE(game.WindowShown());
  EXPECT_EQ(game.Calls("Aurelia.asi"), "close;open(-1,-1)");
  // A member whose open faults: the game runs on.
  ASSERT_TRUE(game.Open() && game.Wait(400) && game.ClickRow("Gaia_faultopen"));
  EXPECT_NE(game.Calls("Gaia_faultopen.asi").find("open(-1,-1)"), std::string::npos);
  ASSERT_TRUE(game.Frames(5));
  // Back to game closes the window.
  ASSERT_TRUE(game.Open());
  ASSERT_TRUE(game.Click(HubGame::Px(100), HubGame::Px(HubGame::Z() - 30)));
  EXPECT_FALSE(game.WindowShown());
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SuiteHubRoad, WithTheManagerTheHubShowsItsPagesAndTellsItEveryFrame) {
  HubGame game;
  E2eOptions options;
  options.extraFiles = {Standin("Centrivo.asi")};
  ASSERT_TRUE(game.StartWindow(options)) << game.Error();
  ASSERT_TRUE(game.Ok("invoke Centrivo.asi StandinManager_SetLowFps 1"));
  std::vector<uint8_t> before, after;
  ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &before));
  const uint32_t chatMode = game.ChatMode();
  // /mods and /tesavo are the manager's: typed, they go to the server.
  ASSERT_TRUE(game.Line("/mods"));
  EXPECT_EQ(game.Sent(), std::vector<std::string>{"/mods"});
  ASSERT_TRUE(game.Open()) << game.Error();
  game.Calls("Centrivo.asi");
  ASSERT_TRUE(game.Frames(3));
  EXPECT_EQ(game.Calls("Centrivo.asi"),
            "visible;remember(14,kestrovan,0);visible;remember(14,kestrovan,0);visible;remember(14,kestrovan,0)");
  Picture p;
  const FrameCalls f = game.Shot("hub_manager", &p);
  EXPECT_TRUE(game.SaveWindow("hub_manager"));
  for (const char* text : {"Mod commands", "Winter & snow", "Kestrovan", "Fixes & Anti-AFK", "Low FPS?"}) {
    EXPECT_TRUE(HubGame::HasText(f, text)) << text;
  }
  // No gate, no grace, the chat left as it is.
  ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(game.PauseMenu(), "1234 1 1 1");
  ASSERT_TRUE(game.Ok("poke 0xBA67A4 00") && game.Ok("poke 0xB7CB49 00"));  // the player leaves the menu
  EXPECT_EQ(game.ChatMode(), chatMode);

  struct Page {
    const char* row;
    const char* call;
  };
  for (const Page& page : {Page{"Mod commands", "open-centrivo(-1,-1)"}, Page{"Winter & snow", "snow(-1,-1)"},
                           Page{"Fixes & Anti-AFK", "open-fixes(-1,-1)"}, Page{"Low FPS?", "open-lowfps(-1,-1)"}}) {
    SCOPED_TRACE(page.row);
    ASSERT_TRUE(game.Wait(400) && game.Open());
    game.Calls("Centrivo.asi");
    ASSERT_TRUE(game.ClickRow(page.row));
    EXPECT_FALSE(game.WindowShown());
    const std::string calls = game.Calls("Centrivo.asi");
    EXPECT_NE(calls.find(page.call), std::string::npos) << calls;
  }
  EXPECT_EQ(game.Game().Quit(), 0);
}

// The longest list this window can hold: the manager's pages, its group and Low
// FPS?, Vorlets, and sixteen records (fifteen members and this module). The hub
// is at least 1110 units tall here (the window's scale never exceeds the
// viewport's height / 1110), so 21 rows still fit at 46 units, with no scrollbar.
TEST(SuiteHubRoad, TheFullestListFitsIn46UnitRowsWithoutAScrollbar) {
  HubGame game;
  E2eOptions options;
  options.extraFiles = {Standin("Centrivo.asi"), Standin("Vorlets.asi")};
  for (int i = 0; i < 15; ++i) options.extraFiles.push_back(Member("Member" + std::to_string(10 + i) + ".asi"));
  ASSERT_TRUE(game.StartWindow(options)) << game.Error();
  ASSERT_TRUE(game.Ok("invoke Centrivo.asi StandinManager_SetLowFps 1"));
  ASSERT_TRUE(game.Open()) << game.Error();
  Picture p;
  const FrameCalls f = game.Shot("hub_full", &p);
  EXPECT_TRUE(game.SaveWindow("hub_full"));
  std::vector<float> middles;
  for (const TextCall& t : f.texts) {
    if (t.right <= HubGame::Px(232) && t.top >= HubGame::Px(60) && t.bottom < HubGame::Px(HubGame::Z() - 60) &&
        t.text != ">" && t.text != "+") {
      middles.push_back((t.top + t.bottom) / 2.0f);
    }
  }
  ASSERT_EQ(middles.size(), 21u);
  EXPECT_TRUE(HubGame::HasText(f, "Member24"));
  EXPECT_TRUE(HubGame::HasText(f, "Low FPS?"));
  for (size_t j = 1; j < middles.size(); ++j) EXPECT_NEAR(middles[j] - middles[j - 1], HubGame::Px(46), 1.5f) << j;
  // No scrollbar: nothing of the track's colour at x 222..226 in the list band.
  for (const DrawCall& d : f.draws) {
    const bool track = d.minX >= HubGame::Px(221) && d.maxX <= HubGame::Px(227) && d.maxY - d.minY > HubGame::Px(100);
    EXPECT_FALSE(track) << d.minX << "," << d.minY;
  }
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SuiteHubRoad, WithoutTheManagerThePauseMenuStaysShutWhileTheHubIsDrawnAnd80MsAfter) {
  HubGame game;
  ASSERT_TRUE(game.StartWindow()) << game.Error();
  std::vector<uint8_t> before, after;
  ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &before));
  EXPECT_EQ(game.PauseMenu(), "1234 1 1 1");  // no gate yet
  const uint32_t chatMode = game.ChatMode();
  ASSERT_NE(chatMode, 0u);
  ASSERT_TRUE(game.Open());
  // The hub's first frame put the gate in; the chat is hidden while the window is up.
  ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &after));
  EXPECT_EQ(after[0], 0xE8);
  EXPECT_NE(after, before);
  EXPECT_EQ(game.ChatMode(), 0u);
  EXPECT_EQ(game.PauseMenu(), "1234 0 0 1");
  // Closed between frames (the command arrives through the chat): 80 ms from the last hub frame.
  const uint32_t lastHubFrame = game.Clock();
  ASSERT_TRUE(game.Line("/kestrovan"));
  EXPECT_EQ(game.ChatMode(), chatMode);
  ASSERT_TRUE(game.Game().SetClock(lastHubFrame + 79));
  EXPECT_EQ(game.PauseMenu(), "1234 0 0 1");
  ASSERT_TRUE(game.Game().SetClock(lastHubFrame + 80));
  EXPECT_EQ(game.PauseMenu(), "1234 1 1 1");
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SuiteHubRoad, ModsAndTesavoToggleTheWindowUntilTheManagerIsThere) {
  for (const char* manager : {"Centrivo.asi", "noresume\\Centrivo.asi"}) {
    SCOPED_TRACE(manager);
    HubGame game;
    ASSERT_TRUE(game.StartWindow()) << game.Error();
    ASSERT_TRUE(game.Line("/mods") && game.Frames(1));
    EXPECT_TRUE(game.WindowShown());
    ASSERT_TRUE(game.Line("/tesavo") && game.Frames(1));
    EXPECT_FALSE(game.WindowShown());
    EXPECT_TRUE(game.Sent().empty());
    // The manager arrives after the commands were registered: /mods hands over to it.
    ASSERT_TRUE(game.Game().Load(Standin(manager))) << game.Game().LastError();
    ASSERT_TRUE(game.Line("/mods") && game.Frames(1));
    EXPECT_FALSE(game.WindowShown());
    EXPECT_EQ(game.Calls("Centrivo.asi"),
              std::string(manager).find("noresume") != std::string::npos ? "open-centrivo(-1,-1)" : "resume(-1,-1)");
    EXPECT_EQ(game.Game().Quit(), 0);
  }
}

// Siblings that fault in every export the hub calls, and a member unloaded between
// two hub frames: the game runs on, the window keeps working, each faulting export
// is called once and then treated as absent, and Kestrovan.log notes a fault.
TEST(SuiteHubRoad, FaultingSiblingsAndAMemberUnloadedBetweenTwoFramesNeverTakeTheGameDown) {
  HubGame game;
  E2eOptions options;
  options.extraFiles = {Standin("Vorlets.asi"), Member("Aurelia.asi")};
  ASSERT_TRUE(game.StartWindow(options)) << game.Error();
  // The manager arrives after the commands: /mods still reaches this module.
  ASSERT_TRUE(game.Game().Load(Standin("Centrivo.asi"))) << game.Game().LastError();
  ASSERT_TRUE(game.Ok("invoke Centrivo.asi StandinManager_SetFaults 255"));
  ASSERT_TRUE(game.Ok("invoke Vorlets.asi StandinVorlets_SetFaults 3"));
  game.Calls("Centrivo.asi");
  game.Calls("Vorlets.asi");

  // /mods: both of the manager's opens fault, so this module's window opens.
  ASSERT_TRUE(game.Line("/mods") && game.Frames(1));
  EXPECT_EQ(game.Calls("Centrivo.asi").substr(0, 35), "resume(-1,-1);open-centrivo(-1,-1);");
  EXPECT_TRUE(game.WindowShown());
  ASSERT_TRUE(game.Frames(3));
  std::string calls = game.Calls("Centrivo.asi");
  for (const char* once : {"visible", "lowfps", "remember(14,kestrovan,0)"}) {
    const std::string call = std::string(once) + ";";
    EXPECT_EQ(calls.find(call), calls.rfind(call)) << once << " called again: " << calls;
  }
  EXPECT_EQ(game.Calls("Vorlets.asi"), "close") << "the close-all of the opening, once";
  std::string log;
  ASSERT_TRUE(ReadFileBytes(Widen(game.Game().Folder() + "\\Kestrovan.log"), log));
  EXPECT_NE(log.find("stage=export_fault:Tesavo_"), std::string::npos) << log;

  // Every row of the manager and Vorlets: the window closes, the faulting open is
  // called once; the next time that row does nothing at all.
  for (const char* row : {"Vorlets", "Winter & snow", "Fixes & Anti-AFK"}) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(game.Wait(400) && game.Open());
    game.Calls("Centrivo.asi");
    game.Calls("Vorlets.asi");
    ASSERT_TRUE(game.ClickRow(row));
    EXPECT_FALSE(game.WindowShown());
    ASSERT_TRUE(game.Frames(2));
    ASSERT_TRUE(game.Wait(400) && game.Open());
    ASSERT_TRUE(game.ClickRow(row));
    EXPECT_TRUE(game.WindowShown());
    const std::string after = game.Calls("Centrivo.asi") + game.Calls("Vorlets.asi");
    EXPECT_EQ(after.find("open(-1,-1)"), after.rfind("open(-1,-1)")) << after;
  }

  // "Mod commands" opens through the export /mods found faulting: nothing happens.
  ASSERT_TRUE(game.Wait(400) && game.Open());
  game.Calls("Centrivo.asi");
  ASSERT_TRUE(game.ClickRow("Mod commands"));
  EXPECT_TRUE(game.WindowShown());
  EXPECT_EQ(game.Calls("Centrivo.asi").find("open-centrivo"), std::string::npos);

  // The member goes between two hub frames, its record cached.
  ASSERT_TRUE(game.Open());
  ASSERT_TRUE(HubGame::HasText(game.Frame(), "Aurelia"));
  ASSERT_TRUE(game.Game().UnloadModule("Aurelia.asi"));
  FrameCalls f = game.Frame();
  EXPECT_FALSE(HubGame::HasText(f, "Aurelia"));
  EXPECT_TRUE(HubGame::HasText(f, "Settings - Kestrovan"));
  // The window still works: an option, ESC.
  const float rowY = SettingsGame::Top() + SettingsGame::Px(200 + 24);
  ASSERT_TRUE(game.Click(SettingsGame::Px(300), rowY));
  EXPECT_EQ(game.IniValue("Enabled"), "0");
  ASSERT_TRUE(game.Tap(kVkEscape));
  EXPECT_FALSE(game.WindowShown());
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(2));
  EXPECT_TRUE(game.WindowShown());
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SuiteHubRoad, ThePillsSwitchTheSuitesLanguage) {
  HubGame game;
  ASSERT_TRUE(game.StartWindow() && game.Open()) << game.Error();
  EXPECT_EQ(game.Env("TESAVO_UI_LANG"), "EN");
  ASSERT_TRUE(game.Click(HubGame::Px(175), HubGame::Px(32)));  // RO
  EXPECT_EQ(game.Env("TESAVO_UI_LANG"), "RO");
  std::string ini;
  ASSERT_TRUE(ReadFileBytes(Widen(game.Game().Folder() + "\\MenuLanguage.ini"), ini));
  EXPECT_NE(ini.find("Language=RO"), std::string::npos) << ini;
  Picture p;
  FrameCalls f = game.Shot("hub_romanian", &p);
  EXPECT_TRUE(game.SaveWindow("hub_romanian"));
  EXPECT_TRUE(HubGame::HasText(f, "Inapoi in joc"));
  EXPECT_TRUE(HubGame::HasText(f, "Setari - Kestrovan"));
  EXPECT_TRUE(Near(p.At(static_cast<int>(164 * HubGame::S()), static_cast<int>(25 * HubGame::S())), 0xFF505E, 12));
  // Any stored value but EN shows Romanian.
  ASSERT_TRUE(game.Ok("env TESAVO_UI_LANG de"));
  f = game.Shot("hub_language_de", &p);
  EXPECT_TRUE(HubGame::HasText(f, "Inapoi in joc"));
  EXPECT_TRUE(Near(p.At(static_cast<int>(164 * HubGame::S()), static_cast<int>(25 * HubGame::S())), 0xFF505E, 12));
  ASSERT_TRUE(game.Click(HubGame::Px(202), HubGame::Px(32)));  // EN
  EXPECT_TRUE(HubGame::HasText(game.Frame(), "Back to game"));
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SuiteHubRoad, CleanupGivesBackTheChatTheHubHid) {
  HubGame game;
  ASSERT_TRUE(game.StartWindow()) << game.Error();
  const uint32_t chatMode = game.ChatMode();
  ASSERT_TRUE(game.Open());
  EXPECT_EQ(game.ChatMode(), 0u);
  ASSERT_TRUE(game.Game().Shutdown());
  EXPECT_EQ(game.ChatMode(), chatMode);
  EXPECT_EQ(game.Game().Quit(), 0);
}

}  // namespace
}  // namespace kestrovan::bench
