// The settings window with the real module in the stand-in game: opened with
// /kestrovan, closed with ESC, the cross and "Close"; what reaches the game's window
// procedure while it is open and closed; the ESC grace; the clean-up.
#include <gtest/gtest.h>

#include <windows.h>

#include "settings_window_support.h"
#include "storage_test_support.h"

namespace kestrovan::bench {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += " " + line;
  return all;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// A game that ends with the window open, its renderer not shut down first (as when
// the client quits the process at once): the module leaves the ending process
// alone and makes no call into the system or another module (one could wait for
// ever on a lock held by a thread already gone). After the renderer's shutdown it
// has cleaned up already, so the log shows the clean-up it then made.
TEST(SettingsWindowRoad, AGameEndingWithTheWindowOpenIsLeftAloneAsItEnds) {
  for (const bool shutdownFirst : {false, true}) {
    SCOPED_TRACE(shutdownFirst ? "the renderer shut down first" : "the process just ends");
    SettingsGame game;
    ASSERT_TRUE(game.StartWindow());
    ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(3));
    ASSERT_TRUE(game.WindowShown());
    const std::string log = game.Game().Folder() + "\\exit.log";
    ASSERT_TRUE(game.Ok("exitlog " + log));
    if (shutdownFirst) ASSERT_TRUE(game.Ok("shutdown"));
    EXPECT_EQ(game.Game().Quit(), 0);
    std::string lines;
    ReadFileBytes(Widen(log.c_str()), lines);
    EXPECT_EQ(lines.find("module:cleanup") != std::string::npos, shutdownFirst) << lines;
  }
}

TEST(SettingsWindowRoad, KestrovanOpensTheWindowAndEscTheCrossAndCloseCloseIt) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  EXPECT_FALSE(game.WindowShown());
  const float s = SettingsGame::S();
  struct Way {
    const char* name;
    bool (*close)(SettingsGame&);
  };
  const Way ways[] = {
      {"ESC", [](SettingsGame& g) { return g.Tap(kVkEscape); }},
      {"cross", [](SettingsGame& g) { return g.Click(SettingsGame::Px(724), SettingsGame::Top() + 24 * SettingsGame::S()); }},
      {"Close", [](SettingsGame& g) { return g.Click(SettingsGame::Px(620), SettingsGame::ButtonRow() + 25 * SettingsGame::S()); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ASSERT_TRUE(game.Line("/kestrovan"));
    ASSERT_TRUE(game.Frames(1));
    EXPECT_TRUE(game.WindowShown());
    ASSERT_TRUE(way.close(game));
    EXPECT_FALSE(game.WindowShown());
  }
  // /kestrovan list opens on Accounts; /kestrovan toggles it shut again.
  ASSERT_TRUE(game.Line("/kestrovan list"));
  const FrameCalls accounts = game.Frame();
  EXPECT_TRUE(SettingsGame::HasText(accounts, "SAVED ACCOUNTS"));
  EXPECT_FALSE(SettingsGame::HasText(accounts, "OPTIONS"));
  ASSERT_TRUE(game.Line("/kestrovan"));
  EXPECT_FALSE(game.WindowShown());
  (void)s;
  EXPECT_EQ(game.Game().Quit(), 0);
}

// The window takes a press once its message came, also one let go before the next
// frame. Another mod that subclassed the game window after the module may keep the
// key and button messages to itself (its own overlay has the input): a press held
// is then still taken when the window reads the keys again.
TEST(SettingsWindowRoad, APressClosesWhetherItsMessageReachesTheModuleOrNot) {
  const float s = SettingsGame::S();
  const struct {
    const char* name;
    bool keptByTheLaterMod;
    bool (*press)(SettingsGame&);
  } ways[] = {
      {"the cross clicked between two frames", false,
       [](SettingsGame& g) { return g.Button(true) && g.Button(false); }},
      {"ESC pressed and let go between two frames", false,
       [](SettingsGame& g) { return g.Keys(true, {kVkEscape}) && g.Keys(false, {kVkEscape}); }},
      {"the cross held, its messages kept", true,
       [](SettingsGame& g) { return g.Button(true) && g.FramesFor(150) && g.Button(false); }},
      {"ESC held, its messages kept", true,
       [](SettingsGame& g) { return g.Keys(true, {kVkEscape}) && g.FramesFor(150) && g.Keys(false, {kVkEscape}); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    SettingsGame game(kE2eClientsWithLaterMod[2]);
    ASSERT_TRUE(game.StartWindow()) << game.Error();
    ASSERT_TRUE(game.Frames(2) && game.Traced("window procedure replaced"));
    std::string reply;
    ASSERT_TRUE(game.Ok("invoke Sidewrap.asi Sidewrap_SubclassGameWindow", &reply));
    ASSERT_EQ(std::strtoul(reply.c_str(), nullptr, 16), 1u) << reply;
    ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(2));
    ASSERT_TRUE(game.WindowShown());
    ASSERT_TRUE(game.Move(SettingsGame::Px(724), SettingsGame::Top() + 24 * s) && game.Frames(1));
    ASSERT_TRUE(game.Ok(std::string("invoke Sidewrap.asi Sidewrap_KeepInput ") + (way.keptByTheLaterMod ? "1" : "0")));
    ASSERT_TRUE(game.Ok("invoke Sidewrap.asi Sidewrap_WindowMessages", &reply));
    const unsigned long seen = std::strtoul(reply.c_str(), nullptr, 16);
    ASSERT_TRUE(way.press(game) && game.Frames(1)) << game.Error();
    ASSERT_TRUE(game.Ok("invoke Sidewrap.asi Sidewrap_WindowMessages", &reply));
    EXPECT_GT(std::strtoul(reply.c_str(), nullptr, 16), seen) << "the later procedure saw the press";
    EXPECT_FALSE(game.WindowShown());
    EXPECT_EQ(game.Game().Quit(), 0);
  }
}

TEST(SettingsWindowRoad, WhileOpenTypingAndTheMouseStayAwayFromTheGame) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  ASSERT_TRUE(game.Move(400, 300));
  game.GameMessages();
  // Closed: everything reaches the game's procedure.
  ASSERT_TRUE(game.Keys(true, {'A'}) && game.Keys(false, {'A'}));
  ASSERT_TRUE(game.Move(410, 310) && game.Button(true) && game.Button(false));
  std::vector<std::string> closed = game.GameMessages();
  EXPECT_TRUE(Contains(closed, "100:41")) << Joined(closed);
  EXPECT_TRUE(Contains(closed, "102:61")) << Joined(closed);
  EXPECT_TRUE(Contains(closed, "101:41"));
  EXPECT_TRUE(Contains(closed, "200:0"));
  EXPECT_TRUE(Contains(closed, "201:1"));
  EXPECT_TRUE(Contains(closed, "202:0"));

  ASSERT_TRUE(game.Line("/kestrovan"));
  ASSERT_TRUE(game.Frames(1));
  game.GameMessages();
  ASSERT_TRUE(game.Keys(true, {'A'}) && game.Keys(false, {'A'}));
  ASSERT_TRUE(game.Keys(true, {0x77}) && game.Keys(false, {0x77}));                       // F8
  ASSERT_TRUE(game.Keys(true, {kVkMenu, kVkReturn}) && game.Keys(false, {kVkReturn, kVkMenu}));  // Alt+Enter
  ASSERT_TRUE(game.Move(420, 320));
  ASSERT_TRUE(game.Button(true) && game.Button(false));
  ASSERT_TRUE(game.Ok("mouse rdown") && game.Ok("mouse rup"));
  const std::vector<std::string> open = game.GameMessages();
  const std::string all = Joined(open);
  EXPECT_FALSE(Contains(open, "100:41")) << all;  // the letter's key-down
  EXPECT_FALSE(Contains(open, "102:61")) << all;  // no character anywhere
  EXPECT_TRUE(Contains(open, "101:41")) << all;   // its release
  EXPECT_TRUE(Contains(open, "100:77")) << all;   // F8
  EXPECT_TRUE(Contains(open, "104:D")) << all;    // Alt+Enter
  EXPECT_FALSE(Contains(open, "200:0")) << all;   // mouse moves
  EXPECT_FALSE(Contains(open, "201:1")) << all;   // left press
  EXPECT_TRUE(Contains(open, "202:0")) << all;    // left release
  EXPECT_FALSE(Contains(open, "204:2")) << all;   // right press
  EXPECT_TRUE(Contains(open, "205:0")) << all;    // right release
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SettingsWindowRoad, APressHeldWhileTheWindowOpensIsNotAClick) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  const float rowY = SettingsGame::Top() + SettingsGame::Px(200 + 24);  // the "Kestrovan" row
  ASSERT_TRUE(game.Move(SettingsGame::Px(300), rowY) && game.Button(true));
  ASSERT_TRUE(game.Line("/kestrovan"));
  ASSERT_TRUE(game.Frames(2) && game.Button(false) && game.Frames(1));
  EXPECT_TRUE(game.WindowShown());
  EXPECT_EQ(game.IniValue("Enabled"), "1");
  ASSERT_TRUE(game.Click(SettingsGame::Px(300), rowY));  // the next press is
  EXPECT_EQ(game.IniValue("Enabled"), "0");
  EXPECT_EQ(game.Game().Quit(), 0);
}

constexpr uint32_t kPauseMenuSite = 0x53BF44;

// "RESULT MENU PAUSED OBJECT" of one pause-menu call.
std::vector<std::string> PauseMenu(SettingsGame& game, const std::string& how = "close") {
  std::string reply;
  game.Ok("pausemenu " + how, &reply);
  std::vector<std::string> words;
  size_t at = 0;
  while (at < reply.size()) {
    const size_t space = reply.find(' ', at);
    words.push_back(reply.substr(at, space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  return words;
}

//-----------------------------------------------------------------------------
// A window that cannot be drawn
//-----------------------------------------------------------------------------

constexpr char kCannotDrawLine[] =
    "[Kestrovan] {E8E8F0}The settings window cannot be drawn on this PC. /kestrovan on and /kestrovan off still work.";

size_t CountOf(const std::vector<std::string>& list, const std::string& item) {
  return static_cast<size_t>(std::count(list.begin(), list.end(), item));
}

// A card that cannot give the module its texture (out of video memory): no text can
// be drawn, so /kestrovan does not leave an invisible window that keeps every key;
// the chat says so once, letters and ESC reach the game.
TEST(SettingsWindowRoad, WithoutItsTextureTheWindowDoesNotOpenAndTheChatIsToldOnce) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  ASSERT_TRUE(game.Game().Command("texturefail on").ok);
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt == 0 ? "first /kestrovan" : "second /kestrovan");
    ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(2));
    game.GameMessages();
    ASSERT_TRUE(game.Keys(true, {'A'}) && game.Keys(false, {'A'}) && game.Frames(1));
    ASSERT_TRUE(game.Move(400, 300) && game.Button(true) && game.Button(false));
    const std::vector<std::string> messages = game.GameMessages();
    EXPECT_TRUE(Contains(messages, "100:41")) << Joined(messages);
    EXPECT_TRUE(Contains(messages, "102:61")) << Joined(messages);
    EXPECT_TRUE(Contains(messages, "201:1")) << Joined(messages);
    // ESC is the game's: its pause menu opens.
    ASSERT_TRUE(game.Tap(kVkEscape));
    EXPECT_EQ(PauseMenu(game, "close esc"), (std::vector<std::string>{"1234", "1", "1", "1"}));
  }
  EXPECT_EQ(CountOf(game.ChatTexts(), kCannotDrawLine), 1u);
  EXPECT_EQ(game.Game().Quit(), 0);
}

// The device lost while the window is open: nothing of it is drawn, every message
// reaches the game, ESC (read by the frame driver) still closes it; without ESC it
// comes back after the device's reset.
TEST(SettingsWindowRoad, ALostDeviceHidesTheWindowLettersPassAndEscStillCloses) {
  for (const bool esc : {true, false}) {
    SCOPED_TRACE(esc ? "ESC while lost" : "reset while open");
    SettingsGame game;
    ASSERT_TRUE(game.StartWindow());
    ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(1));
    ASSERT_TRUE(game.Click(SettingsGame::Px(400), SettingsGame::Y0() + SettingsGame::Px(54)));  // the entry
    ASSERT_TRUE(game.WindowShown());
    ASSERT_TRUE(game.Game().Lost());
    EXPECT_FALSE(game.WindowShown());
    game.GameMessages();
    ASSERT_TRUE(game.Keys(true, {'A'}) && game.Keys(false, {'A'}) && game.Frames(1));
    ASSERT_TRUE(game.Move(410, 310) && game.Button(true) && game.Button(false));
    const std::vector<std::string> messages = game.GameMessages();
    EXPECT_TRUE(Contains(messages, "100:41")) << Joined(messages);
    EXPECT_TRUE(Contains(messages, "102:61")) << Joined(messages);
    EXPECT_TRUE(Contains(messages, "200:0")) << Joined(messages);
    EXPECT_TRUE(Contains(messages, "201:1")) << Joined(messages);
    if (esc) ASSERT_TRUE(game.Tap(kVkEscape));
    ASSERT_TRUE(game.Game().Reset());
    EXPECT_EQ(game.WindowShown(), !esc);
    // Back on screen the window keeps the keys again; closed, they stay the game's.
    game.GameMessages();
    ASSERT_TRUE(game.Keys(true, {'B'}) && game.Keys(false, {'B'}) && game.Frames(1));
    EXPECT_EQ(Contains(game.GameMessages(), "102:62"), esc);
    EXPECT_EQ(CountOf(game.ChatTexts(), kCannotDrawLine), 0u);
    EXPECT_EQ(game.Game().Quit(), 0);
  }
}

//-----------------------------------------------------------------------------
// ESC grace
//-----------------------------------------------------------------------------

TEST(SettingsWindowRoad, ClosingWithEscHeldKeepsThePauseMenuShutFor280Ms) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  std::vector<uint8_t> before, after;
  ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &before));
  ASSERT_TRUE(game.Line("/kestrovan"));
  ASSERT_TRUE(game.Frames(1));
  // The first frame of the window put the gate into the game's call.
  ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &after));
  EXPECT_EQ(after[0], 0xE8);
  EXPECT_NE(after, before);
  // While the window (and its suite sidebar) is drawn the menu stays shut too.
  EXPECT_EQ(PauseMenu(game, "close esc"), (std::vector<std::string>{"1234", "0", "0", "1"}));

  ASSERT_TRUE(game.Keys(true, {kVkEscape}) && game.Frames(1));  // ESC closes the window, still held
  const uint32_t closedAt = game.Clock();
  EXPECT_FALSE(game.WindowShown());
  EXPECT_EQ(PauseMenu(game, "close esc"), (std::vector<std::string>{"1234", "0", "0", "1"}));
  ASSERT_TRUE(game.Game().SetClock(closedAt + 279));
  EXPECT_EQ(PauseMenu(game, "close"), (std::vector<std::string>{"1234", "0", "0", "1"}));  // the held key
  ASSERT_TRUE(game.Game().SetClock(closedAt + 281));
  EXPECT_EQ(PauseMenu(game, "close"), (std::vector<std::string>{"1234", "1", "1", "1"}));
  ASSERT_TRUE(game.Keys(false, {kVkEscape}));
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SettingsWindowRoad, WithTheSuitesEscModulesLoadedNothingIsArmedOrPatched) {
  const std::string standin = Narrow(BenchFolder()) + "standin\\";
  CreateDirectoryA((standin + "esc-mods").c_str(), nullptr);
  for (const char* name : {"Centrivo.asi", "Remendo.asi", "Pauvrel.asi"}) {
    SCOPED_TRACE(name);
    const std::string copy = standin + "esc-mods\\" + name;
    ASSERT_TRUE(CopyFileA((standin + "Centrivo.asi").c_str(), copy.c_str(), FALSE));
    SettingsGame game;
    E2eOptions options;
    options.extraFiles.push_back(copy);
    ASSERT_TRUE(game.StartWindow(options));
    std::vector<uint8_t> before, after;
    ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &before));
    ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(1));
    ASSERT_TRUE(game.Keys(true, {kVkEscape}) && game.Frames(1));
    EXPECT_FALSE(game.WindowShown());
    ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(PauseMenu(game, "close"), (std::vector<std::string>{"1234", "1", "1", "1"}));
    ASSERT_TRUE(game.Keys(false, {kVkEscape}));
    EXPECT_EQ(game.Game().Quit(), 0);
  }
}

TEST(SettingsWindowRoad, TheGateLeavesACallSiteThatIsNotACallAlone) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  const std::vector<uint8_t> nops = {0x90, 0x90, 0x90, 0x90, 0x90};  // another module's code
  ASSERT_TRUE(game.Game().Poke(kPauseMenuSite, nops));
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(3));
  std::vector<uint8_t> after;
  ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &after));
  EXPECT_EQ(after, nops);
  EXPECT_TRUE(game.WindowShown());
  EXPECT_EQ(game.Game().Quit(), 0);
}

// The module unloaded with the gate in the game's call: the call is the game's
// again, and ESC opens the pause menu. A call another module re-aimed after the
// gate is left as that module made it.
TEST(SettingsWindowRoad, UnloadingTheModuleTakesTheGateOutOfTheGamesCall) {
  for (const bool reaimed : {false, true}) {
    SCOPED_TRACE(reaimed ? "re-aimed by another module" : "still the gate");
    SettingsGame game;
    ASSERT_TRUE(game.StartWindow());
    std::vector<uint8_t> before, installed, after;
    ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &before));
    ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(1) && game.Tap(kVkEscape));
    ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &installed));
    ASSERT_NE(installed, before);
    std::vector<uint8_t> other = before;
    if (reaimed) {
      other[1] ^= 0x10;  // a call somewhere else: never run here
      ASSERT_TRUE(game.Game().Poke(kPauseMenuSite, other));
    }
    ASSERT_TRUE(game.Game().UnloadModule("Kestrovan.asi"));
    ASSERT_TRUE(game.Game().Peek(kPauseMenuSite, 5, &after));
    if (reaimed) {
      EXPECT_EQ(after, other);
      ASSERT_TRUE(game.Game().Poke(kPauseMenuSite, before));  // so that the game can run on
    } else {
      EXPECT_EQ(after, before);
      ASSERT_TRUE(game.Game().SetClock(game.Clock() + 1000));
      EXPECT_EQ(PauseMenu(game, "close esc"), (std::vector<std::string>{"1234", "1", "1", "1"}));
    }
    ASSERT_TRUE(game.Frames(2));
    EXPECT_EQ(game.Game().Quit(), 0);
  }
}

//-----------------------------------------------------------------------------
// Clean-up
//-----------------------------------------------------------------------------

TEST(SettingsWindowRoad, CleanupGivesTheWindowProcedureBackOnceAndClosesTheWindowWiped) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  std::string proc;
  ASSERT_TRUE(game.Ok("wndproc", &proc));
  EXPECT_EQ(proc, "other");  // the module's, since the client became ready
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(1));
  ASSERT_TRUE(game.Click(SettingsGame::Px(400), SettingsGame::Y0() + SettingsGame::Px(54)));  // the entry
  const std::string typed = "cleanupzebrinatyped";
  ASSERT_TRUE(game.TypeKeys(typed));
  ASSERT_TRUE(game.Game().Shutdown());
  ASSERT_TRUE(game.Ok("wndproc", &proc));
  EXPECT_EQ(proc, "game");
  EXPECT_FALSE(game.WindowShown());
  ExpectNoModuleCopies(game, typed, false);
  // Typing reaches the game again.
  game.GameMessages();
  ASSERT_TRUE(game.Keys(true, {'A'}) && game.Keys(false, {'A'}));
  EXPECT_TRUE(Contains(game.GameMessages(), "102:61"));
  // The module's unload runs the clean-up again: the procedure stays the game's.
  uint32_t freed = 0;
  ASSERT_TRUE(game.Game().Unload(&freed));
  ASSERT_TRUE(game.Ok("wndproc", &proc));
  EXPECT_EQ(proc, "game");
  ASSERT_TRUE(game.Keys(true, {'B'}) && game.Keys(false, {'B'}));
  EXPECT_TRUE(Contains(game.GameMessages(), "102:62"));
  EXPECT_EQ(game.Game().Quit(), 0);
}

}  // namespace
}  // namespace kestrovan::bench
