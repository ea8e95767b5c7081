/*
 * Follows the welcome tip from its parts to the line sent in chat: joining labels within the
 * length limit, collecting them from loaded modules, reading the setting from ini files, and
 * waiting for a quiet, ready game. ShowWelcomeTip is called once per simulated frame and returns
 * true when there is nothing left to do, whether or not a line was sent. An environment variable
 * records that the tip is settled, so that other modules in the process skip it. The fixture
 * resets the fake world, and the tests move its clock themselves.
 */
#include "suite/welcome_tip.h"

#include <gtest/gtest.h>

#include "fakes/fake_suite_services.h"

namespace kestrovan {
namespace {

using fake::AddModule;
using fake::g_suite;
using fake::IniKey;

const std::string kStart = kWelcomeLineStart;

TEST(WelcomeLineTest, LabelsAreJoinedAndCutWithEtcWithin140Characters) {
  const std::string ten(10, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> labels;
    std::string expected;
  };
  // The start is 70 characters: 68 more fit after ": ".
  ASSERT_EQ(kStart.size(), 70u);
  const std::string sixtyEight(68, 'a'), sixtyNine(69, 'a'), sixtyThree(63, 'a');
  // A label that is not the last must leave 5 characters for " etc.", while the last may use all
  // 68. So 63 + ", b" = 66 fits, but ", bb" with "c" still to come needs 67 + 5 = 72. Five labels
  // of ten take 58 + 5 = 63, and a sixth would make 70. A first label that does not fit leaves
  // nothing after the colon, not even "etc.".
  const Case cases[] = {
      {"none", {}, kStart + " tesavo"},
      {"only this module", {"kestrovan"}, kStart + ": kestrovan"},
      {"two", {"kestrovan", "comenzi"}, kStart + ": kestrovan, comenzi"},
      {"a last label that fills the line exactly", {sixtyEight}, kStart + ": " + sixtyEight},
      {"a first label one too long", {sixtyNine}, kStart + ": "},
      // 63 + 5 reserved for " etc." = 68: fits, the next does not.
      {"room kept for etc.", {sixtyThree, "b"}, kStart + ": " + sixtyThree + ", b"},
      {"etc. after the last that fits", {sixtyThree, "bb", "c"}, kStart + ": " + sixtyThree + " etc."},
      {"many", {ten, ten, ten, ten, ten, ten, ten, ten},
       kStart + ": " + ten + ", " + ten + ", " + ten + ", " + ten + ", " + ten + " etc."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line = BuildWelcomeLine(c.labels);
    EXPECT_EQ(line, c.expected);
    EXPECT_LE(line.size(), kWelcomeLineLimit);
  }
}

class WelcomeTipTest : public ::testing::Test {
 protected:
  // This module exports no record here, so its "kestrovan" label has to come from the table of
  // known names.
  void SetUp() override {
    fake::ResetSuiteWorld();
    g_suite.own = AddModule("Kestrovan.asi");
  }

  // Frames 16 ms apart until the tip is done or `ms` have passed.
  bool RunFor(uint32_t ms) {
    // RunFor(2900) makes its last call 2896 ms after its first and leaves the clock at 2912. A
    // following RunFor(200) passes the 3000 ms mark at 3008, which is why the tests use the two as
    // a pair.
    for (uint32_t t = 0; t <= ms; t += 16) {
      if (ShowWelcomeTip(nullptr)) return true;
      g_suite.tick += 16;
    }
    return false;
  }

  // The file must be marked as existing as well as given the key, because a missing file and a
  // file without the key are separate cases.
  void SetTip(const std::string& file, int value) {
    g_suite.files.insert(file);
    g_suite.iniInts[IniKey(file, "General", "ShowChatTip")] = value;
  }

  std::string OwnIni() const { return g_suite.moduleDirectory + "tesavo.ini"; }
  std::string ParentIni() const { return g_suite.moduleDirectory + "..\\tesavo.ini"; }
};

TEST_F(WelcomeTipTest, TheLineIsSentOnceAfterThreeQuietSecondsOfAReadyGame) {
  EXPECT_FALSE(ShowWelcomeTip(nullptr));  // ready-since starts here
  g_suite.tick += 2999;
  EXPECT_FALSE(ShowWelcomeTip(nullptr));
  EXPECT_TRUE(g_suite.chat.empty());
  g_suite.tick += 1;
  EXPECT_TRUE(ShowWelcomeTip(nullptr));
  ASSERT_EQ(g_suite.chat.size(), 1u);
  EXPECT_EQ(g_suite.chat[0], kStart + ": kestrovan");
  EXPECT_EQ(g_suite.environment[kWelcomeSentVariable], "1");
  // Done for the process: nothing more, not even a look at the game.
  const int worldCalls = g_suite.worldReadyCalls;
  g_suite.tick += 10000;
  EXPECT_TRUE(ShowWelcomeTip(nullptr));
  EXPECT_EQ(g_suite.chat.size(), 1u);
  EXPECT_EQ(g_suite.worldReadyCalls, worldCalls);
}

TEST_F(WelcomeTipTest, NothingHappensUntilTheClientIsLoadedAndTheWorldIsReady) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "no samp.dll" : "world not ready");
    fake::ResetSuiteWorld();
    g_suite.sampLoaded = which != 0;
    g_suite.worldReady = which == 0;
    // These 10 seconds must not count towards the three, or the tip would come at once when the
    // missing condition is met.
    EXPECT_FALSE(RunFor(10000));
    g_suite.sampLoaded = g_suite.worldReady = true;
    // The wait starts only now.
    EXPECT_FALSE(RunFor(2900));
    EXPECT_TRUE(RunFor(200));
  }
}

TEST_F(WelcomeTipTest, ADialogTheChatInputOrAMenuRestartsTheWait) {
  EXPECT_FALSE(RunFor(2500));
  g_suite.busy = true;  // held the whole time: nothing is sent
  EXPECT_FALSE(RunFor(20000));
  g_suite.busy = false;
  // The 2500 quiet ms before the dialog and these 2900 would pass 3000 if they were added up.
  // Still false means that the wait began again from zero.
  EXPECT_FALSE(RunFor(2900));
  EXPECT_TRUE(RunFor(200));
  EXPECT_EQ(g_suite.chat.size(), 1u);
}

TEST_F(WelcomeTipTest, AChatThatCannotTakeTheLineIsTriedAgainNextFrame) {
  g_suite.chatAccepts = false;
  EXPECT_FALSE(RunFor(3100));
  // The variable is set only after the chat has taken the line, so a failed try does not silence
  // the other modules. count() is used since operator[] would create the entry.
  EXPECT_EQ(g_suite.environment.count(kWelcomeSentVariable), 0u);
  g_suite.chatAccepts = true;
  EXPECT_TRUE(ShowWelcomeTip(nullptr));  // at once: the quiet time is already behind
  EXPECT_EQ(g_suite.chat.size(), 1u);
}

TEST_F(WelcomeTipTest, ASiblingThatSentItAlreadyMeansNothingIsSent) {
  g_suite.environment[kWelcomeSentVariable] = "1";
  EXPECT_TRUE(ShowWelcomeTip(nullptr));
  EXPECT_TRUE(g_suite.chat.empty());
  // No look at the world shows that the variable is checked before anything else.
  EXPECT_EQ(g_suite.worldReadyCalls, 0);
  // Any value counts, also one too long for the 4-byte read.
  g_suite.environment[kWelcomeSentVariable] = "sent by another";
  EXPECT_TRUE(ShowWelcomeTip(nullptr));
}

TEST_F(WelcomeTipTest, TesavoIniDecidesWithTheModulesOwnFolderFirst) {
  struct Case {
    const char* what;
    int own;     // -2: no file
    int parent;  // -2: no file
    bool shown;
  };
  const Case cases[] = {
      {"no file", -2, -2, true},
      {"ShowChatTip 0 beside the module", 0, -2, false},
      {"ShowChatTip 5", 5, -2, true},
      {"own folder wins", 1, 0, true},
      {"own folder wins, off", 0, 1, false},
      {"own file without the key: the parent decides", -1, 0, false},
      {"parent only", -2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::ResetSuiteWorld();
    if (c.own != -2) {
      // For -1 the file is created without the key, so the search must go on to the parent folder.
      g_suite.files.insert(OwnIni());
      if (c.own != -1) SetTip(OwnIni(), c.own);
    }
    if (c.parent != -2) SetTip(ParentIni(), c.parent);
    EXPECT_EQ(ShowChatTipEnabled(nullptr), c.shown);
    // A tip that is switched off still finishes and sets the variable, so no other module sends
    // the line in its place.
    EXPECT_TRUE(RunFor(3100));
    EXPECT_EQ(g_suite.chat.size(), c.shown ? 1u : 0u);
    EXPECT_EQ(g_suite.environment[kWelcomeSentVariable], "1");
  }
}

TEST_F(WelcomeTipTest, ANonEmptyOwnSettingsFileIsAskedAfterTesavoIni) {
  const std::string own = "C:\\Game\\own.ini";
  g_suite.files.insert(own);
  EXPECT_TRUE(ShowChatTipEnabled(own.c_str()));  // neither key: default 1
  g_suite.iniInts[IniKey(own, "Settings", "ShowChatTip")] = 0;
  EXPECT_FALSE(ShowChatTipEnabled(own.c_str()));
  // With Settings at 0 and General at 2 the result is on: General is asked first, and a value
  // other than 0 means on.
  g_suite.iniInts[IniKey(own, "General", "ShowChatTip")] = 2;
  EXPECT_TRUE(ShowChatTipEnabled(own.c_str()));
  SetTip(OwnIni(), 0);
  EXPECT_FALSE(ShowChatTipEnabled(own.c_str()));
  // Without a module folder tesavo.ini is not looked for.
  g_suite.moduleDirectory.clear();
  // The 0 in tesavo.ini no longer counts without the folder, so the 2 in the own file decides
  // again. An empty path leaves just the default, which is on.
  EXPECT_TRUE(ShowChatTipEnabled(own.c_str()));
  EXPECT_TRUE(ShowChatTipEnabled(""));
}

TEST_F(WelcomeTipTest, LabelsComeFromTheKnownTableThenFromUsableRecords) {
  AddModule("Centrivo.asi");
  // A known member exporting a record is counted once, by name.
  ModInfo kestrovanRecord{1, "kestrovan", "Kestrovan", "Kestrovan", nullptr, fake::CountingOpen(0), nullptr,
                          nullptr, 0};
  fake::ExportModInfo(const_cast<fake::FakeModule*>(g_suite.own), &kestrovanRecord, 0);
  struct Member {
    const char* file;
    ModInfo info;
  };
  // The short label is preferred, and an empty one falls back to the name. The unlisted mark,
  // version 2 or the lack of both texts drops a record. None of these has an open function, which
  // would keep them out of the sidebar's list but does not matter here.
  Member members[] = {
      {"short.asi", {1, "s", "Short Name", "shorty", nullptr, nullptr, nullptr, nullptr, 0}},
      {"named.asi", {1, "n", "Named", "", nullptr, nullptr, nullptr, nullptr, 0}},
      {"unlisted.asi", {1, "u", "Unlisted", nullptr, &members, nullptr, nullptr, nullptr, 0}},
      {"v2.asi", {2, "v", "Version2", nullptr, nullptr, nullptr, nullptr, nullptr, 0}},
      {"nolabel.asi", {1, "x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0}},
  };
  int slot = 1;
  for (Member& m : members) fake::ExportModInfo(AddModule(m.file), &m.info, slot++);
  fake::ExportFaultingModInfo(AddModule("faulting.asi"));
  const std::vector<std::string> expected = {"kestrovan", "comenzi", "shorty", "Named"};
  EXPECT_EQ(CollectWelcomeLabels(), expected);
}

TEST_F(WelcomeTipTest, ManyMembersEndTheLineWithEtc) {
  std::vector<ModInfo> records(20);
  for (int i = 0; i < 20; ++i) {
    records[i] = ModInfo{1, "m", "member-name", nullptr, nullptr, nullptr, nullptr, nullptr, 0};
    fake::ExportModInfo(AddModule("m" + std::to_string(i) + ".asi"), &records[i], i + 1);
  }
  EXPECT_TRUE(RunFor(3100));
  ASSERT_EQ(g_suite.chat.size(), 1u);
  const std::string& line = g_suite.chat[0];
  EXPECT_LE(line.size(), kWelcomeLineLimit);
  // Equal labels are not merged. "kestrovan" and four times ", member-name" take 9 + 52 = 61
  // characters, and " etc." makes 66 of the 68. The whole line is 138 long.
  EXPECT_EQ(line.substr(line.size() - 5), " etc.");
  EXPECT_EQ(line.rfind(kStart + ": kestrovan, member-name, ", 0), 0u);
}

}  // namespace
}  // namespace kestrovan
