#include "samp/client_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "fakes/fake_samp_client.h"
#include "samp/chat.h"

namespace kestrovan {
namespace {

using fake::kClientBase;

TEST(ClientBuildTest, EntryPointsMapToBuildsAndTheirPublicVersions) {
  const struct {
    uint32_t entryPoint;
    ClientBuild build;
    const char* version;
  } rows[] = {{0x31DF13, 1, "0.3.7-R1"}, {0x3195DD, 2, "0.3.7-R2"}, {0xCC490, 3, "0.3.7-R3"},
              {0xCC4D0, 3, "0.3.7-R3-1"}, {0xCBCB0, 4, "0.3.7-R4"},  {0xCBCD0, 5, "0.3.7-R4-2"},
              {0xCBC90, 6, "0.3.7-R5"},  {0xFDB60, 7, "0.3.DL-R1"}, {0xCC491, 0, nullptr},
              {0, 0, nullptr},           {0xFFFFFFFF, 0, nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.entryPoint);
    EXPECT_EQ(BuildFromEntryPoint(row.entryPoint), row.build);
    if (row.version == nullptr) {
      EXPECT_EQ(ClientVersionName(row.entryPoint), nullptr);
    } else {
      EXPECT_STREQ(ClientVersionName(row.entryPoint), row.version);
    }
  }
}

// The status the log line is made of names the client version that was found:
// each of build 3's two files by its own name.
TEST(ClientBuildTest, TheStatusNamesTheDetectedClientVersion) {
  const struct {
    uint32_t entryPoint;
    const char* version;
  } rows[] = {{0xCC490, "0.3.7-R3"}, {0xCC4D0, "0.3.7-R3-1"}, {0xFDB60, "0.3.DL-R1"}, {0xCC491, nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.entryPoint);
    fake::LoadFakeClient(row.entryPoint);
    DetectClientBuild();
    const BridgeStatus status = GetBridgeStatus();
    if (row.version == nullptr) {
      EXPECT_EQ(status.client, nullptr);
    } else {
      EXPECT_STREQ(status.client, row.version);
    }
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
    // Zero means the build has no such entry and must survive relocation as zero. Adding the base
    // would turn it into the image's own start, which looks like a usable address.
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
  // Copied by value, because the reference from GetClientAddresses shows the state that the next
  // resolve overwrites.
  const ClientAddresses second = GetClientAddresses();
  fake::LoadFakeClient(0xCC490);
  ResolveClientAddresses();
  EXPECT_EQ(std::memcmp(&second, &GetClientAddresses(), sizeof second), 0);

  // Builds 4 and 5 share their data slots but not their routines, so taking one for the other
  // would read the right objects and call the wrong code.
  const ClientAddresses b4 = KnownBuildAddresses(4), b5 = KnownBuildAddresses(5);
  EXPECT_EQ(b4.dialogSlot, b5.dialogSlot);
  EXPECT_EQ(b4.inputSlot, b5.inputSlot);
  EXPECT_EQ(b4.gameSlot, b5.gameSlot);
  EXPECT_EQ(b4.netGameSlot, b5.netGameSlot);
  EXPECT_NE(b4.addCommand, b5.addCommand);
  EXPECT_NE(b4.dialogShow, b5.dialogShow);
  EXPECT_EQ(ChatEntriesForBuild(4).chatSlot, ChatEntriesForBuild(5).chatSlot);
  EXPECT_EQ(ChatEntriesForBuild(0).chatSlot, 0u);
  // Build numbers outside the table, here 0 and 8, give zero entries rather than a neighbour's.
  EXPECT_EQ(KnownBuildAddresses(8).dialogSlot, 0u);
  for (int build : {2, 4, 5}) EXPECT_EQ(KnownBuildAddresses(build).localNameGetter, 0u);
}

TEST(ScanPatternTest, Boundaries) {
  const uint8_t pattern[] = {0xAA, 0xBB, 0xCC};
  // In the mask, 'x' demands the pattern's byte and '?' accepts whatever is there: "x?x" matches
  // AA 12 CC although the pattern's middle byte is BB.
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
    // Offset 0 is a real hit, so no match needs a value of its own, -1. In the second row the last
    // possible start is 5 - 3 = 2.
    EXPECT_EQ(hit == nullptr ? -1 : hit - row.bytes.data(), row.expected);
  }
  // A null start is refused even with a non-zero size, and a size of zero gives no match.
  EXPECT_EQ(ScanPattern(nullptr, 10, pattern, "xxx", 3), nullptr);
  const uint8_t one[] = {0xAA};
  EXPECT_EQ(ScanPattern(one, 0, pattern, "xxx", 3), nullptr);
}

// The client's four patterns and one with wildcards, each against generated code:
// the vector scan must give the byte-by-byte scan's answer everywhere.
class ScanDifferentialTest : public ::testing::Test {
 protected:
  struct Pattern {
    std::vector<uint8_t> bytes;
    const char* mask;
  };
  // The lengths are 14, 21, 15, 12 and 8 bytes, so one pattern is longer than a 16-byte SSE2
  // vector and the others fit inside it.
  const std::vector<Pattern> patterns_ = {
      {{0x83, 0xEC, 0x14, 0x53, 0x55, 0x56, 0x57, 0x8B, 0xF9, 0x8B, 0x47, 0x28, 0x85, 0xC0},
       "xxxxxxxxxxxxxx"},
      {{0x83, 0xEC, 0x10, 0x53, 0x56, 0x57, 0x8B, 0x7C, 0x24, 0x20, 0x33, 0xDB, 0x3B, 0xFB, 0x8B,
        0xF1, 0x7D, 0x17, 0x39, 0x5E, 0x28},
       "xxxxxxxxxxxxxxxxxxxxx"},
      {{0x81, 0xEC, 0xB0, 0x01, 0x00, 0x00, 0x53, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x28, 0x85, 0xC0},
       "xxxxxxxxxxxxxxx"},
      {{0x51, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x04, 0x3D, 0xFF, 0xFF, 0x00, 0x00}, "xxxxxxxxxxxx"},
      {{0x8B, 0x0D, 0x00, 0x00, 0x00, 0x00, 0xE8, 0x90}, "xx????xx"},
  };
  // The fixed seed gives the same sections on each run, so a failing size and offset can be
  // reproduced.
  std::mt19937 rng_{20261222};

  // Code-like noise with pieces of the pattern planted in it: prefixes, suffixes
  // and middles, so near-matches overlap each other and the real match.
  std::vector<uint8_t> Section(size_t size, const Pattern& p) {
    static const uint8_t common[] = {0x83, 0xEC, 0x8B, 0x51, 0x56, 0x81, 0x55, 0xE8, 0x00, 0xFF};
    std::vector<uint8_t> b(size);
    // About a third of the bytes come from the common list, which makes chance matches of a
    // pattern's first bytes frequent.
    for (auto& x : b) x = (rng_() % 3 == 0) ? common[rng_() % 10] : static_cast<uint8_t>(rng_());
    const size_t n = p.bytes.size();
    for (size_t pieces = size / 8; pieces > 0; --pieces) {
      // A piece has at least one byte and can be the whole pattern. With n = 8 and from = 5, `to`
      // falls between 6 and 8. `size` must not be zero, since `at` is taken modulo it.
      const size_t from = rng_() % n, to = from + 1 + rng_() % (n - from);
      const size_t at = rng_() % size;
      // Pieces that run past the end are clipped, which leaves patterns cut off by the section's
      // end.
      for (size_t k = from; k < to && at + k - from < size; ++k) b[at + k - from] = p.bytes[k];
      if (rng_() % 4 == 0 && at < size) b[at] ^= 0x01;  // a near-match that breaks at its start
    }
    return b;
  }
  // Does not check bounds: at + pattern length must not exceed the vector's size. Wildcard
  // positions are written too, which does no harm to the match.
  void Plant(std::vector<uint8_t>& b, size_t at, const Pattern& p) {
    std::copy(p.bytes.begin(), p.bytes.end(), b.begin() + static_cast<long>(at));
  }
  // The scan starts `offset` bytes into the vector, and the result counts from there, not from the
  // vector's start. Fast counts the same way, so the two can be compared directly.
  long Plain(const std::vector<uint8_t>& b, size_t offset, const Pattern& p) {
    const uint8_t* hit = ScanPatternPlain(b.data() + offset, b.size() - offset, p.bytes.data(),
                                          p.mask, p.bytes.size());
    return hit == nullptr ? -1 : hit - (b.data() + offset);
  }
  // The scan with vectors up to `vectors_` wide.
  long Fast(const std::vector<uint8_t>& b, size_t offset, const Pattern& p) {
    const uint8_t* hit = ScanPatternUsing(vectors_, b.data() + offset, b.size() - offset,
                                          p.bytes.data(), p.mask, p.bytes.size());
    return hit == nullptr ? -1 : hit - (b.data() + offset);
  }
  // Each width this processor has.
  std::vector<ScanVectors> Widths() const {
    std::vector<ScanVectors> widths;
    for (ScanVectors v : {ScanVectors::Sse2, ScanVectors::Avx2}) {
      // Relies on the enumerators being ordered from narrow to wide.
      if (v <= WidestScanVectors()) widths.push_back(v);
    }
    return widths;
  }
  // Every pattern with every width.
  std::vector<std::pair<ScanVectors, Pattern>> Cases() const {
    std::vector<std::pair<ScanVectors, Pattern>> cases;
    for (ScanVectors width : Widths()) {
      for (const Pattern& p : patterns_) cases.emplace_back(width, p);
    }
    return cases;
  }
  // Set for each case before Fast is called; the initial Plain is not among the widths that
  // Widths() returns.
  ScanVectors vectors_ = ScanVectors::Plain;
};

TEST_F(ScanDifferentialTest, VectorScanAgreesWithThePlainScan) {
  // Without a width the loop below would have no cases and the test would pass having compared
  // nothing.
  ASSERT_FALSE(Widths().empty()) << "no vector scan on this processor";
  for (const auto& [width, p] : Cases()) {
    vectors_ = width;
    const size_t n = p.bytes.size();
    SCOPED_TRACE("pattern of " + std::to_string(n) + " bytes, vectors " +
                 std::to_string(static_cast<int>(width)));
    // Every size around the pattern length and the vector widths, then larger ones;
    // every start offset inside a vector, so no end falls on a multiple of 16.
    std::vector<size_t> sizes;
    for (size_t size = 1; size <= n + 80; ++size) sizes.push_back(size);
    for (size_t size : {255u, 1000u, 4097u, 65537u}) sizes.push_back(size);
    for (size_t size : sizes) {
      // Sizes above 1000 use offsets 0, 5, 10 and 15 to save time; the smaller ones use all
      // sixteen.
      for (size_t offset = 0; offset < 16; offset += (size > 1000 ? 5 : 1)) {
        SCOPED_TRACE("size " + std::to_string(size) + " offset " + std::to_string(offset));
        // The extra `offset` bytes in front leave exactly `size` bytes to scan.
        std::vector<uint8_t> b = Section(size + offset, p);
        // Whether the noise holds a match is left to chance, so agreement is all that can be asked
        // here, including agreement on -1.
        ASSERT_EQ(Fast(b, offset, p), Plain(b, offset, p));
        // Leaving here also keeps the unsigned size - n below from wrapping around.
        if (size < n) {
          EXPECT_EQ(Fast(b, offset, p), -1);
          continue;
        }
        const size_t last = size - n;
        // A match at the last position guarantees a hit, but the noise may hold an earlier one, so
        // the test asks for some hit and for agreement, not for `last`.
        Plant(b, offset + last, p);
        ASSERT_EQ(Fast(b, offset, p), Plain(b, offset, p));
        ASSERT_NE(Fast(b, offset, p), -1);
        // Nothing can come before offset 0, so here the exact answer is known for both scans.
        Plant(b, offset, p);
        ASSERT_EQ(Fast(b, offset, p), 0);
        ASSERT_EQ(Plain(b, offset, p), 0);
      }
    }
  }
}

TEST_F(ScanDifferentialTest, OnlyTheMatchAtTheLastPositionIsFound) {
  for (const auto& [width, p] : Cases()) {
    vectors_ = width;
    const size_t n = p.bytes.size();
    for (size_t size = n; size <= n + 80; ++size) {
      SCOPED_TRACE("size " + std::to_string(size));
      // A section that holds nothing of the pattern but its bytes one short of whole.
      std::vector<uint8_t> b(size, 0xCC);
      for (size_t at = 0; at + n <= size; at += n) {
        Plant(b, at, p);
        // Each copy is wrong in its last byte alone, so a scan that stops comparing early reports
        // it. With n = 14 and size 30, broken copies lie at 0 and 14; the whole one then goes to
        // 16, over part of the second, and 16 is the answer.
        b[at + n - 1] ^= 0x40;
      }
      EXPECT_EQ(Fast(b, 0, p), -1);
      Plant(b, size - n, p);
      EXPECT_EQ(Fast(b, 0, p), static_cast<long>(size - n));
    }
  }
}

// An unknown build's code holding the four patterns and the bytes the
// derivations read.
class UnknownBuildTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kAnchor = kClientBase + 0x20000;
  static constexpr uint32_t kShow = kClientBase + 0x30000;
  static constexpr uint32_t kHide = kClientBase + 0x31000;
  // This is where the pattern lies, inside the routine. The entry expected for dialogClose is the
  // prologue found by searching backwards from here.
  static constexpr uint32_t kCloseMatch = kClientBase + 0x40040;
  static constexpr uint32_t kResize = kClientBase + 0x2AFFF4;  // last position
  static constexpr uint32_t kCursor = kClientBase + 0x50000;

  void SetUp() override {
    // No known build has this entry point, so the table contributes nothing and each address must
    // come from the code bytes below.
    fake::LoadFakeClient(0x12345);
    fake::PutBytes(kAnchor, {0x83, 0xEC, 0x14, 0x53, 0x55, 0x56, 0x57, 0x8B, 0xF9, 0x8B, 0x47,
                             0x28, 0x85, 0xC0});
    // A1 loads eax from an absolute address, whose four bytes follow the opcode; that operand
    // becomes inputSlot.
    fake::Put8(kAnchor + 0x14, 0xA1);
    fake::Put32(kAnchor + 0x15, kClientBase + 0x2ACA14);
    // 8B 0D loads ecx from an absolute address. The opcode takes two bytes, so the operand for
    // gameSlot starts at 0x38.
    fake::PutBytes(kAnchor + 0x36, {0x8B, 0x0D});
    fake::Put32(kAnchor + 0x38, kClientBase + 0x2ACA3C);
    fake::Put8(kAnchor + 0x40, 0xE8);
    // E8 is a call whose operand counts from the next instruction, 0x40 + 5 = 0x45 into the
    // routine. Here that is 0x50000 - 0x20045 = 0x2FFBB.
    fake::Put32(kAnchor + 0x41, kCursor - (kAnchor + 0x45));
    fake::PutBytes(kShow, {0x83, 0xEC, 0x10, 0x53, 0x56, 0x57, 0x8B, 0x7C, 0x24, 0x20, 0x33,
                           0xDB, 0x3B, 0xFB, 0x8B, 0xF1, 0x7D, 0x17, 0x39, 0x5E, 0x28});
    fake::Put8(kShow + 0x1B, 0xE8);
    // Another relative call, this time ending at 0x20, so the operand is 0x31000 - 0x30020 =
    // 0xFE0.
    fake::Put32(kShow + 0x1C, kHide - (kShow + 0x20));
    fake::PutBytes(kCloseMatch, {0x81, 0xEC, 0xB0, 0x01, 0x00, 0x00, 0x53, 0x56, 0x8B, 0xF1,
                                 0x8B, 0x46, 0x28, 0x85, 0xC0});
    fake::PutBytes(kResize, {0x51, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x04, 0x3D, 0xFF, 0xFF, 0x00, 0x00});
  }
  // Writes the six-byte prologue `back` bytes before the match. SetUp leaves it out, so each test
  // decides whether and where one exists.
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
    // Loading the client again removes the previous row's prologue and makes the next resolve
    // search afresh.
    SetUp();
    PutClosePrologue(row.back);
    ResolveClientAddresses();
    EXPECT_EQ(GetClientAddresses().dialogClose, row.found ? kCloseMatch - row.back : 0u);
  }
}

TEST_F(UnknownBuildTest, DerivationsNeedTheirOpcodes) {
  // These bytes lie behind the patterns, so the scans still hit and the operands stay valid; the
  // changed opcodes alone must stop the derivations. For gameSlot the second byte of 8B 0D is
  // changed, so checking the first is not enough.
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

TEST_F(UnknownBuildTest, OneClientImageIsSearchedOnce) {
  ResolveClientAddresses();
  EXPECT_EQ(GetClientAddresses().dialogClose, 0u);  // no prologue
  // dialogSlot stays 0, so resolution is repeated, but the same image's code is
  // not searched again.
  fake::g_world.reads.clear();
  for (int i = 0; i < 3; ++i) ResolveClientAddresses();
  EXPECT_FALSE(fake::WasRead(kClientBase + fake::kTextRva)) << "searched again";
  EXPECT_EQ(GetClientAddresses().dialogClose, 0u);
}

TEST_F(UnknownBuildTest, AClientAtAnotherBaseIsSearchedForTheMissingEntries) {
  ResolveClientAddresses();
  ASSERT_EQ(GetClientAddresses().dialogClose, 0u);
  // The same client loaded again elsewhere, this time with the close routine's prologue.
  constexpr uint32_t kMoved = 0x20000000u;
  // Written before the image is copied, so that the copy at the new base has the prologue as well.
  PutClosePrologue(8);
  fake::g_world.regions[kMoved] = fake::g_world.regions[kClientBase];
  fake::g_world.modules["samp.dll"] = kMoved;
  ResolveClientAddresses();
  const ClientAddresses& a = GetClientAddresses();
  // The entry keeps its offset in the image, 0x40040 - 8 = 0x40038, and is reported at the new
  // base as 0x20040038.
  EXPECT_EQ(a.dialogClose, kCloseMatch - 8 - kClientBase + kMoved);
}

TEST_F(UnknownBuildTest, ASearchCutShortByAFaultIsRepeated) {
  std::vector<uint8_t>& image = fake::g_world.regions[kClientBase];
  // A full copy, because `image` is a reference and the resize below cuts the fake client's own
  // memory.
  const std::vector<uint8_t> whole = image;
  image.resize(image.size() - 0x1000);  // the code's last page unreadable
  ResolveClientAddresses();
  EXPECT_EQ(GetClientAddresses().editBufferResize, 0u);  // P4's chunk reaches that page
  fake::g_world.regions[kClientBase] = whole;
  // The base has not changed, so finding the entry now shows that an interrupted search is not
  // remembered as done.
  ResolveClientAddresses();
  EXPECT_EQ(GetClientAddresses().editBufferResize, kResize);
}

TEST(ClientBuildTest, Build7ScansAndDerivesItsMissingEntries) {
  fake::LoadFakeClient(fake::EntryPointOf(7));
  const uint32_t anchor = kClientBase + 0x1234;
  fake::PutBytes(anchor, {0x83, 0xEC, 0x14, 0x53, 0x55, 0x56, 0x57, 0x8B, 0xF9, 0x8B, 0x47, 0x28,
                          0x85, 0xC0});
  fake::Put8(anchor + 0x40, 0xE8);
  fake::Put32(anchor + 0x41, 0x100);
  // No pattern is planted here: dialogShow comes from the table, and dialogHide is derived from it
  // just as from a scanned address.
  const uint32_t show = kClientBase + 0x6FA50;
  fake::Put8(show + 0x1B, 0xE8);
  fake::Put32(show + 0x1C, 0x40);
  ResolveClientAddresses();
  const ClientAddresses& a = GetClientAddresses();
  EXPECT_EQ(a.anchorRoutine, anchor);
  // The call ends at 0x45 and its operand is 0x100, so the target is 0x1234 + 0x45 + 0x100 =
  // 0x1379 from the base.
  EXPECT_EQ(a.setCursorMode, anchor + 0x45 + 0x100);
  EXPECT_EQ(a.dialogHide, show + 0x20 + 0x40);
  EXPECT_EQ(a.refreshInputEnabling, 0u);
  EXPECT_EQ(a.inputSlot, kClientBase + 0x2ACA14);  // the table's value is kept
}

TEST(ClientBuildTest, UnknownEntryPointIsCachedAsZero) {
  fake::LoadFakeClient(0xABCDE);
  EXPECT_EQ(DetectClientBuild(), 0);
  // 0x28 into the PE header is the entry point field. The change goes unnoticed because an unknown
  // build is remembered like a known one.
  fake::Put32(kClientBase + fake::kPeOffset + 0x28, fake::EntryPointOf(1));
  EXPECT_EQ(DetectClientBuild(), 0);  // the loaded client is read once
}

TEST(ClientBuildTest, DamagedOrMissingHeadersAreRetried) {
  fake::LoadFakeClient(fake::EntryPointOf(2));
  // Without the "MZ" mark the headers cannot be read. Unlike an unknown entry point, such a
  // failure is not remembered, so the repaired headers further down give build 2.
  fake::Put16(kClientBase, 0);
  EXPECT_EQ(DetectClientBuild(), 0);
  fake::Put16(kClientBase, 0x5A4D);
  // 0x3C holds the offset of the PE header.
  fake::Put32(kClientBase + 0x3C, 0x7FFFFFF0);  // PE header outside the image
  EXPECT_EQ(DetectClientBuild(), 0);
  fake::Put32(kClientBase + 0x3C, fake::kPeOffset);
  EXPECT_EQ(DetectClientBuild(), 2);

  fake::LoadFakeClient(fake::EntryPointOf(2));
  // With the module gone there is no base to relocate to, and resolving must leave the entries at
  // zero.
  fake::g_world.modules.clear();
  EXPECT_EQ(DetectClientBuild(), 0);
  ResolveClientAddresses();
  EXPECT_EQ(GetClientAddresses().dialogSlot, 0u);
  EXPECT_FALSE(IsClientLoaded());
}

TEST(ClientBuildTest, CodeSectionShorterThanAPatternFindsNothing) {
  // The code section is 10 bytes long and holds the first 10 of the 12 bytes in the resize
  // pattern, so the scan must give up instead of accepting the part that fits.
  fake::LoadFakeClient(0x1, 10);
  fake::PutBytes(kClientBase + fake::kTextRva, {0x51, 0x56, 0x8B, 0xF1, 0x8B, 0x46, 0x04, 0x3D, 0xFF, 0xFF});
  ResolveClientAddresses();
  EXPECT_EQ(GetClientAddresses().editBufferResize, 0u);
}

}  // namespace
}  // namespace kestrovan
