// The overlay's window in Dear ImGui: see comparable_window.h.
#include "imgui/comparable_window.h"

#include <cstdint>
#include <cstdio>

#include "imgui.h"

namespace kestrovan::bench {
namespace {

// The overlay's colours (0xAARRGGBB) as ImGui's.
ImVec4 Colour(uint32_t argb) {
  return ImVec4(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
}
constexpr uint32_t kAccent = 0xFFFF505E, kText = 0xFFF9F8FA, kSoft = 0xFFC5CBDA, kMuted = 0xFF9A9AB0,
                   kGreen = 0xFF22C55E;

}  // namespace

void StyleComparableWindow() {
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 6;
  style.ChildRounding = 6;
  style.FrameRounding = 4.5f;
  style.GrabRounding = 4.5f;
  style.PopupRounding = 6;
  style.ScrollbarRounding = 4;
  style.TabRounding = 4;
  style.WindowPadding = ImVec2(14, 12);
  style.ItemSpacing = ImVec2(8, 6);
  // Curves nearer the overlay's (eight segments a quarter circle): ImGui's default
  // tolerance (0.30 px) gives its small corners three or four.
  style.CircleTessellationMaxError = 0.20f;
  ImVec4* c = style.Colors;
  c[ImGuiCol_WindowBg] = Colour(0xF80B0C11);
  c[ImGuiCol_ChildBg] = Colour(0xD8131520);
  c[ImGuiCol_Border] = Colour(0x24FFFFFF);
  c[ImGuiCol_Text] = Colour(kText);
  c[ImGuiCol_TextDisabled] = Colour(kMuted);
  c[ImGuiCol_FrameBg] = Colour(0xEE0B0D14);
  c[ImGuiCol_FrameBgHovered] = Colour(0xFF1A1D29);
  c[ImGuiCol_Button] = Colour(0xFF1A1D29);
  c[ImGuiCol_ButtonHovered] = Colour(0xFF262A3B);
  c[ImGuiCol_Header] = Colour(0x2AFF505E);
  c[ImGuiCol_HeaderHovered] = Colour(0x14FFFFFF);
  c[ImGuiCol_Tab] = Colour(0xCC131520);
  c[ImGuiCol_TabHovered] = Colour(0x12FFFFFF);
  c[ImGuiCol_TabActive] = Colour(0x44FF505E);
  c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = Colour(0xF80B0C11);
  c[ImGuiCol_SliderGrab] = c[ImGuiCol_SliderGrabActive] = c[ImGuiCol_CheckMark] = Colour(kAccent);
  c[ImGuiCol_Separator] = Colour(0x29FFFFFF);
}

namespace {

// The overlay's switch in ImGui's way (an invisible button drawn as a pill and a knob).
void Switch(const char* id, bool* on) {
  const float h = 22, w = 42;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  if (ImGui::InvisibleButton(id, ImVec2(w, h))) *on = !*on;
  if (!ImGui::IsItemVisible()) return;  // scrolled out: not drawn, as ImGui's own widgets
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(at, ImVec2(at.x + w, at.y + h), ImGui::GetColorU32(Colour(*on ? kAccent : 0xFF555862)),
                      h / 2);
  draw->AddCircleFilled(ImVec2(*on ? at.x + w - h / 2 : at.x + h / 2, at.y + h / 2), h / 2 - 3,
                        ImGui::GetColorU32(Colour(kText)));
}

// A coloured bar at the left of the item or card that follows, as the overlay's.
void Bar(float height, uint32_t colour) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x - 8, at.y + 2), ImVec2(at.x - 5, at.y + height - 2),
                                            ImGui::GetColorU32(Colour(colour)));
}

// A small rounded label: a badge, a status pill.
void Pill(const char* label, uint32_t fill, uint32_t text, float rounding) {
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding);
  ImGui::PushStyleColor(ImGuiCol_Button, Colour(fill));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, Colour(fill));
  ImGui::PushStyleColor(ImGuiCol_Text, Colour(text));
  ImGui::SmallButton(label);
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar();
}

// The suite's sidebar as the overlay's window always has it: the badge, the
// language switch, the members (this bench's three beside Kestrovan, the current
// one chosen) and "Back to game".
void Sidebar() {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(226, 1080));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, Colour(0xFF0D0E13));
  ImGui::Begin("Suite", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
  Pill("T", kAccent, 0xFFFFFFFF, 5);
  ImGui::SameLine(150);
  Pill("RO", 0xFF1A1D29, kSoft, 3);
  ImGui::SameLine(0, 2);
  Pill("EN", kAccent, 0xFFFFFFFF, 3);
  ImGui::Separator();
  const char* members[] = {"Vorlets", "Aurelia", "Brisa", "Kestrovan"};
  for (int i = 0; i < 4; ++i) {
    const bool current = i == 3;
    if (current) ImGui::PushStyleColor(ImGuiCol_Text, Colour(kAccent));
    ImGui::Selectable(members[i], current, 0, ImVec2(0, 28));
    if (current) ImGui::PopStyleColor();
  }
  ImGui::SetCursorPosY(1080 - 52);
  ImGui::Separator();
  ImGui::Selectable("Back to game", false, 0, ImVec2(150, 30));
  ImGui::SameLine(172);
  ImGui::TextDisabled("ESC");
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
}

// An option: its label, its explanation wrapped under it, ON or OFF and a switch.
void OptionRow(const char* label, const char* explanation, bool* on) {
  ImGui::PushID(label);
  ImGui::BeginGroup();
  ImGui::Text("%s", label);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 300);
  ImGui::TextColored(Colour(kSoft), "%s", explanation);
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  ImGui::SameLine(ImGui::GetContentRegionMax().x - 82);
  ImGui::TextColored(Colour(kSoft), "%s", *on ? "ON" : "OFF");
  ImGui::SameLine(ImGui::GetContentRegionMax().x - 44);
  Switch("##switch", on);
  ImGui::Separator();
  ImGui::PopID();
}

// The Settings tab's content: the status card, the options with their
// explanations, the delay's slider.
void SettingsTab() {
  static bool options[4] = {true, true, true, true};
  static int delay = 300;
  Bar(58, kAccent);
  ImGui::BeginChild("status", ImVec2(0, 58), true);
  {  // the status dot before the name
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + 4, at.y + 7), 4, ImGui::GetColorU32(Colour(kGreen)));
    ImGui::Dummy(ImVec2(8, 13));
  }
  ImGui::SameLine();
  ImGui::Text("Player_One");
  ImGui::TextDisabled("Test Server  |  127.0.0.1:7777");
  ImGui::SetCursorPos(ImVec2(ImGui::GetWindowWidth() - 100, 18));
  Pill("Saved (ON)", 0x2A22C55E, kGreen, 10);
  ImGui::EndChild();
  Bar(16, kAccent);
  ImGui::TextDisabled("OPTIONS");
  OptionRow("Kestrovan", "Fill or submit your saved password on login dialogs.", &options[0]);
  OptionRow("Auto-Submit Login", "Automatically press Login (OFF = Auto-Fill only).", &options[1]);
  ImGui::Text("Submit Delay");
  ImGui::SameLine(140);
  ImGui::SetNextItemWidth(-1);
  ImGui::SliderInt("##delay", &delay, 100, 1500, "%d ms");
  ImGui::Separator();
  OptionRow("Capture Password on Login", "Offer to save newly typed passwords after login.", &options[2]);
  OptionRow("Chat Notifications", "Show subtle chat notices when auto-login triggers.", &options[3]);
}

// The Accounts tab's content: the current account's card with the password entry,
// and the list of `accounts` saved accounts, the current one first, scrolled by
// ImGui (rows out of view are not drawn, as the overlay's).
void AccountsTab(int accounts) {
  static char password[64] = "";
  static bool enabled[64] = {};
  static bool currentOn = true;
  static bool ready = false;
  if (!ready) {
    for (int i = 0; i < 64; ++i) enabled[i] = i % 3 != 0;
    ready = true;
  }
  Bar(84, kAccent);
  ImGui::BeginChild("account", ImVec2(0, 84), true);
  ImGui::Text("Current: Player_One  @  Test Server");
  ImGui::SetNextItemWidth(260);
  ImGui::InputTextWithHint("##password", "Enter or update password...", password, sizeof password,
                           ImGuiInputTextFlags_Password);
  ImGui::SameLine();
  ImGui::Button("Show", ImVec2(60, 0));
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Button, Colour(kAccent));
  ImGui::Button("Save", ImVec2(72, 0));
  ImGui::PopStyleColor();
  ImGui::EndChild();
  ImGui::PushStyleColor(ImGuiCol_ChildBg, Colour(0xD20E1018));
  ImGui::BeginChild("panel", ImVec2(0, 700), true);
  ImGui::TextColored(Colour(kSoft), "SAVED ACCOUNTS");
  ImGui::SameLine();
  char count[16];
  std::snprintf(count, sizeof count, "%d", accounts);
  Pill(count, 0x33FF505E, kAccent, 8);
  ImGui::SameLine(ImGui::GetContentRegionMax().x - 120);
  ImGui::TextDisabled("STATUS");
  ImGui::SameLine(ImGui::GetContentRegionMax().x - 56);
  ImGui::TextDisabled("ACTION");
  ImGui::Separator();
  ImGui::BeginChild("rows", ImVec2(0, 0), false);
  char name[32];
  for (int i = -1; i + 1 < accounts; ++i) {
    ImGui::PushID(i);
    const bool current = i < 0;
    // The row's ground (the current account's green, with its bar), when in view.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float rowW = ImGui::GetContentRegionAvail().x, rowH = 48;
    if (ImGui::IsRectVisible(ImVec2(rowW, rowH))) {
      ImDrawList* draw = ImGui::GetWindowDrawList();
      draw->AddRectFilled(at, ImVec2(at.x + rowW, at.y + rowH),
                          ImGui::GetColorU32(Colour(current ? 0x1322C55E : 0x05FFFFFF)));
      if (current) {
        draw->AddRectFilled(ImVec2(at.x, at.y + 6), ImVec2(at.x + 3, at.y + rowH - 6),
                            ImGui::GetColorU32(Colour(kGreen)));
      }
    }
    ImGui::Dummy(ImVec2(0, 3));  // rows as tall as the overlay's
    const bool on = current || enabled[i % 64];
    if (current) {
      std::snprintf(name, sizeof name, "Player_One");
    } else {
      std::snprintf(name, sizeof name, "Player_%02d", i);
    }
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6);
    ImGui::PushStyleColor(ImGuiCol_Button, Colour(current ? 0x3322C55E : on ? 0x26FF505E : 0x1EFFFFFF));
    ImGui::PushStyleColor(ImGuiCol_Text, Colour(current ? kGreen : on ? kAccent : kMuted));
    ImGui::Button("P", ImVec2(30, 30));
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::TextColored(Colour(on ? kText : kMuted), "%s", name);
    if (current) {
      ImGui::SameLine();
      Pill("ACTIVE", 0x2E22C55E, kGreen, 4);
    }
    ImGui::TextDisabled("%s", current ? "Test Server" : "Other Server");
    ImGui::EndGroup();
    ImGui::SameLine(ImGui::GetContentRegionMax().x - 120);
    Switch("##on", current ? &currentOn : &enabled[i % 64]);
    ImGui::SameLine(ImGui::GetContentRegionMax().x - 60);
    ImGui::PushStyleColor(ImGuiCol_Button, Colour(0x18EF4444));
    ImGui::PushStyleColor(ImGuiCol_Border, Colour(0x60EF4444));
    ImGui::PushStyleColor(ImGuiCol_Text, Colour(0xFFFCA5A5));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
    ImGui::SmallButton("Delete");
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    ImGui::Separator();
    ImGui::PopID();
  }
  ImGui::EndChild();
  ImGui::EndChild();
  ImGui::PopStyleColor();
}

}  // namespace

void ComparableWindow(bool accountsTab, int accounts) {
  static bool open = true;
  Sidebar();
  ImGui::SetNextWindowPos(ImVec2(250, 30));
  ImGui::SetNextWindowSize(ImVec2(480, accountsTab ? 1040 : 700));
  ImGui::Begin("Settings - Kestrovan", &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize);
  if (ImGui::BeginTabBar("tabs", ImGuiTabBarFlags_FittingPolicyResizeDown)) {
    if (ImGui::BeginTabItem("Settings", nullptr, accountsTab ? 0 : ImGuiTabItemFlags_SetSelected)) {
      SettingsTab();
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Accounts", nullptr, accountsTab ? ImGuiTabItemFlags_SetSelected : 0)) {
      AccountsTab(accounts);
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  Bar(48, kGreen);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, Colour(0xB811161C));
  ImGui::PushStyleColor(ImGuiCol_Border, Colour(0x2622C55E));
  ImGui::BeginChild("note", ImVec2(0, 48), true, ImGuiWindowFlags_NoScrollbar);
  {  // the padlock: shackle, body, keyhole
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 green = ImGui::GetColorU32(Colour(kGreen));
    draw->AddRect(ImVec2(at.x + 2.5f, at.y + 2), ImVec2(at.x + 9.5f, at.y + 12), green, 3.5f, 0, 1.5f);
    draw->AddRectFilled(ImVec2(at.x, at.y + 8), ImVec2(at.x + 12, at.y + 17), green, 2);
    draw->AddRectFilled(ImVec2(at.x + 5, at.y + 11), ImVec2(at.x + 7, at.y + 14.5f), ImGui::GetColorU32(Colour(0xFF11161C)));
  }
  ImGui::Indent(20);
  ImGui::TextColored(Colour(kSoft), "Passwords saved locally & encrypted (Windows DPAPI)");
  ImGui::TextDisabled("Locked to this Windows user, even if folder is shared.");
  ImGui::Unindent(20);
  ImGui::EndChild();
  ImGui::PopStyleColor(2);
  const float half = (ImGui::GetContentRegionAvail().x - 12) / 2;
  ImGui::PushStyleColor(ImGuiCol_Text, Colour(kSoft));
  ImGui::Button("Reset to Defaults", ImVec2(half, 46));
  ImGui::SameLine(0, 12);
  ImGui::Button("Close", ImVec2(half, 46));
  ImGui::PopStyleColor();
  const char* foot = "Auto-saved to .ini | /kestrovan  /mods";
  ImGui::SetCursorPosX((ImGui::GetWindowWidth() - ImGui::CalcTextSize(foot).x) / 2);
  ImGui::TextDisabled("%s", foot);
  ImGui::End();
}

}  // namespace kestrovan::bench
