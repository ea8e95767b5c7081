// The module among its suite siblings: its mod-info record, the close-all when its
// settings window opens, the cached list of self-describing members.
#include <gtest/gtest.h>

#include "suite_e2e_support.h"

namespace kestrovan::bench {
namespace {

TEST(SuiteModInfo, SiblingsFindOpenAndCloseTheModuleThroughItsRecord) {
  SuiteGame g;
  ASSERT_TRUE(g.Start({.members = {"Aurelia.asi"}})) << g.Error();
  const uint32_t record = g.OwnRecord();
  ASSERT_NE(record, 0u);
  EXPECT_EQ(g.OwnRecord(), record);  // one static record
  // The sibling finds the same record by name and by ordinal 2.
  EXPECT_EQ(g.Invoke("Aurelia.asi", "StandinMember_UseKestrovan 3"), record);
  EXPECT_EQ(g.Invoke("Aurelia.asi", "StandinMember_UseKestrovan 4"), record);

  const std::vector<uint8_t> bytes = g.Peek(record, 36);
  ASSERT_EQ(bytes.size(), 36u);
  EXPECT_EQ(SuiteGame::Word(bytes, 0), 1u);  // version
  EXPECT_EQ(g.PeekText(SuiteGame::Word(bytes, 4)), "kestrovan");
  EXPECT_EQ(g.PeekText(SuiteGame::Word(bytes, 8)), "Kestrovan");
  EXPECT_EQ(g.PeekText(SuiteGame::Word(bytes, 12)), "Kestrovan");
  EXPECT_EQ(SuiteGame::Word(bytes, 16), 0u);  // listed in the welcome tip
  for (size_t fn : {20u, 24u, 28u}) EXPECT_NE(SuiteGame::Word(bytes, fn), 0u) << fn;
  EXPECT_EQ(SuiteGame::Word(bytes, 32), 0u);

  EXPECT_EQ(g.Invoke("Aurelia.asi", "StandinMember_UseKestrovan 2"), 0u);  // closed
  EXPECT_EQ(g.Invoke("Aurelia.asi", "StandinMember_UseKestrovan 0"), 0u);  // open(-1, -1)
  ASSERT_TRUE(g.Frames(2)) << g.Error();
  EXPECT_EQ(g.Invoke("Aurelia.asi", "StandinMember_UseKestrovan 2"), 1u);
  // Opening asked the other members to close theirs, the caller included.
  EXPECT_EQ(g.Calls("Aurelia.asi"), "getmodinfo;close");
  EXPECT_EQ(g.Invoke("Aurelia.asi", "StandinMember_UseKestrovan 1"), 0u);
  ASSERT_TRUE(g.Frames(2)) << g.Error();
  EXPECT_EQ(g.Invoke("Aurelia.asi", "StandinMember_UseKestrovan 2"), 0u);
  // The record is the same after all that.
  EXPECT_EQ(g.Peek(record, 36), bytes);
}

TEST(SuiteModInfo, OpeningTheSettingsWindowClosesEveryOtherMembersWindow) {
  SuiteGame g;
  ASSERT_TRUE(g.Start({.siblings = {"Vorlets.asi", "Centrivo.asi"},
                       .members = {"Aurelia.asi", "Brisa_faultclose.asi", "Cora_v2.asi", "Dalia_nullopen.asi",
                                   "Elva_emptyname.asi", "Fara_faultinfo.asi", "Gaia_faultopen.asi",
                                   "Hana_unlisted.asi"},
                       // The welcome tip would ask the members for their records too.
                       .tesavoIni = "[General]\r\nShowChatTip=0\r\n"}))
      << g.Error();
  ASSERT_TRUE(g.FramesFor(600)) << g.Error();  // the chat commands are registered
  ASSERT_TRUE(g.Line("/kestrovan")) << g.Error();
  ASSERT_TRUE(g.Frames(1)) << g.Error();
  ASSERT_TRUE(g.WindowOpen());
  // The manager once (for page 12, not again for 11 or 13); Vorlets by name, never
  // through its record.
  // (Then the hub's first frame told the manager that a menu is up.)
  EXPECT_EQ(g.Calls("Centrivo.asi").rfind("close-centrivo;visible;", 0), 0u);
  EXPECT_EQ(g.Calls("Vorlets.asi"), "close");
  struct Expect {
    const char* module;
    const char* calls;
  };
  const Expect expected[] = {
      {"Aurelia.asi", "getmodinfo;close"},
      {"Brisa_faultclose.asi", "getmodinfo;close"},  // it faulted; the next were still asked
      {"Cora_v2.asi", "getmodinfo"},
      {"Dalia_nullopen.asi", "getmodinfo"},
      {"Elva_emptyname.asi", "getmodinfo"},
      {"Fara_faultinfo.asi", "getmodinfo"},
      {"Gaia_faultopen.asi", "getmodinfo;close"},
      {"Hana_unlisted.asi", "getmodinfo;close"},
  };
  for (const Expect& e : expected) EXPECT_EQ(g.Calls(e.module), e.calls) << e.module;

  // Within 2500 ms the list is the cached one: a member loaded now is not asked.
  ASSERT_TRUE(g.AddMemberFile("Ines.asi") && g.Load("Ines.asi")) << g.Error();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(g.Line("/kestrovan") && g.Frames(1)) << g.Error();  // close
    ASSERT_TRUE(g.Line("/kestrovan") && g.Frames(1)) << g.Error();  // open again
    EXPECT_EQ(g.Calls("Aurelia.asi"), round == 0 ? "close" : "getmodinfo;close");
    EXPECT_EQ(g.Calls("Ines.asi"), round == 0 ? "" : "getmodinfo;close");
    ASSERT_TRUE(g.Game().AdvanceClock(2501)) << g.Game().LastError();
  }
  EXPECT_TRUE(g.WindowOpen());
}

TEST(SuiteModInfo, MoreThanSixteenSelfDescribingModulesAreCutAtSixteen) {
  SuiteOptions options;
  // Loaded (alphabetically) before Kestrovan.asi, so the sixteen are all members.
  for (int i = 1; i <= 20; ++i) options.members.push_back("A" + std::to_string(100 + i) + ".asi");
  SuiteGame g;
  ASSERT_TRUE(g.Start(options)) << g.Error();
  ASSERT_TRUE(g.FramesFor(600) && g.Line("/kestrovan") && g.Frames(1)) << g.Error();
  int closed = 0;
  for (const std::string& m : options.members) {
    const std::string calls = g.Calls(m);
    EXPECT_EQ(calls.rfind("getmodinfo", 0), 0u) << m;
    if (calls.find("close") != std::string::npos) ++closed;
    // The first sixteen in the module list are asked; the rest are left out.
    EXPECT_EQ(calls.find("close") != std::string::npos, &m - &options.members[0] < 16) << m;
  }
  EXPECT_EQ(closed, 16);
}

}  // namespace
}  // namespace kestrovan::bench
