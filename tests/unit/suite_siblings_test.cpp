/*
 * Exercises finding, listing, closing and opening the other modules of the suite against a fake
 * module list and clock. Modules are reached in two ways: known ones by file name and page index,
 * with named close exports, and the others through an exported ModInfo record that
 * ListModInfoModules copies and caches. The fixture loads this module with its own record before
 * each test, so lists normally start with it. Tests move g_suite.tick by hand to cross the cache
 * and double-click limits, and read calls back from the numbered Member slots.
 */
#include "suite/sibling_modules.h"

#include <gtest/gtest.h>

#include "fakes/fake_suite_services.h"

namespace kestrovan {
namespace {

using fake::AddModule;
using fake::FakeModule;
using fake::g_suite;
using fake::HandleOf;
using fake::Member;

// Slots of the fake members' functions.
constexpr int kOwnSlot = 0;
constexpr int kVorletsSlot = 1;
constexpr int kManagerSlot = 2;

// The two null pointers after the name are the label and the unlisted mark, so a record is listed
// by default. The slot ties its open and close to one Member counter, which lets a test tell whose
// function ran.
ModInfo Record(const char* id, const char* name, int slot) {
  return ModInfo{1, id, name, nullptr, nullptr, fake::CountingOpen(slot), fake::CountingClose(slot), nullptr, 0};
}

// The listed record is this module's copy of the member's: the same fields, its
// texts held here rather than read from the member.
void ExpectCopyOf(const ModInfo* copy, const ModInfo& record) {
  // A fatal assertion leaves only this helper, not the calling test. It is needed here because the
  // lines below read through the pointer.
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &record);
  EXPECT_EQ(copy->version, record.version);
  EXPECT_STREQ(copy->id, record.id);
  EXPECT_STREQ(copy->name, record.name);
  EXPECT_NE(copy->name, record.name);
  EXPECT_EQ(copy->unlisted, record.unlisted);
  EXPECT_EQ(copy->open, record.open);
  EXPECT_EQ(copy->close, record.close);
  EXPECT_EQ(copy->isOpen, record.isOpen);
}

class SuiteSiblingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before AddModule, so that each test starts from a world holding this module
    // alone.
    fake::ResetSuiteWorld();
    own_ = AddModule("Kestrovan.asi");
    g_suite.own = own_;
    ownInfo_ = Record("kestrovan", "Kestrovan", kOwnSlot);
    fake::ExportModInfo(own_, &ownInfo_, kOwnSlot);
  }

  std::vector<ModInfoPair> List() {
    // The buffer has four places more than the cap, so a list that ran past the cap would show up
    // in the size instead of being cut by the buffer.
    ModInfoPair pairs[kMaxModInfoModules + 4];
    const size_t n = ListModInfoModules(pairs, std::size(pairs));
    return std::vector<ModInfoPair>(pairs, pairs + n);
  }

  FakeModule* AddMember(const std::string& file, ModInfo* info, int slot) {
    FakeModule* m = AddModule(file);
    fake::ExportModInfo(m, info, slot);
    return m;
  }

  FakeModule* own_ = nullptr;
  ModInfo ownInfo_{};
};

TEST_F(SuiteSiblingsTest, WithOnlyThisModuleTheListHoldsItsOwnRecordAndCloseAllCallsNothing) {
  const auto pairs = List();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].module, HandleOf(own_));
  ExpectCopyOf(pairs[0].info, ownInfo_);
  CloseSiblingSettings(kModInfoPage);
  EXPECT_EQ(Member(kOwnSlot).closes, 0);
}

TEST_F(SuiteSiblingsTest, KnownMembersAreFoundByFileNameAndPageIndex) {
  for (int i = -1; i <= 15; ++i) EXPECT_EQ(SiblingModule(i), nullptr) << i;
  FakeModule* vorlets = AddModule("VORLETS.ASI");  // names compare ignoring case
  FakeModule* manager = AddModule("Centrivo.asi");
  for (int i = -1; i <= 15; ++i) {
    SCOPED_TRACE(i);
    // The manager serves three pages, 11 to 13, so those indices all give the same handle, while
    // page 5 gives Vorlets and the rest give null.
    const ModuleHandle expected = i == kVorletsPage                         ? HandleOf(vorlets)
                                  : i >= kFixesPage && i <= kLowFpsPage ? HandleOf(manager)
                                                                        : nullptr;
    EXPECT_EQ(SiblingModule(i), expected);
  }
  // The bare name is tried after the file name.
  fake::RemoveModule("VORLETS.ASI");
  // A bare "Vorlets" matches this file, as Windows adds .dll to a module name without an
  // extension.
  FakeModule* bare = AddModule("Vorlets.dll");
  EXPECT_EQ(SiblingModule(kVorletsPage), HandleOf(bare));
}

TEST_F(SuiteSiblingsTest, OpeningAsksTheManagerToCloseOnceForPage12AndNeverFor11Or13) {
  FakeModule* manager = AddModule("Centrivo.asi");
  manager->exports["Tesavo_CloseCentrivoSettings"] = fake::NamedClose(kManagerSlot);
  FakeModule* vorlets = AddModule("Vorlets.asi");
  vorlets->exports["Tesavo_CloseVorletsSettings"] = fake::NamedClose(kVorletsSlot);
  CloseSiblingSettings(kModInfoPage);
  // The manager is found under pages 11, 12 and 13, so a close for each page found would count 3
  // here.
  EXPECT_EQ(Member(kManagerSlot).namedCloses, 1);
  EXPECT_EQ(Member(kVorletsSlot).namedCloses, 1);

  // A member spares itself.
  CloseSiblingSettings(kVorletsPage);
  EXPECT_EQ(Member(kVorletsSlot).namedCloses, 1);
  EXPECT_EQ(Member(kManagerSlot).namedCloses, 2);
  // Page 12 is the manager's own, so its count stays at the 2 reached by the two calls before.
  CloseSiblingSettings(kManagerPage);
  EXPECT_EQ(Member(kManagerSlot).namedCloses, 2);
}

TEST_F(SuiteSiblingsTest, CloseAllAsksEveryOtherRecordAndGoesOnPastAFaultOrAMissingClose) {
  ModInfo faulting = Record("a", "A", 3);
  faulting.close = &fake::FaultingClose;
  ModInfo noClose = Record("b", "B", 4);
  noClose.close = nullptr;
  ModInfo valid = Record("c", "C", 5);
  AddMember("a.asi", &faulting, 3);
  AddMember("b.asi", &noClose, 4);
  // The valid record is added last on purpose: its close is reached only if the loop carries on
  // after the fault in a.asi and the null close in b.asi.
  AddMember("c.asi", &valid, 5);
  CloseSiblingSettings(kModInfoPage);
  EXPECT_EQ(Member(5).closes, 1);
  EXPECT_EQ(Member(kOwnSlot).closes, 0);
}

TEST_F(SuiteSiblingsTest, TheListIsCachedFor2500Ms) {
  const auto first = List();
  ASSERT_EQ(first.size(), 1u);
  ModInfo later = Record("later", "Later", 3);
  // The member is added after the first listing, so it can appear only once a new snapshot is
  // taken.
  AddMember("later.asi", &later, 3);
  struct Step {
    uint32_t advance;
    size_t expected;
    int snapshots;
  };
  // 2500 ms after the refresh the cache still holds; one more ms and it is rebuilt.
  for (const Step& s : {Step{1000, 1, 1}, Step{1500, 1, 1}, Step{1, 2, 2}, Step{2500, 2, 2}}) {
    // The ticks add up to 1000, 2500, 2501 and 5001 after the first listing. The last step still
    // uses the cache because its 2500 ms count from the rebuild at 2501.
    g_suite.tick += s.advance;
    EXPECT_EQ(List().size(), s.expected) << "tick " << g_suite.tick;
    EXPECT_EQ(g_suite.snapshots, s.snapshots);
  }
  // The tick count wrapping past 0 is still a difference of a few ms.
  fake::ResetSuiteWorld();
  // In unsigned 32-bit arithmetic 0x100 - 0xFFFFFF00 is 0x200, or 512 ms, well inside the 2500 ms,
  // so the second listing takes no snapshot.
  g_suite.tick = 0xFFFFFF00u;
  List();
  g_suite.tick = 0x100;
  List();
  EXPECT_EQ(g_suite.snapshots, 1);
}

// A listed record needs version 1, an open function and a name that is neither null nor empty. A
// null record, a faulting export and a module without the export are passed over without ending
// the walk, since valid.asi comes after them.
TEST_F(SuiteSiblingsTest, RecordsTheSidebarCannotUseAreLeftOut) {
  ModInfo version2 = Record("v2", "V2", 3);
  version2.version = 2;
  ModInfo nullOpen = Record("nullopen", "NullOpen", 4);
  nullOpen.open = nullptr;
  ModInfo emptyName = Record("empty", "", 5);
  ModInfo nullName = Record("nullname", nullptr, 6);
  ModInfo unlisted = Record("unlisted", "Unlisted", 7);
  unlisted.unlisted = &unlisted;  // only the welcome tip leaves it out
  ModInfo valid = Record("valid", "Valid", 8);
  AddMember("v2.asi", &version2, 3);
  AddMember("nullopen.asi", &nullOpen, 4);
  AddMember("empty.asi", &emptyName, 5);
  AddMember("nullname.asi", &nullName, 6);
  FakeModule* u = AddMember("unlisted.asi", &unlisted, 7);
  fake::ExportFaultingModInfo(AddModule("faulting.asi"));
  AddMember("nullrecord.asi", nullptr, 9);
  AddModule("plain.dll");
  FakeModule* v = AddMember("valid.asi", &valid, 8);

  const auto pairs = List();
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].module, HandleOf(own_));
  EXPECT_EQ(pairs[1].module, HandleOf(u));
  EXPECT_EQ(pairs[2].module, HandleOf(v));
  ExpectCopyOf(pairs[2].info, valid);
}

// Known members are handled through their page and named exports, so listing their records as well
// would give them a second entry and a second close.
TEST_F(SuiteSiblingsTest, AMemberFoundByNameNeverEntersTheModInfoList) {
  ModInfo vorletsInfo = Record("vorlets", "Vorlets", kVorletsSlot);
  AddMember("Vorlets.asi", &vorletsInfo, kVorletsSlot);
  ModInfo managerInfo = Record("centrivo", "Centrivo", kManagerSlot);
  AddMember("Centrivo.asi", &managerInfo, kManagerSlot);
  const auto pairs = List();
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].module, HandleOf(own_));
  // Nor is it closed through its record.
  CloseSiblingSettings(kModInfoPage);
  EXPECT_EQ(Member(kVorletsSlot).closes, 0);
  EXPECT_EQ(Member(kManagerSlot).closes, 0);
}

TEST_F(SuiteSiblingsTest, MoreThanSixteenAreCutAtSixteenInSnapshotOrder) {
  // The vector gets its full size up front: the modules are given the addresses of its elements,
  // which growth would move.
  std::vector<ModInfo> records(20);
  std::vector<FakeModule*> modules;
  for (int i = 0; i < 20; ++i) {
    records[i] = Record("m", "M", 1 + i);
    modules.push_back(AddMember("m" + std::to_string(i) + ".asi", &records[i], 1 + i));
  }
  const auto pairs = List();
  // There are 21 candidates, this module and 20 members. The cap of 16 keeps this module and the
  // first 15, so pairs[15] is modules[14].
  ASSERT_EQ(pairs.size(), kMaxModInfoModules);
  EXPECT_EQ(pairs[0].module, HandleOf(own_));
  for (size_t i = 1; i < pairs.size(); ++i) EXPECT_EQ(pairs[i].module, HandleOf(modules[i - 1]));
  // A smaller buffer gets the first ones.
  ModInfoPair two[2];
  EXPECT_EQ(ListModInfoModules(two, 2), 2u);
  EXPECT_EQ(two[1].module, HandleOf(modules[0]));
}

TEST_F(SuiteSiblingsTest, ASnapshotThatCannotBeTakenLeavesTheListEmptyUntilTheNextRefresh) {
  g_suite.snapshotFails = true;
  EXPECT_TRUE(List().empty());
  g_suite.snapshotFails = false;
  // The failed attempt starts the 2500 ms wait as well: 2000 ms later the empty list is still
  // served, and at 2501 ms a new snapshot is taken.
  g_suite.tick += 2000;
  EXPECT_TRUE(List().empty());
  g_suite.tick += 501;
  EXPECT_EQ(List().size(), 1u);
}

int g_ownerCloses = 0;
int g_opensSeenAtClose = 0;
// Notes how often the member had been opened at the moment the owner closes. A 0 there proves that
// the close came before the open.
void CloseOwner() {
  ++g_ownerCloses;
  g_opensSeenAtClose = Member(3).opens;
}

TEST_F(SuiteSiblingsTest, OpeningAMemberClosesTheOwnerFirstAndAtMostOncePer350Ms) {
  g_ownerCloses = 0;
  ModInfo member = Record("m", "M", 3);
  const ModInfoPair pair{HandleOf(AddMember("m.asi", &member, 3)), &member};
  EXPECT_TRUE(OpenModInfoMember(&pair, &CloseOwner, -1.0f, -1.0f));
  EXPECT_EQ(g_ownerCloses, 1);
  EXPECT_EQ(g_opensSeenAtClose, 0);
  EXPECT_EQ(Member(3).opens, 1);
  EXPECT_EQ(Member(3).lastX, -1.0f);
  EXPECT_EQ(Member(3).lastY, -1.0f);

  // A double click: the second comes within 350 ms.
  g_suite.tick += 349;
  EXPECT_FALSE(OpenModInfoMember(&pair, &CloseOwner, -1.0f, -1.0f));
  EXPECT_EQ(Member(3).opens, 1);
  EXPECT_EQ(g_ownerCloses, 1);
  // This is 350 ms after the first open, and it is accepted, so the click refused at 349 ms did
  // not restart the spacing.
  g_suite.tick += 1;
  EXPECT_TRUE(OpenModInfoMember(&pair, &CloseOwner, 10.0f, 20.0f));
  EXPECT_EQ(Member(3).opens, 2);
  EXPECT_EQ(Member(3).lastX, 10.0f);

  // Without an owner to close there is no spacing.
  EXPECT_TRUE(OpenModInfoMember(&pair, nullptr, -1.0f, -1.0f));
  EXPECT_EQ(Member(3).opens, 3);
}

TEST_F(SuiteSiblingsTest, AMemberWhoseOpenFaultsOrIsMissingOpensNothing) {
  g_ownerCloses = 0;
  ModInfo faulting = Record("f", "F", 3);
  faulting.open = &fake::FaultingOpen;
  const ModInfoPair pair{HandleOf(AddMember("f.asi", &faulting, 3)), &faulting};
  EXPECT_FALSE(OpenModInfoMember(&pair, &CloseOwner, -1.0f, -1.0f));
  EXPECT_EQ(g_ownerCloses, 1);  // the owner was closed before the open faulted

  ModInfo noOpen = Record("n", "N", 4);
  noOpen.open = nullptr;
  const ModInfoPair missing[] = {{HandleOf(own_), nullptr}, {HandleOf(own_), &noOpen}};
  // Moves well past the 350 ms spacing, so that the refusals below come from the missing record or
  // open function and not from the timing.
  g_suite.tick += 1000;
  for (const ModInfoPair& p : missing) EXPECT_FALSE(OpenModInfoMember(&p, &CloseOwner, -1.0f, -1.0f));
  EXPECT_FALSE(OpenModInfoMember(nullptr, &CloseOwner, -1.0f, -1.0f));
  // Still 1: a pair that cannot be opened is turned down before the owner is closed, so the user
  // keeps the window. Only a fault inside open comes too late for that.
  EXPECT_EQ(g_ownerCloses, 1);
}

}  // namespace
}  // namespace kestrovan
