// Suite hub
// - Per-frame suite duties: the ESC gate, the ESC grace, the manager handshake.
// - Language switch.
// - Entries, page memory, rows and their clicks.
// - Scrollbar and foot.
#include "windows/suite_hub.h"

#include <cstring>

#include "suite/mods_command.h"
#include "suite/sibling_modules.h"
#include "suite/sidebar_model.h"
#include "suite/suite_services.h"
#include "ui/localization.h"
#include "ui/renderer.h"
#include "ui/text.h"

namespace kestrovan {

namespace services = suite_services;

// One instance serves each window that draws the hub in this module, so the scroll offset carries
// over when the user moves between pages.
SuiteHubState g_suiteHub;

namespace {

constexpr const char* kLanguageVariable = "TESAVO_UI_LANG";
constexpr uint32_t kLanguageBytes = 8;
constexpr uint32_t kLabelColour = 0xFFC7CAD4;

// A design-unit box of the hub, drawn in pixels.
struct HubFrame {
  DrawList& list;
  // s is pixels per design unit and xo is a shift in design units, added before scaling: with s
  // 1.5 and xo 10, X(16) is 39 pixels. Y and L take no shift.
  float s, xo;
  float mx, my;
  float X(float x) const { return (x + xo) * s; }
  float Y(float y) const { return y * s; }
  float L(float length) const { return length * s; }
  void Fill(float x, float y, float w, float h, uint32_t colour) const {
    FillRect(list, X(x), Y(y), L(w), L(h), colour);
  }
  void Text(const GlyphFont* font, const char* text, float x, float y, float w, float h, uint32_t format,
            uint32_t colour) const {
    DrawTextTr(font, text, X(x), Y(y), L(w), L(h), format, colour);
  }
  // The box is given in design units while the mouse stays in pixels, so HitBox needs s and xo to
  // bring the two together.
  bool Hit(float x, float y, float w, float h) const { return HitBox(mx, my, x, y, w, h, s, xo); }
};

bool SuiteEscModulesLoaded() {
  for (const char* name : {"Remendo.asi", "Pauvrel.asi", kSuiteManagerModule}) {
    if (services::FindModule(name) != nullptr) return true;
  }
  return false;
}

// The result may be this very module, so DrawSuiteSidebar compares it with OwnModule before
// treating it as a separate manager.
ModuleHandle ManagerModule() {
  ModuleHandle manager = services::FindModule(kSuiteManagerModule);
  return manager != nullptr ? manager : services::FindModule("Centrivo");
}

// The cast is unchecked: Fn must match the export's real signature and calling convention. Callers
// test the result for null before they call it.
template <class Fn>
Fn ManagerExport(ModuleHandle manager, const char* name) {
  return reinterpret_cast<Fn>(FindSiblingExport(manager, name));
}

using MenuVisibleFn = void(KV_CDECL*)();
using RememberPageFn = void(KV_CDECL*)(int32_t page, const char* id, int32_t flag);
using IsLowFpsFn = uint8_t(KV_CDECL*)();

//-----------------------------------------------------------------------------
// Language switch
//-----------------------------------------------------------------------------

// The language as the suite stores it: the variable, else MenuLanguage.ini (then
// copied into the variable).
void ReadLanguage(char (&value)[kLanguageBytes]) {
  std::memset(value, 0, sizeof value);
  // A result of 0 counts as no value. The file is then read with "EN" as the default, and copying
  // the value into the variable lets later frames skip the file.
  if (services::ReadEnvironment(kLanguageVariable, value, kLanguageBytes) == 0) {
    services::ReadIniString(services::MenuLanguagePath(), "Menu", "Language", "EN", value, kLanguageBytes);
    services::WriteEnvironment(kLanguageVariable, value);
  }
  value[kLanguageBytes - 1] = '\0';
}

void DrawLanguageSwitch(const HubFrame& f, const GlyphFont* smallFont, bool click) {
  char language[kLanguageBytes];
  ReadLanguage(language);
  // Any value not recognised as Romanian counts as English, so exactly one pill is selected.
  const bool english = !IsRomanianLanguageValue(language);
  f.Fill(159, 20, 60, 24, 0x1FFFFFFF);
  f.Fill(160, 21, 58, 22, 0xFF171923);
  struct Pill {
    float x;
    const char* label;
    bool selected;
  };
  // The pills are 27 wide and meet at 189 (162 + 27). The labels are also the values stored when a
  // pill is clicked.
  const Pill pills[] = {{162, "RO", !english}, {189, "EN", english}};
  const char* chosen = nullptr;
  for (const Pill& p : pills) {
    const bool hovered = f.Hit(p.x, 23, 27, 18);
    uint32_t labelColour = kLabelColour;
    if (p.selected) {
      f.Fill(p.x, 23, 27, 18, palette::kAccent);
      labelColour = 0xFFFFFFFF;
    } else if (hovered) {
      f.Fill(p.x, 23, 27, 18, 0x18FFFFFF);
      labelColour = palette::kText;
    }
    f.Text(smallFont, p.label, p.x, 23, 27, 18, text_format::kCentre, labelColour);
    // Only noted here and stored after the loop, so both pills are drawn for the language read at
    // the start.
    if (hovered && click) chosen = p.label;
  }
  if (chosen != nullptr) {
    // Every suite member reads the new language from its next text on.
    services::WriteEnvironment(kLanguageVariable, chosen);
    services::WriteIniString(services::MenuLanguagePath(), "Menu", "Language", chosen);
    RefreshHeldUiLanguage();  // the rest of this frame in the new language
  }
}

//-----------------------------------------------------------------------------
// Clicks on entries
//-----------------------------------------------------------------------------

enum class Navigation { None, Away };

Navigation OpenMemberPage(const SidebarEntry& e, int currentPage, bool viaManager, void (*closeOwner)()) {
  // A page reached through the manager counts as kModInfoPage whatever currentPage says, so a
  // click on that entry does not reopen it.
  const int callerPage = viaManager ? kModInfoPage : currentPage;
  if (e.page == callerPage) return Navigation::None;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  const uint32_t now = services::TickCountMs();
  // A double click opens once.
  if (now - g_suiteHub.lastMemberOpenMs < kMemberOpenSpacingMs) return Navigation::None;
  const char* name = nullptr;
  // Looked up before anything is closed: without the export the window stays open, and
  // lastMemberOpenMs is left alone so the next click is not held back.
  ModInfoOpenFn open = SiblingOpenExport(e.page, &name);
  if (open == nullptr) return Navigation::None;
  g_suiteHub.lastMemberOpenMs = now;
  closeOwner();
  // Away even when the member faulted: this window is closed already.
  CallSiblingExport(reinterpret_cast<const void*>(open), name, [open] { open(-1.0f, -1.0f); });
  return Navigation::Away;
}

// Keeps the same order as OpenMemberPage, export first, then close, then open, but without the
// spacing between opens.
Navigation OpenManagerPage(void (*closeOwner)()) {
  constexpr const char* kName = "Tesavo_OpenSnowSettings";
  auto open = ManagerExport<ModInfoOpenFn>(ManagerModule(), kName);
  if (open == nullptr) return Navigation::None;
  closeOwner();
  CallSiblingExport(reinterpret_cast<const void*>(open), kName, [open] { open(-1.0f, -1.0f); });
  return Navigation::Away;
}

// Away means the calling window is closed, and DrawSuiteSidebar must return without drawing more.
// None leaves the window up and the frame goes on.
Navigation ActOnEntry(const SidebarEntry& e, int currentPage, bool viaManager, void (*closeOwner)()) {
  switch (e.kind) {
    case EntryKind::ModInfoMember:
      return OpenModInfoMember(&e.modInfo, closeOwner, -1.0f, -1.0f) ? Navigation::Away : Navigation::None;
    case EntryKind::ManagerPage: return OpenManagerPage(closeOwner);
    default: return OpenMemberPage(e, currentPage, viaManager, closeOwner);
  }
}

}  // namespace

//-----------------------------------------------------------------------------
// DrawSuiteSidebar
//-----------------------------------------------------------------------------

bool DrawSuiteSidebar(DrawList& list, const GlyphFont* bodyFont, const GlyphFont* smallFont, int currentPage,
                      float mx, float my, bool click, float s, void (*closeOwner)(), bool viaManager,
                      float xOffset) {
  // Z below divides by s. This return also skips the per-frame duties, so nothing is installed or
  // reported in such a frame.
  if (s <= 0) return false;
  SuiteHubState& hub = g_suiteHub;
  const HubFrame f{list, s, xOffset, mx, my};

  // 1.-3. The suite's per-frame duties.
  if (!hub.escGateTried) {
    // Set before the call, so an install that fails is not tried again on each frame.
    hub.escGateTried = true;
    services::InstallEscGateOnce();
  }
  const bool escModules = SuiteEscModulesLoaded();
  if (!escModules) services::RaiseEscGrace(services::TickCountMs(), kHubEscGraceMs);
  const ModuleHandle self = services::OwnModule();
  const ModuleHandle manager = ManagerModule();
  // Three cases follow. A separate manager is told that a menu is visible; with no manager at all
  // the hub hides the chat itself; when this module is the manager, neither happens.
  const bool managerHere = manager != nullptr && manager != self;
  if (managerHere) {
    if (auto visible = ManagerExport<MenuVisibleFn>(manager, "Tesavo_MenuVisible")) {
      CallSiblingExport(reinterpret_cast<const void*>(visible), "Tesavo_MenuVisible", [visible] { visible(); });
    }
  } else if (manager != self) {
    services::SetChatWindowHidden(true);  // closing the window gives it back
  }

  const OverlayViewport& viewport = list.viewport;

  // 4. Background and badge.
  const float Z = static_cast<float>(viewport.height) / s;
  f.Fill(0, 0, kSidebarWidth, Z, 0xFF0D0E13);
  f.Fill(231, 0, 1, Z, 0x1FFFFFFF);
  DrawBadge(list, f.X(16) - 0.5f, f.Y(16) - 0.5f, f.L(28));

  // 5.-6. Language switch and separator.
  DrawLanguageSwitch(f, smallFont, click);
  f.Fill(14, 56, 204, 1, 0x1AFFFFFF);

  // 7.-8. The members and the page the manager remembers.
  ModInfoPair pairs[kMaxModInfoModules];
  SidebarSources sources;
  sources.currentPage = currentPage;
  sources.pairs = pairs;
  sources.pairCount = ListModInfoModules(pairs, kMaxModInfoModules);
  sources.self = self;
  for (int i = 0; i < kKnownMemberCount; ++i) sources.found[i] = SiblingModule(i) != nullptr;
  // Unlike managerHere above, this also holds when this module is the manager itself.
  if (manager != nullptr) {
    if (auto lowFps = ManagerExport<IsLowFpsFn>(manager, "Tesavo_IsLowFps")) {
      // Starts at 0 so that a call which fails before assigning it reads as not low.
      uint8_t low = 0;
      CallSiblingExport(reinterpret_cast<const void*>(lowFps), "Tesavo_IsLowFps", [lowFps, &low] { low = lowFps(); });
      sources.managerLowFps = low != 0;
    }
    if (auto remember = ManagerExport<RememberPageFn>(manager, "Tesavo_RememberPage")) {
      auto call = [remember](int32_t page, const char* id, int32_t flag) {
        return CallSiblingExport(reinterpret_cast<const void*>(remember), "Tesavo_RememberPage",
                                 [=] { remember(page, id, flag); });
      };
      // A page shown through the manager is reported with flag 1 and other pages with 0. On
      // kModInfoPage outside the manager, each record belonging to this module is reported by its
      // id instead, and the first failed call ends the loop.
      if (viaManager || currentPage != kModInfoPage) {
        call(currentPage, nullptr, viaManager ? 1 : 0);
      } else {
        for (size_t i = 0; i < sources.pairCount; ++i) {
          // The id is this module's copy of the record's.
          if (pairs[i].module == self && !call(kModInfoPage, pairs[i].info->id, 0)) break;
        }
      }
    }
  }

  // 9.-11. Entries, layout, scrollbar dragging.
  SidebarEntry entries[kMaxSidebarEntries];
  const size_t n = BuildSidebarEntries(sources, entries);
  const SidebarLayout layout = LayoutSidebar(n, static_cast<float>(viewport.height), s);
  // Clamped on each frame because the offset outlives the frame, while the number of entries and
  // the window height may have changed since.
  hub.scroll = ClampScroll(hub.scroll, layout.overflow);
  if (layout.overflow > 0) {
    // A drag begins only with a click on the scrollbar, then follows the mouse's height wherever
    // the pointer goes until the button is released. The grabbing frame already moves the list.
    if (click && ScrollbarGrabbed(layout, mx, my, s, xOffset)) hub.dragging = true;
    if (hub.dragging && services::IsLeftButtonHeld()) {
      hub.scroll = ScrollForThumb(layout, my, s);
    } else {
      hub.dragging = false;
    }
  } else {
    hub.dragging = false;
  }

  // 12. Rows, clipped to the list band.
  const float bandBottom = layout.Z - kListBottomGap;
  OverlayRect band;
  // The right edge stops at 231, which keeps rows off the border line drawn there. Rows partly
  // scrolled out are cut at the band's top and bottom.
  band.left = static_cast<int32_t>(f.X(0));
  band.top = static_cast<int32_t>(f.Y(kListTop));
  band.right = static_cast<int32_t>(f.X(231));
  band.bottom = static_cast<int32_t>(f.Y(bandBottom));
  PushClipRect(list, band);
  const SidebarEntry* clicked = nullptr;
  const float r = layout.reserve;
  for (size_t j = 0; j < n; ++j) {
    const SidebarEntry& e = entries[j];
    const float y = RowTop(layout, j, hub.scroll);
    // Skipping the row also keeps it from being hovered or clicked while it is scrolled out of the
    // band.
    if (!RowVisible(layout, y)) continue;
    const bool hovered = RowHovered(layout, y, mx, my, s, xOffset);
    const bool current = EntryIsCurrent(e, currentPage, viaManager, self);
    if (current || hovered) {
      f.Fill(0, y, 231 - r, layout.rowHeight - 1, current ? 0x2AFF505E : 0x14FFFFFF);
      if (current) f.Fill(0, y, 4, layout.rowHeight - 1, palette::kAccent);
    }
    const float x = e.indented ? 35 : 20;
    const uint32_t colour = current ? palette::kAccent : hovered ? palette::kText : kLabelColour;
    // The label ends at 220 - r for either indent: 20 + 200 or 35 + 185, less the reserve.
    f.Text(e.indented ? smallFont : bodyFont, e.label, x, y, 220 - r - x, layout.rowHeight, text_format::kLeft,
           colour);
    if (e.headerWithChildren) {
      f.Text(smallFont, e.groupOpen ? ">" : "+", 196 - r, y, 30, layout.rowHeight, text_format::kLeft,
             kLabelColour);
    }
    // The current page's row ignores clicks. Acting on the entry waits until the loop is done,
    // since it may close the window.
    if (hovered && click && !current) clicked = &e;
  }
  PopClipRect(list);
  // The click acts once the clip is given back: it may close this window.
  if (clicked != nullptr && ActOnEntry(*clicked, currentPage, viaManager, closeOwner) == Navigation::Away) {
    return true;
  }

  // 13. Scrollbar.
  if (layout.overflow > 0) {
    f.Fill(222, kListTop, 4, layout.V, 0x1CFFFFFF);
    // Maps scroll 0 .. overflow onto the thumb's free travel: with V 400, thumb 100, overflow 200
    // and scroll 100, the thumb sits 150 below kListTop. The overflow check above rules out a
    // division by zero.
    const float thumbTop = kListTop + (layout.V - layout.thumb) * hub.scroll / layout.overflow;
    f.Fill(222, thumbTop, 4, layout.thumb, hub.dragging ? palette::kAccent : 0x66FFFFFF);
  }

  // 14. Foot: "Back to game".
  f.Fill(14, layout.Z - 56, 204, 1, 0x1AFFFFFF);
  // The hit box spans the sidebar's full width, from Z - 52 to Z - 4, so the "ESC" label is
  // clickable too. That label is only text; the key is not read here.
  const bool backHovered = f.Hit(0, layout.Z - 52, kSidebarWidth, 48);
  f.Text(bodyFont, "Back to game", 16, layout.Z - 52, 160, 46, text_format::kLeft,
         backHovered ? palette::kAccent : palette::kText);
  f.Text(smallFont, "ESC", 178, layout.Z - 52, 42, 46, text_format::kLeft, kLabelColour);
  if (backHovered && click) {
    // Nothing may be drawn for this window after closeOwner, hence the immediate return of true.
    closeOwner();
    return true;
  }
  return false;
}

}  // namespace kestrovan
