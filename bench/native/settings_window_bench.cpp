// CPU cost of one settings-window frame against a counting device (Settings tab;
// Accounts tab with 40 accounts), each beside a Dear ImGui 1.86 frame of the same tab
// of a window as heavy (bench/imgui/comparable_window.cpp: the sidebar, the cards,
// the explanations, the rows), both sides' vertices and draw calls printed. Both
// only build their geometry; neither touches a GPU.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <chrono>
#include <string>

#include "fakes/fake_input_platform.h"
#include "fakes/fake_foreign_memory.h"
#include "fakes/fake_login_services.h"
#include "fakes/storage_fakes.h"
#include "counting_device.h"
#include "imgui/comparable_window.h"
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

// The clock's epoch is unspecified, so only the difference of two readings means anything. It is
// steady, so a change of the system time cannot distort a run.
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

// Tab 1 with 40 accounts; the library may call this several times with growing iteration counts,
// and the global keeps the result of the last call.
void BM_SettingsWindowFrameAccountsTab40(benchmark::State& state) {
  SettingsWindowFrame(state, 1, 40, &g_accountsTabNs);
}
BENCHMARK(BM_SettingsWindowFrameAccountsTab40);

// What stands for Dear ImGui's back end: it walks the draw data as its Direct3D 9
// back end does, one draw a command (callbacks aside), and counts what it would
// send, as the counting device does for ours.
void CountDrawData(const ImDrawData* data, uint64_t* draws, uint64_t* vertices) {
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    if (list->VtxBuffer.Size > 0) benchmark::DoNotOptimize(list->VtxBuffer.Data[0].pos.x);
    if (list->IdxBuffer.Size > 0) benchmark::DoNotOptimize(list->IdxBuffer.Data[0]);
    for (const ImDrawCmd& command : list->CmdBuffer) {
      if (command.UserCallback == nullptr) ++*draws;
    }
  }
  *vertices += static_cast<uint64_t>(data->TotalVtxCount);
}

// The same window in Dear ImGui 1.86 (bench/imgui/comparable_window.cpp, as the
// stand-in game draws it under Wine): NewFrame to Render and the counting walk over
// its draw data, beside the module's frame of the same tab.
void DearImGuiComparableWindowFrame(benchmark::State& state, bool accountsTab, int accounts,
                                    const double* moduleNs, const char* ratioName) {
  IMGUI_CHECKVERSION();
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1920, 1080);
  io.IniFilename = nullptr;
  bench::StyleComparableWindow();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
  uint64_t frames = 0, draws = 0, vertices = 0;
  auto frame = [&] {
    io.DeltaTime = 1.0f / 60;
    io.MousePos = ImVec2(500, 420);
    ImGui::NewFrame();
    bench::ComparableWindow(accountsTab, accounts);
    ImGui::Render();
    CountDrawData(ImGui::GetDrawData(), &draws, &vertices);
  };
  for (int i = 0; i < 5; ++i) frame();  // as under Wine: the tab chosen, the layout settled
  draws = vertices = 0;
  const double start = NowNs();
  for (auto _ : state) {
    frame();
    ++frames;
  }
  const double imguiNs = (NowNs() - start) / static_cast<double>(frames);
  state.counters["draw_calls"] = static_cast<double>(draws) / frames;
  state.counters["vertices"] = static_cast<double>(vertices) / frames;
  // Ours over Dear ImGui's, per frame of the same tab (above 1: ours is dearer).
  if (*moduleNs > 0) state.counters[ratioName] = *moduleNs / imguiNs;
  ImGui::DestroyContext(context);
}

void BM_DearImGuiComparableWindowFrameSettingsTab(benchmark::State& state) {
  DearImGuiComparableWindowFrame(state, false, 0, &g_settingsTabNs, "ratio_settings_tab");
}
BENCHMARK(BM_DearImGuiComparableWindowFrameSettingsTab);

void BM_DearImGuiComparableWindowFrameAccountsTab40(benchmark::State& state) {
  DearImGuiComparableWindowFrame(state, true, 40, &g_accountsTabNs, "ratio_accounts_tab_40");
}
BENCHMARK(BM_DearImGuiComparableWindowFrameAccountsTab40);

}  // namespace
}  // namespace kestrovan
