// The suite's welcome line in the game: once per process, after three quiet
// seconds of a ready game, switched off by tesavo.ini, cut with " etc.".
#include <gtest/gtest.h>

#include "suite_e2e_support.h"

namespace kestrovan::bench {
namespace {

// Env gives "-" while this variable is unset and "1" once the process has settled the matter, so
// the tests can tell "not decided yet" from "decided against".
constexpr char kSent[] = "TESAVO_WELCOME_SENT";
// A tip line is recorded as eight hex digits of colour, a colon, then the text, so the text starts
// at index 9.
const std::string kOnlyThisModule = std::string("FFFFFFFF:") + kWelcomeStart + ": kestrovan";

TEST(SuiteWelcome, TheWelcomeLineAppearsOnceAfterThreeQuietSecondsOfAReadyGame) {
  SuiteGame g;
  ASSERT_TRUE(g.Start()) << g.Error();
  EXPECT_EQ(g.Env(kSent), "-");
  // 2800 ms stays below the three seconds and the next 400 bring it to 3200, so the pair brackets
  // the moment without relying on an exact frame.
  ASSERT_TRUE(g.FramesFor(2800)) << g.Error();
  EXPECT_TRUE(g.TipLines().empty());
  ASSERT_TRUE(g.FramesFor(400)) << g.Error();
  EXPECT_EQ(g.TipLines(), std::vector<std::string>{kOnlyThisModule});
  EXPECT_EQ(g.Env(kSent), "1");
  ASSERT_TRUE(g.FramesFor(10000)) << g.Error();
  EXPECT_EQ(g.TipLines().size(), 1u);
}

TEST(SuiteWelcome, TheWaitStartsOnlyOnceTheGameWorldIsReady) {
  SuiteGame g;
  ASSERT_TRUE(g.Start({.worldReady = false})) << g.Error();
  // Far longer than the wait: had these ten seconds counted, the line would show within the 2800
  // ms after the world becomes ready.
  ASSERT_TRUE(g.FramesFor(10000)) << g.Error();
  EXPECT_TRUE(g.TipLines().empty());
  ASSERT_TRUE(g.Ok("world 1") && g.FramesFor(2800)) << g.Error();
  EXPECT_TRUE(g.TipLines().empty());
  ASSERT_TRUE(g.FramesFor(400)) << g.Error();
  EXPECT_EQ(g.TipLines().size(), 1u);
}

TEST(SuiteWelcome, ADialogTheChatInputOrThePauseMenuRestartsTheWait) {
  struct Busy {
    const char* what;
    const char* on;
    const char* off;
  };
  const Busy cases[] = {
      {"dialog", "samp show 9 0 Info|Read this|OK", "samp hide"},
      {"chat input", "samp chatopen 1", "samp chatopen 0"},
      {"pause menu", "poke 0xB7CB49 01", "poke 0xB7CB49 00"},
  };
  for (const Busy& c : cases) {
    SCOPED_TRACE(c.what);
    // A new game for each case, since one process shows the line at most once.
    SuiteGame g;
    ASSERT_TRUE(g.Start()) << g.Error();
    // The busy state begins 2500 ms into the wait. If it only paused the count, 2500 + 2800 = 5300
    // ms would be past three seconds at the second check below; an empty list there proves a
    // restart from zero.
    ASSERT_TRUE(g.FramesFor(2500) && g.Ok(c.on) && g.FramesFor(6000)) << g.Error();
    EXPECT_TRUE(g.TipLines().empty());
    ASSERT_TRUE(g.Ok(c.off) && g.FramesFor(2800)) << g.Error();
    EXPECT_TRUE(g.TipLines().empty());
    ASSERT_TRUE(g.FramesFor(400)) << g.Error();
    EXPECT_EQ(g.TipLines(), std::vector<std::string>{kOnlyThisModule});
  }
}

TEST(SuiteWelcome, TesavoIniSwitchesTheLineOffWithTheModulesOwnFolderFirst) {
  struct Case {
    const char* what;
    const char* own;
    const char* parent;
    bool shown;
  };
  // Any non-zero value tried here leaves the line on. The parent's file counts only where the
  // module's own file lacks the key, as in the last case.
  const Case cases[] = {
      {"ShowChatTip 0 beside the module", "[General]\r\nShowChatTip=0\r\n", "", false},
      {"ShowChatTip 5", "[General]\r\nShowChatTip=5\r\n", "", true},
      {"own folder on, parent off", "[General]\r\nShowChatTip=1\r\n", "[General]\r\nShowChatTip=0\r\n", true},
      {"own folder off, parent on", "[General]\r\nShowChatTip=0\r\n", "[General]\r\nShowChatTip=1\r\n", false},
      {"own file without the key, parent off", "[General]\r\nOther=1\r\n", "[General]\r\nShowChatTip=0\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SuiteGame g;
    ASSERT_TRUE(g.Start({.tesavoIni = c.own, .parentTesavoIni = c.parent})) << g.Error();
    ASSERT_TRUE(g.FramesFor(2800)) << g.Error();
    EXPECT_EQ(g.Env(kSent), "-");
    ASSERT_TRUE(g.FramesFor(400)) << g.Error();
    EXPECT_EQ(g.TipLines().size(), c.shown ? 1u : 0u);
    EXPECT_EQ(g.Env(kSent), "1");  // decided for the process, sent or not
  }
}

TEST(SuiteWelcome, ASiblingThatSentTheLineAlreadyMeansNoLine) {
  SetEnvironmentVariableA(kSent, "1");  // the game inherits it
  SuiteGame g;
  const bool started = g.Start();
  // Cleared before the assertion, which may leave the test early; otherwise the games of later
  // tests would inherit the mark and show no line.
  SetEnvironmentVariableA(kSent, nullptr);
  ASSERT_TRUE(started) << g.Error();
  ASSERT_TRUE(g.FramesFor(5000)) << g.Error();
  EXPECT_TRUE(g.TipLines().empty());
}

TEST(SuiteWelcome, ManyMembersAreCutWithEtcWithin140Characters) {
  SuiteOptions options{.siblings = {"Vorlets.asi", "Centrivo.asi"}};
  // These fourteen labels with their separators take 61 + 28 = 89 characters on top of the 27 of
  // "vorlets, kestrovan, comenzi": 116 before the opening words, which push the full list over
  // 140.
  for (const char* name : {"Aurelia", "Brisa", "Cora", "Dalia", "Elva", "Fara", "Gaia", "Hana", "Ines", "Jola",
                           "Kira", "Lina", "Mira", "Nora"}) {
    options.members.push_back(std::string(name) + ".asi");
  }
  SuiteGame g;
  ASSERT_TRUE(g.Start(options)) << g.Error();
  ASSERT_TRUE(g.FramesFor(3200)) << g.Error();
  const std::vector<std::string> tips = g.TipLines();
  ASSERT_EQ(tips.size(), 1u);
  const std::string line = tips[0].substr(9);  // after the colour
  EXPECT_LE(line.size(), 140u);
  EXPECT_EQ(line.substr(line.size() - 5), " etc.");
  // The known members in the table's order, then the members' short labels.
  EXPECT_EQ(line.rfind(std::string(kWelcomeStart) + ": vorlets, kestrovan, comenzi, aurelia, brisa, ", 0), 0u) << line;
}

TEST(SuiteWelcome, AChatThatCannotTakeTheLineYetGetsItOnTheNextFrame) {
  SuiteGame g;
  ASSERT_TRUE(g.Start()) << g.Error();
  const uint32_t slot = g.Invoke("samp.dll", "StandinSamp_Slot 2");  // the chat object's slot
  // Keeps the slot's original bytes so that the same chat object can be put back later.
  const std::vector<uint8_t> chat = g.Peek(slot, 4);
  ASSERT_EQ(chat.size(), 4u);
  // With the slot zeroed there is no chat to write to when the wait ends at about 3000 ms. The
  // mark must stay unset then, or the line would be lost for the whole process.
  ASSERT_TRUE(g.Ok("poke " + std::to_string(slot) + " 00000000") && g.FramesFor(3500)) << g.Error();
  EXPECT_EQ(g.Env(kSent), "-");
  ASSERT_TRUE(g.Ok("poke " + std::to_string(slot) + " " + ToHex(std::string(chat.begin(), chat.end()))));
  // One frame is enough only because the finished wait is kept; a restarted one would need three
  // more seconds.
  ASSERT_TRUE(g.Frames(1)) << g.Error();
  EXPECT_EQ(g.TipLines(), std::vector<std::string>{kOnlyThisModule});
  EXPECT_EQ(g.Env(kSent), "1");
}

}  // namespace
}  // namespace kestrovan::bench
