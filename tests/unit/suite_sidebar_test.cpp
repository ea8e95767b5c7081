/*
 * Checks the sidebar in three steps: which entries are listed for a given set of sources, how
 * their rows are sized and scrolled, and which row a pointer or the current page selects. The
 * entry tests fill a SidebarSources and compare the entries built from it. The layout and hit
 * tests are chained: LayoutSidebar's result goes to RowTop, and both go to RowVisible or
 * RowHovered. Layout values are in unscaled units, while pointer positions and screen heights are
 * in pixels, so the scale is passed along with them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_overlay_device.h"
#include "fakes/fake_suite_services.h"
#include "suite/sidebar_model.h"
#include "windows/suite_hub.h"
#include "ui/renderer.h"
#include "ui/text.h"

namespace kestrovan {
namespace {

using fake::g_suite;
using fake::Member;

//-----------------------------------------------------------------------------
// Entries
//-----------------------------------------------------------------------------

struct Listed {
  int page;
  std::string label;
  EntryKind kind;
  bool indented;
  // Compares field by field, which EXPECT_EQ on two vectors needs; the label is a std::string, so
  // its text is compared and not an address.
  bool operator==(const Listed&) const = default;
};

// Only the first n slots of the fixed array are read, n being the count BuildSidebarEntries
// returns.
std::vector<Listed> Build(const SidebarSources& src) {
  SidebarEntry entries[kMaxSidebarEntries];
  const size_t n = BuildSidebarEntries(src, entries);
  std::vector<Listed> out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back({entries[i].page, entries[i].label, entries[i].kind, entries[i].indented});
  }
  return out;
}

// gtest finds this through the namespace of Listed and prints readable rows when a comparison
// fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Listed& l) {
  return os << "{" << l.page << " " << l.label << " kind " << int(l.kind) << (l.indented ? " indented" : "")
            << "}";
}

TEST(SidebarEntriesTest, EntriesFollowTheHubsOrder) {
  // Both hold 0 on purpose: they stand for modules and are told apart by address alone.
  const int self = 0, other = 0;
  ModInfo own{1, "kestrovan", "Kestrovan", nullptr, nullptr, fake::CountingOpen(0), nullptr, nullptr, 0};
  ModInfo aurelia{1, "aurelia", "Aurelia", nullptr, nullptr, fake::CountingOpen(1), nullptr, nullptr, 0};
  // Differs from the other two in having a null open function, which keeps it out of every
  // expected list, even where all three pairs are handed over.
  ModInfo noOpen{1, "n", "NoOpen", nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  const ModInfoPair pairs[] = {{&self, &own}, {&other, &aurelia}, {&other, &noOpen}};
  const auto M = EntryKind::MemberPage, R = EntryKind::ModInfoMember, G = EntryKind::GroupHeader;
  struct Case {
    const char* what;
    SidebarSources src;
    std::vector<Listed> expected;
  };
  // The numbers in found are page numbers used as indexes. pairCount is 1, so only the own record
  // is seen unless a case raises it. s.pairs points into the local array, so the sources must not
  // outlive this test.
  auto sources = [&](std::initializer_list<int> found, int page = kModInfoPage, bool lowFps = false) {
    SidebarSources s;
    s.currentPage = page;
    for (int i : found) s.found[i] = true;
    s.pairs = pairs;
    s.pairCount = 1;
    s.self = &self;
    s.managerLowFps = lowFps;
    return s;
  };
  SidebarSources withMember = sources({kVorletsPage});
  withMember.pairCount = 3;
  // The expected lists fix the order as well as the content. Finding page 13 is not enough to list
  // "Low FPS?": it takes managerLowFps or being on that page. "Winter & snow" appears only where
  // page 12 was found, not when the caller merely shows page 12.
  const Case cases[] = {
      {"alone", sources({}), {{14, "Kestrovan", R, false}}},
      {"Vorlets and a member", withMember,
       {{5, "Vorlets", M, false}, {14, "Kestrovan", R, false}, {14, "Aurelia", R, false}}},
      {"the manager",
       sources({11, 12, 13}),
       {{12, "Mod commands", M, false},
        {14, "Winter & snow", EntryKind::ManagerPage, false},
        {14, "Kestrovan", R, false},
        {11, "Fixes & Anti-AFK", G, false}}},
      {"the manager at low fps",
       sources({11, 12, 13}, kModInfoPage, true),
       {{12, "Mod commands", M, false},
        {14, "Winter & snow", EntryKind::ManagerPage, false},
        {14, "Kestrovan", R, false},
        {11, "Fixes & Anti-AFK", G, false},
        {13, "Low FPS?", M, false}}},
      {"the calling window's own pages without the manager",
       sources({}, kManagerPage),
       {{12, "Mod commands", M, false}, {14, "Kestrovan", R, false}}},
      {"low fps page", sources({}, kLowFpsPage), {{14, "Kestrovan", R, false}, {13, "Low FPS?", M, false}}},
      // A group child present: the header opens with its "General" child when the
      // caller shows a page of the group.
      {"an open group",
       sources({11, 7}, kFixesPage),
       {{14, "Kestrovan", R, false}, {11, "Fixes & Anti-AFK", G, false}, {11, "General", M, true}}},
      {"a closed group", sources({11, 7}), {{14, "Kestrovan", R, false}, {11, "Fixes & Anti-AFK", G, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Build(c.src), c.expected);
  }
  // Listed carries neither header flag, so the closed group is built again and its raw entry read.
  // The count is an ASSERT because entries[1] is used right after.
  SidebarEntry entries[kMaxSidebarEntries];
  ASSERT_EQ(BuildSidebarEntries(sources({11, 7}), entries), 2u);
  EXPECT_TRUE(entries[1].headerWithChildren);
  EXPECT_FALSE(entries[1].groupOpen);
}

TEST(SidebarEntriesTest, TheListStopsAt36Entries) {
  // The pairs below keep pointers into this vector, so it must not grow once they are taken.
  std::vector<ModInfo> records(40, ModInfo{1, "m", "M", nullptr, nullptr, fake::CountingOpen(0), nullptr, nullptr, 0});
  std::vector<ModInfoPair> pairs;
  for (ModInfo& r : records) pairs.push_back({&r, &r});
  SidebarSources src;
  // The 40 records alone exceed the limit; the found pages add more, so the cap has to hold across
  // both sources.
  src.found[kManagerPage] = src.found[kVorletsPage] = true;
  src.pairs = pairs.data();
  src.pairCount = pairs.size();
  SidebarEntry entries[kMaxSidebarEntries];
  EXPECT_EQ(BuildSidebarEntries(src, entries), kMaxSidebarEntries);
}

//-----------------------------------------------------------------------------
// Layout and hit tests
//-----------------------------------------------------------------------------

TEST(SidebarLayoutTest, RowsGrowTo46UnitsAndScrollAt42WhenTheyDoNotFit) {
  struct Case {
    size_t n;
    float heightPx, s;
    float rowHeight, overflow, reserve, thumb;
  };
  // The list height V is heightPx / s - 126, but at least 40. If n x 42 fits in V, a row is V / n
  // capped at 46: 20 entries would get 47.7 and take 46. Otherwise rows are 42, the overflow is n
  // x 42 - V, and the thumb is V x V / (n x 42), at least 28: 36 entries in 74 units would give
  // 3.6.
  const Case cases[] = {
      {20, 1080, 1, 46, 0, 0, 0},         // V = 954: 20 x 42 = 840 fits
      {1, 1080, 1, 46, 0, 0, 0},
      {0, 1080, 1, 46, 0, 0, 0},
      {22, 1080, 1, 954.0f / 22, 0, 0, 0},  // 924 fits, rows shrink below 46
      {23, 1080, 1, 42, 966 - 954, 14, 954.0f * 954 / 966},
      {40, 540, 0.5f, 42, 1680 - 954, 14, 954.0f * 954 / 1680},
      {36, 200, 1, 42, 1512 - 74, 14, 28},  // a tiny screen: the thumb keeps its 28
      {1, 100, 1, 42, 2, 14, 40.0f * 40 / 42},  // the list keeps 40 units: one row scrolls
      {5, 100, 1, 42, 210 - 40, 14, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " entries, " << c.heightPx << " px, s " << c.s);
    const SidebarLayout l = LayoutSidebar(c.n, c.heightPx, c.s);
    EXPECT_FLOAT_EQ(l.rowHeight, c.rowHeight);
    EXPECT_FLOAT_EQ(l.overflow, c.overflow);
    EXPECT_FLOAT_EQ(l.reserve, c.reserve);
    // The 0 in the thumb column of lists that fit is only a filler, so it is not compared.
    if (c.overflow > 0) {
      EXPECT_FLOAT_EQ(l.thumb, c.thumb);
    }
  }
}

TEST(SidebarLayoutTest, ScrollIsClampedAndFollowsTheThumb) {
  const SidebarLayout l = LayoutSidebar(40, 1080, 1);  // overflow 726, thumb 541.6
  EXPECT_EQ(ClampScroll(-5, l.overflow), 0);
  EXPECT_EQ(ClampScroll(1000, l.overflow), l.overflow);
  EXPECT_EQ(ClampScroll(10, 0), 0);
  // The pointer holds the thumb by its middle: half a thumb below the list top is scroll 0, and
  // half the travel further is half the overflow. Positions beyond either end are clamped.
  EXPECT_EQ(ScrollForThumb(l, 64 + l.thumb / 2, 1), 0);
  EXPECT_FLOAT_EQ(ScrollForThumb(l, 64 + l.thumb / 2 + l.travel / 2, 1), l.overflow / 2);
  EXPECT_EQ(ScrollForThumb(l, 2000, 1), l.overflow);
  EXPECT_EQ(ScrollForThumb(l, 0, 1), 0);
  // Rows: entry 0 at the list top, moved up by the scroll; hidden once wholly above.
  EXPECT_EQ(RowTop(l, 0, 0), 64);
  EXPECT_EQ(RowTop(l, 3, 10), 64 + 3 * 42 - 10);
  // A 42-unit row at 23 ends at 65 and still shows one unit; at 22 it ends exactly at the list
  // top, 64, and is hidden.
  EXPECT_TRUE(RowVisible(l, 64 - 41));
  EXPECT_FALSE(RowVisible(l, 64 - 42));
  // The list ends at 1080 - 62 = 1018, so a row starting there is already outside.
  EXPECT_TRUE(RowVisible(l, 1080 - 62 - 1));
  EXPECT_FALSE(RowVisible(l, 1080 - 62));
}

TEST(SidebarHitTest, LowerEdgesAreInsideUpperEdgesOutside) {
  // Three rows fit, so they use the full width of 232; forty need the scrollbar, whose reserve of
  // 14 ends the rows at 218.
  const SidebarLayout fits = LayoutSidebar(3, 1080, 1);
  const SidebarLayout scrolls = LayoutSidebar(40, 1080, 1);
  struct Case {
    const char* what;
    const SidebarLayout* layout;
    float mx, my, xOffset, s;
    bool row0;
  };
  const Case cases[] = {
      {"top-left corner", &fits, 0, 64, 0, 1, true},
      {"last pixel of the row", &fits, 231.9f, 109.9f, 0, 1, true},
      {"next row", &fits, 100, 110, 0, 1, false},
      {"right edge", &fits, 232, 80, 0, 1, false},
      {"above the list", &fits, 100, 63.9f, 0, 1, false},
      {"scrollbar reserve", &scrolls, 218, 80, 0, 1, false},
      {"left of the scrollbar", &scrolls, 217.9f, 80, 0, 1, true},
      {"shifted by the offset", &fits, 10, 80, 20, 1, false},
      {"inside when shifted", &fits, 30, 80, 20, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RowHovered(*c.layout, RowTop(*c.layout, 0, 0), c.mx, c.my, c.s, c.xOffset), c.row0);
  }
  // At half scale the band starts at 32 px and a 46-unit row ends at 55 px.
  const SidebarLayout half = LayoutSidebar(3, 540, 0.5f);
  // The row top stays 64 units here while the pointer is in pixels; the right edge, 232 units,
  // becomes 116 px.
  EXPECT_FALSE(RowHovered(half, 64, 100, 31.9f, 0.5f, 0));
  EXPECT_TRUE(RowHovered(half, 64, 100, 32, 0.5f, 0));
  EXPECT_TRUE(RowHovered(half, 64, 115.9f, 54.9f, 0.5f, 0));
  EXPECT_FALSE(RowHovered(half, 64, 116, 40, 0.5f, 0));
  // The scrollbar's grip includes both ends.
  EXPECT_TRUE(ScrollbarGrabbed(scrolls, 216, 64, 1, 0));
  // The grip starts at 216, two units left of where the rows end, so a pointer between 216 and 218
  // hits both a row and the scrollbar.
  EXPECT_TRUE(ScrollbarGrabbed(scrolls, 232, 1080 - 62, 1, 0));
  EXPECT_FALSE(ScrollbarGrabbed(scrolls, 215.9f, 100, 1, 0));
  EXPECT_FALSE(ScrollbarGrabbed(scrolls, 220, 1080 - 61.9f, 1, 0));
  // A list without overflow has no scrollbar to grab, wherever the pointer is.
  EXPECT_FALSE(ScrollbarGrabbed(fits, 220, 100, 1, 0));
  EXPECT_TRUE(HitBox(10, 10, 0, 0, 10, 10, 1, 0) == false);
  EXPECT_TRUE(HitBox(9.99f, 9.99f, 0, 0, 10, 10, 1, 0));
}

// The own row, the other member's row and the snow row share one page number, so the page alone
// cannot decide. A member row also needs its module to be self, and the snow row needs the third
// argument to be true; that same argument stops the Vorlets row from being current.
TEST(SidebarHitTest, TheCurrentEntryDependsOnItsKind) {
  const int self = 0, other = 0;
  SidebarEntry ownRow;
  ownRow.kind = EntryKind::ModInfoMember;
  ownRow.page = kModInfoPage;
  ownRow.modInfo.module = &self;
  SidebarEntry otherRow = ownRow;
  otherRow.modInfo.module = &other;
  SidebarEntry snow;
  snow.kind = EntryKind::ManagerPage;
  snow.page = kModInfoPage;
  SidebarEntry vorlets;
  vorlets.page = kVorletsPage;
  SidebarEntry header;
  header.kind = EntryKind::GroupHeader;
  header.page = kFixesPage;
  EXPECT_TRUE(EntryIsCurrent(ownRow, kModInfoPage, false, &self));
  EXPECT_FALSE(EntryIsCurrent(otherRow, kModInfoPage, false, &self));
  EXPECT_FALSE(EntryIsCurrent(snow, kModInfoPage, false, &self));
  EXPECT_TRUE(EntryIsCurrent(snow, kModInfoPage, true, &self));
  EXPECT_TRUE(EntryIsCurrent(vorlets, kVorletsPage, false, &self));
  EXPECT_FALSE(EntryIsCurrent(vorlets, kVorletsPage, true, &self));
  EXPECT_TRUE(EntryIsCurrent(header, kFixesPage, false, &self));
  // An open group lists a "General" child with the header's own page, so a header with children
  // gives up the mark; otherwise both rows would show as current.
  header.headerWithChildren = true;
  EXPECT_FALSE(EntryIsCurrent(header, kFixesPage, false, &self));
}

}  // namespace
}  // namespace kestrovan
