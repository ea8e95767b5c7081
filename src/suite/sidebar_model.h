// The suite hub's list, without drawing: which entries the sidebar shows and in
// which order, the list's layout and scrolling, and the hit tests. Lengths are
// design units unless a name says pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "suite/mod_info.h"
#include "suite/sibling_modules.h"

namespace kestrovan {

constexpr float kSidebarWidth = 232;
constexpr float kListTop = 64;
constexpr float kListBottomGap = 62;   // the list ends at Z - 62
constexpr float kRowTall = 46;         // most a row grows to
constexpr float kRowScrolling = 42;    // rows of a list that scrolls
constexpr float kScrollReserve = 14;
constexpr float kMinThumb = 28;
constexpr size_t kMaxSidebarEntries = 36;

enum class EntryKind : uint8_t {
  MemberPage = 0,    // opened through the member's own export
  ManagerPage = 1,   // a sub-page of the suite manager
  ModInfoMember = 2, // a member known through its record
  GroupHeader = 3,
};

struct SidebarEntry {
  int32_t page = 0;
  const char* label = nullptr;  // English; translated when drawn
  EntryKind kind = EntryKind::MemberPage;
  ModInfoPair modInfo;          // ModInfoMember only
  bool indented = false;        // a group child
  bool headerWithChildren = false;
  bool groupOpen = false;
};

// What the list is built from in one frame.
struct SidebarSources {
  int currentPage = kModInfoPage;
  bool found[kKnownMemberCount] = {};  // SiblingModule(i) found
  const ModInfoPair* pairs = nullptr;  // ListModInfoModules
  size_t pairCount = 0;
  ModuleHandle self = nullptr;
  bool managerLowFps = false;          // the manager's Tesavo_IsLowFps answered true
};

// The entries in the hub's order; at most kMaxSidebarEntries.
size_t BuildSidebarEntries(const SidebarSources& sources, SidebarEntry* out);
// A member page's label, or null for pages this module does not know.
const char* MemberPageLabel(int page);

struct SidebarLayout {
  float Z = 0;         // the hub's height
  float V = 0;         // the list's visible height
  float rowHeight = 0;
  float overflow = 0;  // how far the list scrolls; 0 = it fits
  float reserve = 0;   // room kept for the scrollbar
  float thumb = 0;     // scrollbar thumb height
  float travel = 1;    // how far the thumb moves
};
SidebarLayout LayoutSidebar(size_t entryCount, float viewportHeightPx, float s);
float ClampScroll(float scroll, float overflow);
// The scroll for a thumb dragged to the mouse's y (pixels).
float ScrollForThumb(const SidebarLayout& layout, float myPx, float s);
// Top of row j (design units) at this scroll.
float RowTop(const SidebarLayout& layout, size_t j, float scroll);
// The row lies in the list band at all.
bool RowVisible(const SidebarLayout& layout, float top);

// A point in pixels inside the design box (x, y, w, h) shifted by xOffset: lower
// edges included, upper edges excluded.
bool HitBox(float mxPx, float myPx, float x, float y, float w, float h, float s, float xOffset);
// The mouse is over row `top` of the list (and not over the scrollbar).
bool RowHovered(const SidebarLayout& layout, float top, float mxPx, float myPx, float s, float xOffset);
// A press here starts dragging the scrollbar (ends included).
bool ScrollbarGrabbed(const SidebarLayout& layout, float mxPx, float myPx, float s, float xOffset);
// The entry is the one the calling window shows.
bool EntryIsCurrent(const SidebarEntry& entry, int currentPage, bool viaManager, ModuleHandle self);

}  // namespace kestrovan
