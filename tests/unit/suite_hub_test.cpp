#include "windows/suite_hub.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fakes/fake_foreign_memory.h"
#include "fakes/fake_overlay_device.h"
#include "ui/atlas.h"
#include "fakes/fake_suite_services.h"
#include "suite/sidebar_model.h"
#include "ui/renderer.h"
#include "ui/text.h"

namespace kestrovan {
namespace {

using fake::g_suite;
using fake::Member;

int g_closes = 0;
void CloseOwner() { ++g_closes; }

std::vector<std::string> g_manager;
void KV_CDECL ManagerVisible() { g_manager.push_back("visible"); }
void KV_CDECL ManagerRemember(int32_t page, const char* id, int32_t flag) {
  g_manager.push_back("remember " + std::to_string(page) + " " + (id != nullptr ? id : "null") + " " +
                      std::to_string(flag));
}
uint8_t KV_CDECL ManagerLowFps() { return 1; }
// The manager's exports as a member whose code faults runs them.
int g_faultingCalls = 0;
void KV_CDECL FaultingVisible() {
  ++g_faultingCalls;
  throw fake::RoutineFault{};
}
void KV_CDECL FaultingRemember(int32_t, const char*, int32_t) {
  ++g_faultingCalls;
  throw fake::RoutineFault{};
}
uint8_t KV_CDECL FaultingLowFps() {
  ++g_faultingCalls;
  throw fake::RoutineFault{};
}
void KV_CDECL FaultingSnowOpen(float, float) {
  ++g_faultingCalls;
  throw fake::RoutineFault{};
}
void KV_CDECL FaultingMemberOpen(float, float) {
  ++g_faultingCalls;
  throw fake::RoutineFault{};
}

// The hub at s = 1 on a 1920 x 1080 recording device: design units are pixels,
// the hub is 1080 tall, its list runs from 64 to 1018.
class SuiteHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::ResetSuiteWorld();
    g_suiteHub = SuiteHubState{};
    g_closes = 0;
    g_manager.clear();
    own_ = fake::AddModule("Kestrovan.asi");
    g_suite.own = own_;
    ownInfo_ = {1, "kestrovan", "Kestrovan", "Kestrovan", nullptr, fake::CountingOpen(0), fake::CountingClose(0),
                nullptr, 0};
    fake::ExportModInfo(own_, &ownInfo_, 0);
    EnsureFonts(&device_, 1.0f);
    body_ = g_fontSet.body;
    small_ = g_fontSet.small;
  }
  void TearDown() override {
    ReleaseDeviceResources();
    fake::ResetSuiteWorld();
  }

  bool Frame(float mx = 1500, float my = 500, bool click = false) {
    device_.Clear();
    g_suite.tick += 16;
    BeginOverlayDraw(&device_).main.viewport = device_.viewport;
    const bool away =
        DrawSuiteSidebar(CurrentDrawList(), body_, small_, kModInfoPage, mx, my, click, 1.0f, &CloseOwner, false, 0);
    EndOverlayDraw(&device_);
    return away;
  }
  bool Click(float mx, float my) {
    g_suite.leftButtonHeld = true;
    const bool away = Frame(mx, my, true);
    g_suite.leftButtonHeld = false;
    return away;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const DeviceCall* c : device_.Calls("DrawText")) out.push_back(c->text);
    return out;
  }
  const DeviceCall* TextCall(const std::string& text) const {
    for (const DeviceCall* c : device_.Calls("DrawText")) {
      if (c->text == text) return c;
    }
    return nullptr;
  }
  // A filled box of this colour at (x, y, w, h).
  bool Filled(float x, float y, float w, float h, uint32_t colour) const {
    for (const std::vector<OverlayVertex>& v : device_.Shapes()) {
      // A rectangle's two triangles: (0, 1, 2) and (2, 1, 3) of its strip.
      if (v.size() == 6 && v[0].colour == colour && v[0].x == x && v[0].y == y && v[5].x == x + w &&
          v[5].y == y + h) {
        return true;
      }
    }
    return false;
  }

  FakeOverlayDevice device_;
  const GlyphFont* body_ = nullptr;
  const GlyphFont* small_ = nullptr;
  fake::FakeModule* own_ = nullptr;
  ModInfo ownInfo_{};
};

TEST_F(SuiteHubTest, AloneItShowsThisModulesRowAsCurrentTheBadgeThePillsAndBackToGame) {
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"RO", "EN", "Kestrovan", "Back to game", "ESC"}));
  EXPECT_TRUE(Filled(0, 0, 232, 1080, 0xFF0D0E13));
  EXPECT_TRUE(Filled(231, 0, 1, 1080, 0x1FFFFFFF));
  // The badge: the atlas's badge texels, one quad.
  int badges = 0;
  for (const std::vector<OverlayVertex>& v : device_.Shapes()) {
    if (v.size() == 6 && v[0].u * kAtlasWidth == kAtlasBadgeX && v[0].v == 0.0f) {
      ++badges;
      EXPECT_EQ(v[0].x, 15.5f);
      EXPECT_EQ(v[1].x, 43.5f);
    }
  }
  EXPECT_EQ(badges, 1);
  // One row, 46 tall, current: the accent background and bar, the label in accent.
  EXPECT_TRUE(Filled(0, 64, 231, 45, 0x2AFF505E));
  EXPECT_TRUE(Filled(0, 64, 4, 45, palette::kAccent));
  EXPECT_EQ(TextCall("Kestrovan")->b, palette::kAccent);
  EXPECT_EQ(TextCall("Kestrovan")->rect.left, 20);
  // English is the default: its pill is the selected one.
  EXPECT_TRUE(Filled(189, 23, 27, 18, palette::kAccent));
  EXPECT_EQ(g_suite.environment["TESAVO_UI_LANG"], "EN");
  // The rows are clipped to the list band (64..1018 down, up to 231 across): the
  // current row's background is inside it as it is; the frame is one draw.
  for (const std::vector<OverlayVertex>& shape : device_.Shapes()) {
    for (const OverlayVertex& v : shape) {
      if (v.colour != 0x2AFF505E) continue;
      EXPECT_GE(v.y, 64.0f);
      EXPECT_LE(v.y, 1018.0f);
      EXPECT_LE(v.x, 231.0f);
    }
  }
  const std::vector<std::string> lines = device_.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SetRenderState 174 1"), 0);
  EXPECT_EQ(device_.Draws().size(), 1u);
}

TEST_F(SuiteHubTest, WithoutTheSuitesEscModulesTheGateIsTriedOnceAndTheGameMenuKeptShut) {
  for (int frame = 0; frame < 3; ++frame) {
    Frame();
    EXPECT_EQ(g_suite.escGraceUntil, g_suite.tick + kHubEscGraceMs);
  }
  EXPECT_EQ(g_suite.calls,
            (std::vector<std::string>{"install gate", "chat hide", "env TESAVO_UI_LANG=EN", "chat hide", "chat hide"}));
  EXPECT_TRUE(g_manager.empty());
  // Remendo.asi or Pauvrel.asi handle ESC themselves: no grace from the hub.
  for (const char* module : {"Remendo.asi", "Pauvrel.asi"}) {
    SCOPED_TRACE(module);
    fake::AddModule(module);
    const uint32_t until = g_suite.escGraceUntil;
    g_suite.tick += 1000;
    Frame();
    EXPECT_EQ(g_suite.escGraceUntil, until);
    fake::RemoveModule(module);
  }
}

TEST_F(SuiteHubTest, WithTheManagerItIsToldEveryFrameAndTheChatAndGraceAreLeftAlone) {
  fake::FakeModule* manager = fake::AddModule("Centrivo.asi");
  manager->exports["Tesavo_MenuVisible"] = reinterpret_cast<void*>(&ManagerVisible);
  manager->exports["Tesavo_RememberPage"] = reinterpret_cast<void*>(&ManagerRemember);
  manager->exports["Tesavo_IsLowFps"] = reinterpret_cast<void*>(&ManagerLowFps);
  Frame();
  Frame();
  EXPECT_EQ(g_manager, (std::vector<std::string>{"visible", "remember 14 kestrovan 0", "visible",
                                                 "remember 14 kestrovan 0"}));
  EXPECT_EQ(g_suite.escGraceUntil, 0u);
  EXPECT_EQ(std::count(g_suite.calls.begin(), g_suite.calls.end(), "chat hide"), 0);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"RO", "EN", "Mod commands", "Winter & snow", "Kestrovan",
                                               "Fixes & Anti-AFK", "Low FPS?", "Back to game", "ESC"}));
}

TEST_F(SuiteHubTest, AMemberRowClosesThisWindowAndOpensTheMemberOnceForADoubleClick) {
  fake::FakeModule* vorlets = fake::AddModule("Vorlets.asi");
  vorlets->exports["Tesavo_OpenVorletsSettings"] = fake::NamedOpen(1);
  // Rows: Vorlets 64..110, Kestrovan 110..156.
  EXPECT_TRUE(Click(100, 80));
  EXPECT_EQ(g_closes, 1);
  EXPECT_EQ(Member(1).namedOpens, 1);
  EXPECT_EQ(Member(1).lastX, -1.0f);
  EXPECT_EQ(Member(1).lastY, -1.0f);
  g_suite.tick += 300;
  EXPECT_FALSE(Click(100, 80));  // within 350 ms of the first
  EXPECT_EQ(Member(1).namedOpens, 1);
  EXPECT_EQ(g_closes, 1);
  g_suite.tick += 100;
  EXPECT_TRUE(Click(100, 80));
  EXPECT_EQ(Member(1).namedOpens, 2);

  // This module's own row is the current one: nothing happens.
  g_suite.tick += 1000;
  EXPECT_FALSE(Click(100, 120));
  EXPECT_EQ(g_closes, 2);
  EXPECT_EQ(Member(0).opens, 0);

  // A member without its open export: nothing happens and the hub is drawn whole.
  vorlets->exports.clear();
  g_suite.tick += 1000;
  EXPECT_FALSE(Click(100, 80));
  EXPECT_EQ(g_closes, 2);
  EXPECT_NE(TextCall("Back to game"), nullptr);
}

TEST_F(SuiteHubTest, AModInfoMemberOpensThroughItsRecordAndAFaultingOpenKeepsTheHubDrawn) {
  ModInfo aurelia{1, "aurelia", "Aurelia", nullptr, nullptr, fake::CountingOpen(3), nullptr, nullptr, 0};
  ModInfo broken{1, "broken", "Broken", nullptr, nullptr, &fake::FaultingOpen, nullptr, nullptr, 0};
  fake::ExportModInfo(fake::AddModule("Aurelia.asi"), &aurelia, 3);
  fake::ExportModInfo(fake::AddModule("Broken.asi"), &broken, 4);
  // Rows: Kestrovan, Aurelia (110..156), Broken (156..202).
  EXPECT_TRUE(Click(100, 130));
  EXPECT_EQ(Member(3).opens, 1);
  EXPECT_EQ(g_closes, 1);
  g_suite.tick += 1000;
  EXPECT_FALSE(Click(100, 170));
  EXPECT_NE(TextCall("Back to game"), nullptr);
}

// Every export of the manager and of a member faults: the hub is drawn whole each
// frame, each export is called once, noted once, and absent from then on.
TEST_F(SuiteHubTest, FaultingManagerAndMemberExportsAreCalledOnceNotedOnceAndThenAbsent) {
  g_faultingCalls = 0;
  fake::FakeModule* manager = fake::AddModule("Centrivo.asi");
  manager->exports["Tesavo_MenuVisible"] = reinterpret_cast<void*>(&FaultingVisible);
  manager->exports["Tesavo_RememberPage"] = reinterpret_cast<void*>(&FaultingRemember);
  manager->exports["Tesavo_IsLowFps"] = reinterpret_cast<void*>(&FaultingLowFps);
  manager->exports["Tesavo_OpenSnowSettings"] = reinterpret_cast<void*>(&FaultingSnowOpen);
  fake::FakeModule* vorlets = fake::AddModule("Vorlets.asi");
  vorlets->exports["Tesavo_OpenVorletsSettings"] = reinterpret_cast<void*>(&FaultingMemberOpen);
  vorlets->exports["Tesavo_CloseVorletsSettings"] = reinterpret_cast<void*>(&fake::FaultingClose);
  EXPECT_FALSE(Frame());
  EXPECT_EQ(g_faultingCalls, 3);  // visible, low FPS, remember
  EXPECT_NE(TextCall("Back to game"), nullptr);
  EXPECT_EQ(TextCall("Low FPS?"), nullptr);  // the faulting answer is no answer
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Frame());
  EXPECT_EQ(g_faultingCalls, 3);
  EXPECT_NE(TextCall("Back to game"), nullptr);

  // Rows: Mod commands, Winter & snow (110..156), Vorlets (156..202), Kestrovan.
  EXPECT_TRUE(Click(100, 130));  // this window closes before the manager is asked
  EXPECT_EQ(g_closes, 1);
  EXPECT_EQ(g_faultingCalls, 4);
  g_suite.tick += 1000;
  EXPECT_TRUE(Click(100, 180));
  EXPECT_EQ(g_faultingCalls, 5);
  // Both opens are absent now: their rows do nothing.
  g_suite.tick += 1000;
  EXPECT_FALSE(Click(100, 130));
  g_suite.tick += 1000;
  EXPECT_FALSE(Click(100, 180));
  EXPECT_EQ(g_faultingCalls, 5);
  EXPECT_EQ(g_closes, 2);
  // The close-all of the next opening: the faulting close once, then never again.
  CloseSiblingSettings(kModInfoPage);
  CloseSiblingSettings(kModInfoPage);
  EXPECT_EQ(g_suite.exportFaults,
            (std::vector<std::string>{"Tesavo_MenuVisible", "Tesavo_IsLowFps", "Tesavo_RememberPage",
                                      "Tesavo_OpenSnowSettings", "Tesavo_OpenVorletsSettings",
                                      "Tesavo_CloseVorletsSettings"}));
}

// A member unloaded while its record is cached is dropped before the next frame
// reads anything of it; the labels drawn are this module's copies.
TEST_F(SuiteHubTest, AMemberUnloadedBetweenTwoFramesIsGoneFromTheNextAndItsLabelWasACopy) {
  char label[] = "Aurelia";
  ModInfo aurelia{1, "aurelia", label, nullptr, nullptr, fake::CountingOpen(3), fake::CountingClose(3), nullptr, 0};
  fake::ExportModInfo(fake::AddModule("Aurelia.asi"), &aurelia, 3);
  Frame();
  ASSERT_NE(TextCall("Aurelia"), nullptr);
  // The member's memory changes under the cache: the next frame draws the copy.
  label[0] = 'X';
  Frame();
  EXPECT_NE(TextCall("Aurelia"), nullptr);
  // Unloaded 16 ms later, well inside the cache's 2.5 s.
  fake::RemoveModule("Aurelia.asi");
  Frame();
  EXPECT_EQ(TextCall("Aurelia"), nullptr);
  EXPECT_EQ(TextCall("Xurelia"), nullptr);
  EXPECT_NE(TextCall("Back to game"), nullptr);
  // Nor is its close asked.
  CloseSiblingSettings(kModInfoPage);
  EXPECT_EQ(Member(3).closes, 0);
  EXPECT_TRUE(g_suite.exportFaults.empty());
}

TEST_F(SuiteHubTest, BackToGameClosesTheWindow) {
  Frame(100, 1080 - 30);
  EXPECT_EQ(TextCall("Back to game")->b, palette::kAccent);  // hovered
  EXPECT_EQ(TextCall("ESC")->rect.left, 178);
  EXPECT_TRUE(Click(100, 1080 - 30));
  EXPECT_EQ(g_closes, 1);
  EXPECT_FALSE(Click(100, 1080 - 53));  // just above the button
  EXPECT_EQ(g_closes, 1);
}

TEST_F(SuiteHubTest, ThePillsShowAndSwitchTheSuitesLanguage) {
  // The file's value goes into the variable; anything but EN selects RO.
  g_suite.files.insert(g_suite.menuLanguagePath);
  g_suite.iniStrings[fake::IniKey(g_suite.menuLanguagePath, "Menu", "Language")] = "de";
  Frame();
  EXPECT_EQ(g_suite.environment["TESAVO_UI_LANG"], "de");
  EXPECT_TRUE(Filled(162, 23, 27, 18, palette::kAccent));
  EXPECT_EQ(TextCall("RO")->b, 0xFFFFFFFFu);
  // Hovering the other pill lights it.
  Frame(200, 30);
  EXPECT_TRUE(Filled(189, 23, 27, 18, 0x18FFFFFF));
  EXPECT_EQ(TextCall("EN")->b, palette::kText);
  Click(200, 30);
  EXPECT_EQ(g_suite.environment["TESAVO_UI_LANG"], "EN");
  EXPECT_EQ(g_suite.iniWrites.back(), fake::IniKey(g_suite.menuLanguagePath, "Menu", "Language") + "=EN");
  Frame();
  EXPECT_TRUE(Filled(189, 23, 27, 18, palette::kAccent));
  g_suite.environment["TESAVO_UI_LANG"] = "en";
  Frame();
  EXPECT_TRUE(Filled(189, 23, 27, 18, palette::kAccent));
}

TEST_F(SuiteHubTest, ALongListScrollsWithItsScrollbarThumb) {
  std::vector<ModInfo> records(15, ModInfo{1, "m", "Member", nullptr, nullptr, fake::CountingOpen(5), nullptr,
                                           nullptr, 0});
  // On a 400-pixel screen (V = 274) twenty rows need 840.
  device_.viewport.height = 400;
  for (size_t i = 0; i < 15; ++i) fake::ExportModInfo(fake::AddModule("m" + std::to_string(i) + ".asi"), &records[i], 5);
  fake::AddModule("Vorlets.asi");
  fake::AddModule("Centrivo.asi");
  Frame();
  // Mod commands, Winter & snow, Vorlets, this module and 15 members, the group.
  const SidebarLayout l = LayoutSidebar(20, 400, 1);
  ASSERT_GT(l.overflow, 0);
  EXPECT_TRUE(Filled(222, 64, 4, l.V, 0x1CFFFFFF));
  EXPECT_TRUE(Filled(222, 64, 4, l.thumb, 0x66FFFFFF));
  // Only the visible rows are drawn: seven (274 / 42), three of them members.
  const std::vector<std::string> texts = Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Member"), 3);

  // Press on the thumb, drag it to the end, let go.
  g_suite.leftButtonHeld = true;
  Frame(224, 70, true);
  EXPECT_TRUE(g_suiteHub.dragging);
  Frame(224, 64 + l.thumb / 2 + l.travel);
  EXPECT_FLOAT_EQ(g_suiteHub.scroll, l.overflow);
  bool thumbAtEnd = false;  // drawn in accent while dragged
  for (const std::vector<OverlayVertex>& v : device_.Shapes()) {
    thumbAtEnd = thumbAtEnd || (v.size() == 6 && v[0].colour == palette::kAccent && v[0].x == 222 &&
                                std::abs(v[5].y - (64 + l.V)) < 0.01f);
  }
  EXPECT_TRUE(thumbAtEnd);
  g_suite.leftButtonHeld = false;
  Frame(224, 64);
  EXPECT_FALSE(g_suiteHub.dragging);
  EXPECT_FLOAT_EQ(g_suiteHub.scroll, l.overflow);
  // Over the scrollbar no row is hovered.
  EXPECT_EQ(TextCall("Fixes & Anti-AFK")->b, 0xFFC7CAD4u);
}

}  // namespace
}  // namespace kestrovan
