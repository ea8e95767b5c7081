// Sidebar model
// - The member labels and the order of the entries.
// - Layout and scrolling.
// - Hit tests.
#include "suite/sidebar_model.h"

#include <algorithm>

#include "ui/localization.h"

namespace kestrovan {

//-----------------------------------------------------------------------------
// Entries
//-----------------------------------------------------------------------------

namespace {

// The member pages in the hub's order.
constexpr int kMemberOrder[] = {0, 1, 3, 2, 5, 10, 6, 9, 4};
// 7 and 8 are left out of kMemberOrder because BuildSidebarEntries places them itself, under the
// group header or at top level; adding them there would list them twice.
constexpr int kGroupChildA = 7;
constexpr int kGroupChildB = 8;

// The accessories member shown inside the group, and the id never listed; both
// belong to members this module does not know, so neither is ever matched.
constexpr const char* kAccessoriesId = nullptr;
constexpr const char* kExcludedId = nullptr;

// Folds case for ASCII letters only. A null id equals nothing, not even another null, so a null
// constant or a record without an id never matches.
bool SameId(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char ca = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char cb = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (ca != cb) return false;
  }
  // At least one text has ended here, so equality means both did: "abc" against "abcd" compares
  // the terminator with 'd' and fails.
  return *a == *b;
}

// Appends to the caller's array, which must hold kMaxSidebarEntries; entries past that are dropped
// silently.
struct Builder {
  SidebarEntry* out;
  size_t count = 0;
  void Add(const SidebarEntry& e) {
    if (count < kMaxSidebarEntries) out[count++] = e;
  }
  void Member(int page, bool indented = false) {
    const char* label = MemberPageLabel(page);
    // A page without a label adds no row, so callers may pass pages this module does not know.
    if (label == nullptr) return;
    SidebarEntry e;
    e.page = page;
    e.label = label;
    e.indented = indented;
    Add(e);
  }
  void Record(const ModInfoPair& pair, bool indented = false) {
    SidebarEntry e;
    e.page = kModInfoPage;
    // The label points into the record and is not copied, so the entry lasts no longer than the
    // record does.
    e.label = pair.info->name;
    e.kind = EntryKind::ModInfoMember;
    e.modInfo = pair;
    e.indented = indented;
    Add(e);
  }
};

}  // namespace

const char* MemberPageLabel(int page) {
  switch (page) {
    case kVorletsPage: return "Vorlets";
    case kFixesPage: return UiText("General");  // the group's first child; the header has its own label
    case kManagerPage: return UiText("Mod commands");
    case kLowFpsPage: return UiText("Low FPS?");
    default: return nullptr;
  }
}

size_t BuildSidebarEntries(const SidebarSources& src, SidebarEntry* out) {
  Builder b{out};
  // The page being shown counts as present even when its module was not found. `found` has 14
  // slots, so pass only 0..13, never kModInfoPage.
  auto present = [&](int page) { return src.currentPage == page || src.found[page]; };

  // The accessories member goes inside the group, not in the plain list.
  const ModInfoPair* accessories = nullptr;
  for (size_t i = 0; i < src.pairCount; ++i) {
    if (SameId(src.pairs[i].info->id, kAccessoriesId)) accessories = &src.pairs[i];
  }
  const bool selfIsAccessories = accessories != nullptr && accessories->module == src.self;

  // The manager's pages first.
  if (present(kManagerPage)) b.Member(kManagerPage);
  // Asks `found`, not present(): this row needs the manager itself loaded. It shares page 14 with
  // the record entries, and only its kind tells them apart.
  if (src.found[kManagerPage]) {
    SidebarEntry snow;
    snow.page = kModInfoPage;
    snow.label = UiText("Winter & snow");
    snow.kind = EntryKind::ManagerPage;
    b.Add(snow);
  }
  for (int page : kMemberOrder) {
    if (present(page)) b.Member(page);
  }
  for (size_t i = 0; i < src.pairCount; ++i) {
    const ModInfoPair& pair = src.pairs[i];
    // Compares addresses, which works because `pair` refers to the element in src.pairs and is not
    // a copy.
    if (&pair == accessories || SameId(pair.info->id, kExcludedId) || pair.info->open == nullptr) continue;
    b.Record(pair);
  }

  const bool childA = present(kGroupChildA), childB = present(kGroupChildB);
  if (present(kFixesPage)) {
    // Without children the header is an ordinary row that can be current itself; with children it
    // opens only while a page of the group is shown.
    const bool children = accessories != nullptr || src.found[kGroupChildA] || src.found[kGroupChildB];
    const bool open = children && (src.currentPage == kFixesPage || src.currentPage == kGroupChildA ||
                                   src.currentPage == kGroupChildB || selfIsAccessories);
    SidebarEntry header;
    header.page = kFixesPage;
    header.label = UiText("Fixes & Anti-AFK");
    header.kind = EntryKind::GroupHeader;
    header.headerWithChildren = children;
    header.groupOpen = open;
    b.Add(header);
    if (open) {
      b.Member(kFixesPage, true);
      if (accessories != nullptr) b.Record(*accessories, true);
      if (childA) b.Member(kGroupChildA, true);
      if (childB) b.Member(kGroupChildB, true);
    }
  } else {
    // With no header to hold them, the group's members become plain rows.
    if (childA) b.Member(kGroupChildA);
    if (childB) b.Member(kGroupChildB);
    if (accessories != nullptr) b.Record(*accessories);
  }

  if (src.currentPage == kLowFpsPage || (src.found[kManagerPage] && src.managerLowFps)) b.Member(kLowFpsPage);
  return b.count;
}

//-----------------------------------------------------------------------------
// Layout
//-----------------------------------------------------------------------------

SidebarLayout LayoutSidebar(size_t n, float viewportHeightPx, float s) {
  SidebarLayout l;
  // s is pixels per design unit. For 1080 px at s = 1.5, Z is 720 and V is 594: 14 rows need 588
  // and fit, stretched to about 42.4 each; 15 need 630, so overflow is 36, the thumb about 560 and
  // travel about 34.
  l.Z = s > 0 ? viewportHeightPx / s : 0;
  l.V = std::max(l.Z - 126, 40.0f);
  const float count = static_cast<float>(n);
  if (kRowScrolling * count > l.V) {
    l.rowHeight = kRowScrolling;
    l.overflow = kRowScrolling * count - l.V;
    l.reserve = kScrollReserve;
    l.thumb = std::max(l.V * l.V / (kRowScrolling * count), kMinThumb);
    l.travel = std::max(l.V - l.thumb, 1.0f);
  } else {
    // An empty list divides by 1 instead of 0.
    l.rowHeight = std::min(l.V / std::max(count, 1.0f), kRowTall);
  }
  return l;
}

// A negative overflow becomes 0, since std::clamp requires its lower bound not to exceed the
// upper.
float ClampScroll(float scroll, float overflow) { return std::clamp(scroll, 0.0f, std::max(overflow, 0.0f)); }

// Centres the thumb on the mouse and maps its position along the travel to 0..1 of the overflow.
// LayoutSidebar keeps travel at 1 or more, so only s must be non-zero.
float ScrollForThumb(const SidebarLayout& l, float myPx, float s) {
  const float at = (myPx / s - kListTop - l.thumb / 2) / l.travel;
  return l.overflow * std::clamp(at, 0.0f, 1.0f);
}

float RowTop(const SidebarLayout& l, size_t j, float scroll) {
  return kListTop + static_cast<float>(j) * l.rowHeight - scroll;
}

// Partly visible rows count; a row that ends exactly at kListTop does not.
bool RowVisible(const SidebarLayout& l, float top) {
  return top + l.rowHeight > kListTop && top < l.Z - kListBottomGap;
}

//-----------------------------------------------------------------------------
// Hit tests
//-----------------------------------------------------------------------------

bool HitBox(float mx, float my, float x, float y, float w, float h, float s, float xo) {
  return mx >= (x + xo) * s && mx < (x + w + xo) * s && my >= y * s && my < (y + h) * s;
}

bool RowHovered(const SidebarLayout& l, float top, float mx, float my, float s, float xo) {
  const float bottom = l.Z - kListBottomGap;
  // The list band is tested first, so the cut-off part of a half-scrolled row does not react to
  // the mouse.
  if (!HitBox(mx, my, 0, kListTop, kSidebarWidth - l.reserve, bottom - kListTop, s, xo)) return false;
  if (!HitBox(mx, my, 0, top, kSidebarWidth - l.reserve, l.rowHeight, s, xo)) return false;
  return l.overflow <= 0 || mx < (218 + xo) * s;
}

bool ScrollbarGrabbed(const SidebarLayout& l, float mx, float my, float s, float xo) {
  return l.overflow > 0 && mx >= (216 + xo) * s && mx <= (kSidebarWidth + xo) * s && my >= kListTop * s &&
         my <= (l.Z - kListBottomGap) * s;
}

// The kind decides first, because manager sub-pages and record members both carry page 14.
bool EntryIsCurrent(const SidebarEntry& e, int currentPage, bool viaManager, ModuleHandle self) {
  switch (e.kind) {
    case EntryKind::ManagerPage: return viaManager;
    case EntryKind::ModInfoMember: return e.modInfo.module == self;
    // An open group has two entries with page 11, the header and its first child; only the child
    // is marked.
    default: return e.page == currentPage && !viaManager && !e.headerWithChildren;
  }
}

}  // namespace kestrovan
