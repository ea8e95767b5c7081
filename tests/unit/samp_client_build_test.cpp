#include "samp/client_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fakes/fake_samp_client.h"

namespace kestrovan {
namespace {

using fake::kClientBase;

TEST(ClientBuildTest, EntryPointsMapToBuilds) {
  const struct {
    uint32_t entryPoint;
    ClientBuild build;
  } rows[] = {{0x31DF13, 1}, {0x3195DD, 2}, {0xCC490, 3}, {0xCC4D0, 3}, {0xCBCB0, 4},
              {0xCBCD0, 5},  {0xCBC90, 6},  {0xFDB60, 7}, {0xCC491, 0}, {0, 0},
              {0xFFFFFFFF, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.entryPoint);
    EXPECT_EQ(BuildFromEntryPoint(row.entryPoint), row.build);
  }
}

TEST(ClientBuildTest, EveryKnownBuildResolvesItsColumnRelocated) {
  for (int build = 1; build <= 7; ++build) {
    SCOPED_TRACE(build);
    fake::LoadFakeClient(fake::EntryPointOf(build));
    ResolveClientAddresses();
    EXPECT_EQ(DetectClientBuild(), build);
    const ClientAddresses table = KnownBuildAddresses(build);
    const ClientAddresses& a = GetClientAddresses();
    auto relocated = [](uint32_t rva) { return rva == 0 ? 0 : rva + kClientBase; };
    EXPECT_EQ(a.dialogSlot, relocated(table.dialogSlot));
    EXPECT_EQ(a.inputSlot, relocated(table.inputSlot));
    EXPECT_EQ(a.sendInput, relocated(table.sendInput));
    EXPECT_EQ(a.dialogClose, relocated(table.dialogClose));
    EXPECT_EQ(a.localNameGetter, relocated(table.localNameGetter));
    EXPECT_EQ(a.poolsOffset, table.poolsOffset);  // offsets are never relocated
    EXPECT_EQ(a.playerPoolOffset, table.playerPoolOffset);
  }
}

TEST(ClientBuildTest, TableFactsBetweenBuilds) {
  // Both build 3 files resolve to the same entries.
  fake::LoadFakeClient(0xCC4D0);
  ResolveClientAddresses();
  const ClientAddresses second = GetClientAddresses();
  fake::LoadFakeClient(0xCC490);
  ResolveClientAddresses();
  EXPECT_EQ(std::memcmp(&second, &GetClientAddresses(), sizeof second), 0);

  const ClientAddresses b4 = KnownBuildAddresses(4), b5 = KnownBuildAddresses(5);
  EXPECT_EQ(b4.dialogSlot, b5.dialogSlot);
  EXPECT_EQ(b4.inputSlot, b5.inputSlot);
  EXPECT_EQ(b4.gameSlot, b5.gameSlot);
  EXPECT_EQ(b4.netGameSlot, b5.netGameSlot);
  EXPECT_NE(b4.addCommand, b5.addCommand);
  EXPECT_NE(b4.dialogShow, b5.dialogShow);
  EXPECT_EQ(ChatEntriesForBuild(4).chatSlot, ChatEntriesForBuild(5).chatSlot);
  EXPECT_EQ(ChatEntriesForBuild(0).chatSlot, 0u);
  EXPECT_EQ(KnownBuildAddresses(8).dialogSlot, 0u);
  for (int build : {2, 4, 5}) EXPECT_EQ(KnownBuildAddresses(build).localNameGetter, 0u);
}

TEST(ScanPatternTest, Boundaries) {
  const uint8_t pattern[] = {0xAA, 0xBB, 0xCC};
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* mask;
    long expected;  // offset, -1 = none
  } rows[] = {
      {"at the start", {0xAA, 0xBB, 0xCC, 0x00}, "xxx", 0},
      {"at the last position", {0x00, 0x00, 0xAA, 0xBB, 0xCC}, "xxx", 2},
      {"cut by the end", {0x00, 0x00, 0x00, 0xAA, 0xBB}, "xxx", -1},
      {"shorter than the pattern", {0xAA, 0xBB}, "xxx", -1},
      {"first of two", {0xAA, 0xBB, 0xCC, 0xAA, 0xBB, 0xCC}, "xxx", 0},
      {"wildcard byte", {0x00, 0xAA, 0x12, 0xCC}, "x?x", 1},
      {"near miss", {0xAA, 0xBB, 0xCD}, "xxx", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const uint8_t* hit = ScanPattern(row.bytes.data(), row.bytes.size(), pattern, row.mask, 3);
    EXPECT_EQ(hit == nullptr ? -1 : hit - row.bytes.data(), row.expected);
  }
  EXPECT_EQ(ScanPattern(nullptr, 10, pattern, "xxx", 3), nullptr);
  const uint8_t one[] = {0xAA};
  EXPECT_EQ(ScanPattern(one, 0, pattern, "xxx", 3), nullptr);
}

// An unknown build's code holding the four patterns and the bytes the
// derivations read.
class UnknownBuildTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kAnchor = kClientBase + 0x20000;
  static constexpr uint32_t kShow = kClientBase + 0x30000;
  static constexpr uint32_t kHide = kClientBase + 0x31000;
  static constexpr uint32_t kCloseMatch = kClientBase + 0x40040;
  static constexpr uint32_t kResize = kClientBase + 0x2AFFF4;  // last position
  static constexpr uint32_t kCursor = kClientBase + 0x50000;

  void SetUp() override {
    fake::LoadFakeClient(0x12345);
    fake::PutBytes(kAnchor, {0x83, 0xEC, 0x14, 0x53, 0x55, 0x56, 0x57, 0x8B, 0xF9, 0x8B, 0x47,
                             0x28, 0x85, 0xC0});
    fake::Put8(kAnchor + 0x14, 0xA1);
    fake::Put32(kAnchor + 0x15, kClientBase + 0x2ACA14);
    fake::PutBytes(kAnchor + 0x36, {0x8B, 0x0D});
    fake::Put32(kAnchor + 0x38, kClientBase + 0x2ACA3C);
    fake::Put8(kAnchor + 0x40, 0xE8);
    fake::Put32(kAnchor + 0x41, kCursor - (kAnchor + 0x45));
    fake::PutBytes(kShow, {0x83, 0xEC, 0x10, 0x53, 0x56, 0x57, 0x8B, 0x7C, 0x24, 0x20, 0x33,
                           0xDB, 0x3B, 0xFB, 0x8B, 0xF1, 0x7D, 0x17, 0x39, 0x5E, 0x28});
    fake::Put8(kShow + 0x1B, 0xE8);
    fake::Put32(kShow + 0x1C, kHide - (kShow + 0x20));
    fake::PutBytes(kCloseMatch, {0x81, 0xEC, 0xB0, 0x01, 0x00, 0x00, 0x53, 0x56, 0x8B, 0xF1,
                                 0x8B, 0x46, 0x28, 0x85, 0xC0});
    fake::PutBytes(kResize, {0x51, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x04, 0x3D, 0xFF, 0xFF, 0x00, 0x00});
  }
  void PutClosePrologue(uint32_t back) {
    fake::PutBytes(kCloseMatch - back, {0x55, 0x8B, 0xEC, 0x83, 0xE4, 0xF8});
  }
};

TEST_F(UnknownBuildTest, ScansAndDerivationsFindTheirEntries) {
  PutClosePrologue(20);
  ResolveClientAddresses();
  const ClientAddresses& a = GetClientAddresses();
  EXPECT_EQ(DetectClientBuild(), 0);
  EXPECT_EQ(a.anchorRoutine, kAnchor);
  EXPECT_EQ(a.dialogShow, kShow);
  EXPECT_EQ(a.dialogHide, kHide);
  EXPECT_EQ(a.dialogClose, kCloseMatch - 20);
  EXPECT_EQ(a.editBufferResize, kResize);
  EXPECT_EQ(a.inputSlot, kClientBase + 0x2ACA14);
  EXPECT_EQ(a.gameSlot, kClientBase + 0x2ACA3C);
  EXPECT_EQ(a.setCursorMode, kCursor);
  // No scan exists for these.
  EXPECT_EQ(a.dialogSlot, 0u);
  EXPECT_EQ(a.sendInput, 0u);
  EXPECT_EQ(a.refreshInputEnabling, 0u);
}

TEST_F(UnknownBuildTest, ClosePrologueIsSearchedAtMost36BytesBack) {
  const struct {
    uint32_t back;
    bool found;
  } rows[] = {{6, true}, {36, true}, {37, false}};  // nearer ones would overlap the match
  for (const auto& row : rows) {
    SCOPED_TRACE(row.back);
    SetUp();
    PutClosePrologue(row.back);
    ResolveClientAddresses();
    EXPECT_EQ(GetClientAddresses().dialogClose, row.found ? kCloseMatch - row.back : 0u);
  }
}

TEST_F(UnknownBuildTest, DerivationsNeedTheirOpcodes) {
  fake::Put8(kAnchor + 0x14, 0x90);
  fake::Put8(kAnchor + 0x37, 0x90);
  fake::Put8(kAnchor + 0x40, 0x90);
  fake::Put8(kShow + 0x1B, 0x90);
  ResolveClientAddresses();
  const ClientAddresses& a = GetClientAddresses();
  EXPECT_EQ(a.inputSlot, 0u);
  EXPECT_EQ(a.gameSlot, 0u);
  EXPECT_EQ(a.setCursorMode, 0u);
  EXPECT_EQ(a.dialogHide, 0u);
}

TEST_F(UnknownBuildTest, UnresolvedBuildRetriesOnlyMissingEntries) {
  ResolveClientAddresses();
  EXPECT_EQ(GetClientAddresses().dialogClose, 0u);  // no prologue yet
  PutClosePrologue(8);
  ResolveClientAddresses();  // dialogSlot stays 0, so resolution is repeated
  EXPECT_EQ(GetClientAddresses().dialogClose, kCloseMatch - 8);
}

TEST(ClientBuildTest, Build7ScansAndDerivesItsMissingEntries) {
  fake::LoadFakeClient(fake::EntryPointOf(7));
  const uint32_t anchor = kClientBase + 0x1234;
  fake::PutBytes(anchor, {0x83, 0xEC, 0x14, 0x53, 0x55, 0x56, 0x57, 0x8B, 0xF9, 0x8B, 0x47, 0x28,
                          0x85, 0xC0});
  fake::Put8(anchor + 0x40, 0xE8);
  fake::Put32(anchor + 0x41, 0x100);
  const uint32_t show = kClientBase + 0x6FA50;
  fake::Put8(show + 0x1B, 0xE8);
  fake::Put32(show + 0x1C, 0x40);
  ResolveClientAddresses();
  const ClientAddresses& a = GetClientAddresses();
  EXPECT_EQ(a.anchorRoutine, anchor);
  EXPECT_EQ(a.setCursorMode, anchor + 0x45 + 0x100);
  EXPECT_EQ(a.dialogHide, show + 0x20 + 0x40);
  EXPECT_EQ(a.refreshInputEnabling, 0u);
  EXPECT_EQ(a.inputSlot, kClientBase + 0x2ACA14);  // the table's value is kept
}

TEST(ClientBuildTest, UnknownEntryPointIsCachedAsZero) {
  fake::LoadFakeClient(0xABCDE);
  EXPECT_EQ(DetectClientBuild(), 0);
  fake::Put32(kClientBase + fake::kPeOffset + 0x28, fake::EntryPointOf(1));
  EXPECT_EQ(DetectClientBuild(), 0);  // the loaded client is read once
}

TEST(ClientBuildTest, DamagedOrMissingHeadersAreRetried) {
  fake::LoadFakeClient(fake::EntryPointOf(2));
  fake::Put16(kClientBase, 0);
  EXPECT_EQ(DetectClientBuild(), 0);
  fake::Put16(kClientBase, 0x5A4D);
  fake::Put32(kClientBase + 0x3C, 0x7FFFFFF0);  // PE header outside the image
  EXPECT_EQ(DetectClientBuild(), 0);
  fake::Put32(kClientBase + 0x3C, fake::kPeOffset);
  EXPECT_EQ(DetectClientBuild(), 2);

  fake::LoadFakeClient(fake::EntryPointOf(2));
  fake::g_world.modules.clear();
  EXPECT_EQ(DetectClientBuild(), 0);
  ResolveClientAddresses();
  EXPECT_EQ(GetClientAddresses().dialogSlot, 0u);
  EXPECT_FALSE(IsClientLoaded());
}

TEST(ClientBuildTest, CodeSectionShorterThanAPatternFindsNothing) {
  fake::LoadFakeClient(0x1, 10);
  fake::PutBytes(kClientBase + fake::kTextRva, {0x51, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x04, 0x3D, 0xFF, 0xFF});
  ResolveClientAddresses();
  EXPECT_EQ(GetClientAddresses().editBufferResize, 0u);
}

}  // namespace
}  // namespace kestrovan
