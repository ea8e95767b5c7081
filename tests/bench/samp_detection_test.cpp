// Detection and address resolution against the stand-in client of every build,
// loaded as a real module: each entry of the bridge's table must land on what the
// stand-in placed there, and entries missing from the table must be found in code.
#include <gtest/gtest.h>

#include "samp_standin.h"

namespace kestrovan::bench {
namespace {

using namespace standin_samp;

// The bridge's view of a client next to the stand-in's own layout.
void ExpectAddressesMatchLayout(const StandinClient& c, ClientBuild build) {
  const ClientAddresses& a = GetClientAddresses();
  EXPECT_EQ(a.dialogSlot, c.Slot(kDialogObject));
  EXPECT_EQ(a.inputSlot, c.Slot(kInputObject));
  EXPECT_EQ(a.gameSlot, c.Slot(kGameObject));
  EXPECT_EQ(a.netGameSlot, c.Slot(kNetGameObject));
  EXPECT_EQ(a.dialogShow, c.Routine(kShow));
  EXPECT_EQ(a.dialogClose, c.Routine(kClose));
  EXPECT_EQ(a.dialogHide, c.Routine(kHide));
  EXPECT_EQ(a.addCommand, c.Routine(kAddCommand));
  EXPECT_EQ(a.sendInput, c.Routine(kSendInput));
  EXPECT_EQ(a.setCursorMode, c.Routine(kSetCursorMode));
  EXPECT_EQ(a.refreshInputEnabling, c.Routine(kRefreshInput));
  EXPECT_EQ(a.localNameGetter, c.Routine(kNameGetter));
  EXPECT_EQ(a.editBufferResize, c.Routine(kEditResize));
  EXPECT_EQ(a.anchorRoutine, c.Anchor());
  const ChatEntries chat = ChatEntriesForBuild(build);
  EXPECT_EQ(chat.chatSlot != 0 ? c.Base() + chat.chatSlot : 0, c.Slot(kChatObject));
  EXPECT_EQ(chat.chatAddMessage != 0 ? c.Base() + chat.chatAddMessage : 0, c.Routine(kChatAdd));
}

TEST(SampDetectionTest, EveryClientFileGivesItsBuildAndAddresses) {
  for (const ClientCase& k : kKnownClients) {
    SCOPED_TRACE(k.folder);
    StandinClient c;
    ASSERT_TRUE(c.Load(k.folder));
    EXPECT_TRUE(IsClientLoaded());
    EXPECT_EQ(DetectClientBuild(), k.build);
    ResolveClientAddresses();
    ExpectAddressesMatchLayout(c, k.build);
    const ClientAddresses& a = GetClientAddresses();
    EXPECT_EQ(a.poolsOffset, KnownBuildAddresses(k.build).poolsOffset);
    EXPECT_EQ(a.playerPoolOffset, KnownBuildAddresses(k.build).playerPoolOffset);
  }
}

TEST(SampDetectionTest, BothFilesOfBuild3HaveTheSameEntries) {
  auto relative = [](const char* folder, ClientAddresses* out) {
    StandinClient c;
    ASSERT_TRUE(c.Load(folder));
    ResolveClientAddresses();
    *out = GetClientAddresses();
    uint32_t* fields = reinterpret_cast<uint32_t*>(out);
    for (size_t i = 0; i < sizeof *out / 4; ++i) {
      if (fields[i] >= c.Base()) fields[i] -= c.Base();
    }
  };
  ClientAddresses a, b;
  relative("build3a", &a);
  relative("build3b", &b);
  EXPECT_EQ(0, memcmp(&a, &b, sizeof a));
  EXPECT_NE(a.dialogShow, 0u);
}

// Build 7's table leaves five entries empty; the code scans and derivations
// fill all but refreshInputEnabling.
TEST(SampDetectionTest, Build7FindsItsMissingEntriesInCode) {
  StandinClient c;
  ASSERT_TRUE(c.Load("build7"));
  ResolveClientAddresses();
  const ClientAddresses& a = GetClientAddresses();
  EXPECT_EQ(a.anchorRoutine, c.Base() + kBuild7Anchor);
  EXPECT_EQ(a.dialogHide, c.Base() + kBuild7Hide);
  EXPECT_EQ(a.editBufferResize, c.Base() + kBuild7Resize);
  EXPECT_EQ(a.setCursorMode, c.Base() + kBuild7SetCursorMode);
  EXPECT_EQ(a.refreshInputEnabling, 0u);
}

TEST(SampDetectionTest, UnknownBuildScansAndDerives) {
  StandinClient c;
  ASSERT_TRUE(c.Load(kUnknownClient.folder));
  EXPECT_EQ(DetectClientBuild(), 0);
  ResolveClientAddresses();
  const ClientAddresses& a = GetClientAddresses();
  const uint32_t base = c.Base();
  EXPECT_EQ(a.anchorRoutine, base + kUnknownAnchor);
  EXPECT_EQ(a.dialogShow, base + kUnknownShow);
  EXPECT_EQ(a.dialogHide, base + kUnknownHide);
  EXPECT_EQ(a.dialogClose, base + kUnknownClosePrologue);  // 36 bytes before the P3 match
  EXPECT_EQ(a.editBufferResize, base + kUnknownResize);
  EXPECT_EQ(a.inputSlot, base + kUnknownInputSlot);
  EXPECT_EQ(a.gameSlot, base + kUnknownGameSlot);
  EXPECT_EQ(a.setCursorMode, base + kUnknownSetCursorMode);
  // No scan exists for these.
  EXPECT_EQ(a.dialogSlot, 0u);
  EXPECT_EQ(a.netGameSlot, 0u);
  EXPECT_EQ(a.addCommand, 0u);
  EXPECT_EQ(a.sendInput, 0u);
  EXPECT_EQ(a.localNameGetter, 0u);
  EXPECT_FALSE(IsClientReady());
  EXPECT_FALSE(AddChatMessage("hello", 0xFFFFFFFF));
  EXPECT_EQ(c.ChatLineCount(), 0);
}

// The unknown entry point is cached as 0: swapping in a known client later in the
// same process is not noticed.
TEST(SampDetectionTest, UnknownEntryPointIsCachedForTheProcess) {
  StandinClient c;
  ASSERT_TRUE(c.Load(kUnknownClient.folder));
  EXPECT_EQ(DetectClientBuild(), 0);
  ASSERT_TRUE(c.Load("build1", /*resetBridge=*/false));
  EXPECT_EQ(DetectClientBuild(), 0);
  ForgetClientDetection();
  EXPECT_EQ(DetectClientBuild(), 1);
}

TEST(SampDetectionTest, WithoutTheClientNothingIsCachedOrResolved) {
  ResetBridgeForTesting();
  ASSERT_EQ(GetModuleHandleA("samp.dll"), nullptr);
  EXPECT_FALSE(IsClientLoaded());
  EXPECT_EQ(DetectClientBuild(), 0);
  ResolveClientAddresses();
  EXPECT_EQ(GetClientAddresses().dialogShow, 0u);
  StandinClient c;
  ASSERT_TRUE(c.Load("build4", /*resetBridge=*/false));
  EXPECT_EQ(DetectClientBuild(), 4);  // the earlier 0 was not cached
}

}  // namespace
}  // namespace kestrovan::bench
