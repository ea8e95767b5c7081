// Bad client memory: every pointer the bridge follows, in turn, set to null, to an
// unmapped address and to values outside the accepted range; and client routines
// that fault. Each operation fails quietly and the process runs on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "samp/dialog.h"
#include "samp/session_identity.h"
#include "samp_standin.h"

namespace kestrovan::bench {
namespace {

using namespace standin_samp;

void IgnoreArguments(const char*) {}

uint32_t g_spoiledValue = 0;
const uint32_t g_unmapped = UnmappedAddress();

// Everything the bridge offers, run once; none of it may take the process down.
void RunEveryOperation(uint32_t dialog) {
  AddChatMessage("line", 0xFFFFFFFF);
  RegisterChatCommand("probe", IgnoreArguments);
  UpkeepChatCommands();
  SetChatWindowHidden(true);
  SetChatWindowHidden(false);
  UpkeepDialogHooks();
  DialogSnapshot snapshot;
  PollDialog(&snapshot);
  IsDialogActive();
  GetActiveDialogId();
  char buffer[64];
  GetDialogInputText(dialog, buffer, sizeof buffer);
  SetDialogInputText(dialog, "text");
  CloseDialogWithButton(dialog, 0);
  IsChatInputOpen();
  IsClientInputBusy();
  SetClientCursor(true);
  SetClientCursor(false);
  ResetGameMouse(true);
  char name[32];
  ReadLocalPlayerName(name, sizeof name);
  ReadSessionIdentityWith(ParseCommandLineText("gta_sa.exe -h host.ro"));
}

struct PointerCase {
  const char* name;
  // The address of the pointer to spoil, in the loaded client.
  std::function<uint32_t(const StandinClient&)> where;
  // What must fail (or stay empty) with the pointer spoiled.
  std::function<void(const StandinClient&)> check;
};

uint32_t Field(const StandinClient& c, Object o, uint32_t offset) { return AddressOf(c.Object(o)) + offset; }

void ExpectNoEditText(const StandinClient& c) {
  char buffer[64];
  const uint32_t dialog = AddressOf(c.Object(kDialogObject));
  EXPECT_FALSE(GetDialogInputText(dialog, buffer, sizeof buffer));
  EXPECT_FALSE(SetDialogInputText(dialog, "x"));
}

void ExpectNoLocalName(const StandinClient&) {
  char name[32];
  EXPECT_FALSE(ReadLocalPlayerName(name, sizeof name));
  EXPECT_EQ(ReadSessionIdentityWith(ParseCommandLineText("gta_sa.exe -h h.ro")).nickname, "");
}

const PointerCase kPointers[] = {
    {"dialogSlot", [](const StandinClient& c) { return c.Slot(kDialogObject); },
     [](const StandinClient&) {
       DialogSnapshot s;
       EXPECT_FALSE(PollDialog(&s));
       EXPECT_FALSE(IsDialogActive());
       EXPECT_EQ(GetActiveDialogId(), -1);
       // The readiness test only looks at the pointer: an accepted one that
       // faults still counts as ready, and the hooks go on the routines.
       const bool accepted = g_spoiledValue == g_unmapped;
       EXPECT_EQ(IsClientReady(), accepted);
       UpkeepDialogHooks();
       EXPECT_EQ(AreDialogHooksInstalled(), accepted);
     }},
    {"inputSlot", [](const StandinClient& c) { return c.Slot(kInputObject); },
     [](const StandinClient& c) {
       c.SetChatInputOpen(true);
       EXPECT_FALSE(IsChatInputOpen());
       EXPECT_FALSE(RegisterChatCommand("probe", IgnoreArguments));
       EXPECT_EQ(GetBridgeStatus().cmds, -1);
     }},
    {"gameSlot", [](const StandinClient& c) { return c.Slot(kGameObject); },
     [](const StandinClient& c) {
       SetClientCursor(true);
       EXPECT_EQ(c.CursorCallCount(), 0);
     }},
    {"netGameSlot", [](const StandinClient& c) { return c.Slot(kNetGameObject); },
     [](const StandinClient& c) {
       ExpectNoLocalName(c);
       EXPECT_EQ(ReadSessionIdentityWith(ParseCommandLineText("gta_sa.exe")).altServerKey, "");
     }},
    {"chatSlot", [](const StandinClient& c) { return c.Slot(kChatObject); },
     [](const StandinClient& c) {
       EXPECT_FALSE(AddChatMessage("line", 0xFFFFFFFF));
       SetChatWindowHidden(true);
       EXPECT_EQ(Read32(Field(c, kChatObject, 8)), 2u);
     }},
    {"dialog.editBox", [](const StandinClient& c) { return Field(c, kDialogObject, kDialogEditBox); },
     ExpectNoEditText},
    {"editBox.buffer", [](const StandinClient& c) { return Field(c, kEditBoxObject, kEditTextBuffer); },
     ExpectNoEditText},
    {"dialog.body", [](const StandinClient& c) { return Field(c, kDialogObject, kDialogBody); },
     [](const StandinClient&) {
       // Outside the accepted range the body is empty; a body that faults while
       // it is copied fails the poll.
       DialogSnapshot s;
       const bool polled = PollDialog(&s);
       EXPECT_EQ(polled, g_spoiledValue != g_unmapped);
       EXPECT_EQ(s.body, "");
     }},
    {"netGame.pools", [](const StandinClient& c) { return Field(c, kNetGameObject, 0x3CD); },
     ExpectNoLocalName},
    {"pools.playerPool", [](const StandinClient& c) { return Field(c, kPoolsObject, 0x18); },
     ExpectNoLocalName},
    {"playerPool.nameText", [](const StandinClient& c) { return Field(c, kPlayerPoolObject, 0x0A); },
     ExpectNoLocalName},
};

TEST(SampBadMemoryTest, EverySpoiledPointerFailsQuietly) {
  const uint32_t values[] = {0, g_unmapped, 0x0000FFFF, 0xFFFE0000};
  for (const PointerCase& p : kPointers) {
    for (uint32_t value : values) {
      SCOPED_TRACE(std::string(p.name) + " = " + std::to_string(value));
      StandinClient c;
      ASSERT_TRUE(c.Load("build1"));  // pools at 0x3CD, player pool at 0x18
      c.ShowDialog(1, 1, "Login", "Body", "OK");
      // A name only the text object holds, so the getter cannot stand in for it.
      c.SetLocalName("Long_Player_Name_Of_Sixteen", "");
      g_spoiledValue = value;
      Write32(p.where(c), value);
      p.check(c);
      RunEveryOperation(AddressOf(c.Object(kDialogObject)));
    }
  }
}

struct FaultCase {
  Routine routine;
  std::function<void(const StandinClient&)> check;
};

const FaultCase kFaults[] = {
    {kChatAdd, [](const StandinClient&) { EXPECT_FALSE(AddChatMessage("line", 0xFFFFFFFF)); }},
    {kAddCommand, [](const StandinClient&) { EXPECT_FALSE(RegisterChatCommand("probe", IgnoreArguments)); }},
    {kEditResize,
     [](const StandinClient& c) {
       c.SetEditCapacity(16);
       EXPECT_FALSE(SetDialogInputText(AddressOf(c.Object(kDialogObject)), "x"));
     }},
    {kNameGetter, ExpectNoLocalName},
    {kClose, [](const StandinClient& c) {
       EXPECT_FALSE(CloseDialogWithButton(AddressOf(c.Object(kDialogObject)), 1));
     }},
    {kSetCursorMode, [](const StandinClient& c) { SetClientCursor(true); }},
    {kRefreshInput, [](const StandinClient& c) { SetClientCursor(false); }},
};

TEST(SampBadMemoryTest, FaultingClientRoutinesFailTheirOperation) {
  for (const FaultCase& f : kFaults) {
    SCOPED_TRACE(static_cast<int>(f.routine));
    StandinClient c;
    ASSERT_TRUE(c.Load("build1"));
    c.ShowDialog(1, 1, "Login", "Body", "OK");
    c.SetLocalName("Name_That_Is_Far_Too_Long_For_It", "Getter");  // only the getter could answer
    c.SetFaulting(f.routine, true);
    f.check(c);
    RunEveryOperation(AddressOf(c.Object(kDialogObject)));
    EXPECT_EQ(c.Runs(f.routine), 0);  // the routine never got past its fault
  }
}

}  // namespace
}  // namespace kestrovan::bench
