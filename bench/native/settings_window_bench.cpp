// CPU cost of one settings-window frame against a counting device (Settings tab;
// Accounts tab with 40 accounts), beside a Dear ImGui frame of a comparable window:
// a tab bar, five toggles, a slider, a ten-row list and two buttons. Both only build
// their geometry; neither touches a GPU.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <string>

#include "fakes/fake_input_platform.h"
#include "fakes/fake_foreign_memory.h"
#include "fakes/fake_login_services.h"
#include "fakes/storage_fakes.h"
#include "counting_device.h"
#include "login/login_engine.h"
#include "storage/account_store.h"
#include "storage/settings.h"
#include "ui/renderer.h"
#include "ui/text.h"
#include "windows/settings_window.h"

namespace kestrovan {
namespace {


void SetUpWorld(int accounts) {
  // Fonts of an earlier benchmark's device are gone with it.
  AbandonDeviceResources();
  g_fontSet = FontSet{};
  fake::ResetLoginClient();
  fake::ResetInputPlatform();
  g_loginEngine = LoginEngineState();
  GetSettings() = Settings();
  MutableAccountStore().clear();
  fake::g_world.tick = 100000;
  fake::g_login.identity = SessionIdentity{"play.example.ro:7777", "Example RP", "1.2.3.4:7777", "Player_7"};
  for (int i = 0; i < accounts; ++i) {
    ServerEntry& server = EnsureServer(i % 2 ? "play.example.ro:7777" : "other.example:7777",
                                       i % 2 ? "Example RP" : "Other", "");
    AccountRecord record;
    record.nickname = "Player_" + std::to_string(i);
    record.sealedPassword = "01000000D08C9DDF0115D1118C7A00C04FC297EB";
    record.loginEnabled = i % 3 != 0;
    server.accounts.push_back(record);
  }
  g_settingsWindow = SettingsWindowState();
  g_settingsWindow.open = true;
  fake::g_input.cursorX = 500;
  fake::g_input.cursorY = 420;
}

// Nanoseconds per frame of the last run of each settings-window benchmark, for the
// ratio printed beside Dear ImGui's.
double g_settingsTabNs = 0, g_accountsTabNs = 0;

double NowNs() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void SettingsWindowFrame(benchmark::State& state, int tab, int accounts, double* nsPerFrame) {
  SetUpWorld(accounts);
  g_settingsWindow.selectedTab = static_cast<uint8_t>(tab);
  CountingDevice device;
  OverlayViewport viewport;
  device.GetViewport(&viewport);
  OverlayFrame& frame = BeginOverlayDraw(&device);
  frame.main.viewport = viewport;
  DrawSettingsWindow(frame, viewport);  // fonts made once
  EndOverlayDraw(&device);
  device.ResetCounts();
  uint64_t frames = 0;
  const double start = NowNs();
  for (auto _ : state) {
    OverlayFrame& each = BeginOverlayDraw(&device);
    each.main.viewport = viewport;
    DrawSettingsWindow(each, viewport);
    EndOverlayDraw(&device);
    ++frames;
  }
  *nsPerFrame = (NowNs() - start) / static_cast<double>(frames);
  state.counters["draw_calls"] = static_cast<double>(device.draws) / frames;
  state.counters["vertices"] = static_cast<double>(device.vertices) / frames;
  state.counters["text_draws"] = static_cast<double>(device.texts) / frames;
  state.counters["state_calls"] = static_cast<double>(device.states) / frames;
  ReleaseDeviceResources();
  AbandonDeviceResources();  // the fonts of both scales with it
  g_fontSet = FontSet{};
}

void BM_SettingsWindowFrameSettingsTab(benchmark::State& state) { SettingsWindowFrame(state, 0, 3, &g_settingsTabNs); }
BENCHMARK(BM_SettingsWindowFrameSettingsTab);

void BM_SettingsWindowFrameAccountsTab40(benchmark::State& state) {
  SettingsWindowFrame(state, 1, 40, &g_accountsTabNs);
}
BENCHMARK(BM_SettingsWindowFrameAccountsTab40);

// The same kind of window in Dear ImGui 1.86, its draw lists built and not rendered.
void BM_DearImGuiComparableWindowFrame(benchmark::State& state) {
  IMGUI_CHECKVERSION();
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1920, 1080);
  io.IniFilename = nullptr;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
  bool options[5] = {true, true, false, true, true};
  int delay = 300;
  std::string names[10];
  for (int i = 0; i < 10; ++i) names[i] = "Player_" + std::to_string(i);
  bool enabled[10] = {};
  uint64_t frames = 0, commands = 0, vertices = 0;
  const double start = NowNs();
  for (auto _ : state) {
    io.DeltaTime = 1.0f / 60;
    io.MousePos = ImVec2(500, 420);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(260, 40));
    ImGui::SetNextWindowSize(ImVec2(460, 620));
    ImGui::Begin("Settings - Kestrovan", nullptr, ImGuiWindowFlags_NoCollapse);
    if (ImGui::BeginTabBar("tabs")) {
      if (ImGui::BeginTabItem("Settings")) {
        ImGui::Checkbox("Kestrovan", &options[0]);
        ImGui::Checkbox("Auto-Submit Login", &options[1]);
        ImGui::SliderInt("Submit Delay", &delay, 100, 1500, "%d ms");
        ImGui::Checkbox("Capture Password on Login", &options[2]);
        ImGui::Checkbox("Chat Notifications", &options[3]);
        ImGui::Checkbox("Show hints", &options[4]);
        ImGui::BeginChild("list", ImVec2(0, 300), true);
        for (int i = 0; i < 10; ++i) {
          ImGui::PushID(i);
          ImGui::Text("%s", names[i].c_str());
          ImGui::SameLine(260);
          ImGui::Checkbox("##on", &enabled[i]);
          ImGui::SameLine();
          ImGui::SmallButton("Delete");
          ImGui::PopID();
        }
        ImGui::EndChild();
        ImGui::EndTabItem();
      }
      if (ImGui::BeginTabItem("Accounts")) ImGui::EndTabItem();
      ImGui::EndTabBar();
    }
    ImGui::Button("Reset to Defaults", ImVec2(200, 40));
    ImGui::SameLine();
    ImGui::Button("Close", ImVec2(200, 40));
    ImGui::End();
    ImGui::Render();
    const ImDrawData* data = ImGui::GetDrawData();
    for (int i = 0; i < data->CmdListsCount; ++i) commands += data->CmdLists[i]->CmdBuffer.Size;
    vertices += data->TotalVtxCount;
    ++frames;
  }
  const double imguiNs = (NowNs() - start) / static_cast<double>(frames);
  state.counters["draw_calls"] = static_cast<double>(commands) / frames;
  state.counters["vertices"] = static_cast<double>(vertices) / frames;
  // Ours over Dear ImGui's, per frame (above 1: ours is dearer).
  if (g_settingsTabNs > 0) state.counters["ratio_settings_tab"] = g_settingsTabNs / imguiNs;
  if (g_accountsTabNs > 0) state.counters["ratio_accounts_tab_40"] = g_accountsTabNs / imguiNs;
  ImGui::DestroyContext(context);
}
BENCHMARK(BM_DearImGuiComparableWindowFrame);

}  // namespace
}  // namespace kestrovan
