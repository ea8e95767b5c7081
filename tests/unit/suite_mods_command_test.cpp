/*
 * Runs the mods command against a fake Centrivo.asi and checks which of its two named exports gets
 * called, or that this module's own window is toggled when neither can be used. Each round resets
 * the fake world, adds the module with its exports, calls OnModsCommand and then reads the
 * counters in Member and g_suite. The reset has to come first, because those counters are shared
 * by the rounds.
 */
#include "suite/mods_command.h"

#include <gtest/gtest.h>

#include "fakes/fake_foreign_memory.h"
#include "fakes/fake_suite_services.h"

namespace kestrovan {
namespace {

using fake::g_suite;
using fake::Member;

TEST(ModsCommandTest, OpensTheManagersSettingsWhenItIsLoadedElseTogglesThisWindow) {
  struct Case {
    const char* what;
    bool manager, resume, openCentrivo;
    int resumeCalls, openCalls;
    bool toggled;
  };
  const Case cases[] = {
      {"no manager", false, false, false, 0, 0, true},
      {"manager with ResumeSettings", true, true, true, 1, 0, false},
      {"manager without ResumeSettings", true, false, true, 0, 1, false},
      {"manager without either export", true, false, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::ResetSuiteWorld();
    if (c.manager) {
      fake::FakeModule* m = fake::AddModule("Centrivo.asi");
      if (c.resume) m->exports["Tesavo_ResumeSettings"] = fake::NamedOpen(1);
      if (c.openCentrivo) m->exports["Tesavo_OpenCentrivoSettings"] = fake::NamedOpen(2);
    }
    EXPECT_EQ(IsSuiteManagerLoaded(), c.manager);
    OnModsCommand("whatever");
    EXPECT_EQ(Member(1).namedOpens, c.resumeCalls);
    EXPECT_EQ(Member(2).namedOpens, c.openCalls);
    // The position is checked only where an export ran: slot 1 stands for ResumeSettings, slot 2
    // for OpenCentrivoSettings. Both must get -1, -1.
    if (c.resumeCalls + c.openCalls > 0) {
      EXPECT_EQ(Member(c.resumeCalls ? 1 : 2).lastX, -1.0f);
      EXPECT_EQ(Member(c.resumeCalls ? 1 : 2).lastY, -1.0f);
    }
    EXPECT_EQ(g_suite.calls, c.toggled ? std::vector<std::string>{"toggle window"} : std::vector<std::string>{});
  }
}

void KV_CDECL FaultingResume(float, float) { throw fake::RoutineFault{}; }

// A faulting export counts as absent: the next one, or this module's window; the
// faulting one is not called again and is noted once.
TEST(ModsCommandTest, AFaultingManagerExportIsTreatedAsAbsentForTheRestOfTheRun) {
  for (const bool openCentrivo : {true, false}) {
    SCOPED_TRACE(openCentrivo ? "with OpenCentrivoSettings" : "ResumeSettings only");
    fake::ResetSuiteWorld();
    fake::FakeModule* m = fake::AddModule("Centrivo.asi");
    m->exports["Tesavo_ResumeSettings"] = reinterpret_cast<void*>(&FaultingResume);
    if (openCentrivo) m->exports["Tesavo_OpenCentrivoSettings"] = fake::NamedOpen(2);
    OnModsCommand("");
    OnModsCommand("");
    // Both commands must reach the fallback: two opens through slot 2 when that export exists,
    // otherwise two window toggles. One entry in exportFaults after two commands shows that the
    // second went straight to the fallback.
    EXPECT_EQ(Member(2).namedOpens, openCentrivo ? 2 : 0);
    const std::vector<std::string> toggles(openCentrivo ? 0 : 2, "toggle window");
    EXPECT_EQ(g_suite.calls, toggles);
    EXPECT_EQ(g_suite.exportFaults, std::vector<std::string>{"Tesavo_ResumeSettings"});
  }
}

}  // namespace
}  // namespace kestrovan
