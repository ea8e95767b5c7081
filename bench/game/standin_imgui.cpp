// Dear ImGui 1.86 (Debian's source package) drawing windows comparable to the
// overlay's on the stand-in game's device with its own Direct3D 9 back end, behind
// the "imguicost" command. Each timed frame begins with the device drained (an event
// query waited on, untimed), so what is timed is ImGui's own work: its frame, its
// draw lists and its back end's calls.
#include "game/standin_imgui.h"
#include "game/standin_scene.h"

#include <windows.h>
#include <d3d9.h>

#include <cstdio>
#include <string>
#include <vector>

#ifdef KV_WITH_IMGUI
#include "backends/imgui_impl_dx9.h"
#include "imgui.h"
#endif

namespace {

#ifdef KV_WITH_IMGUI
void Drain(IDirect3DDevice9* device) {
  IDirect3DQuery9* query = nullptr;
  if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)) || query == nullptr) return;
  query->Issue(D3DISSUE_END);
  while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
  }
  query->Release();
}

// The native benchmark's comparable window (a tab bar, five toggles, a slider, a
// list and two buttons), with `rows` rows in its list; `sidebar`: a column of
// twelve selectable members beside it.
void Window(int rows, bool sidebar) {
  static bool options[5] = {true, true, false, true, true};
  static int delay = 300;
  static bool enabled[64] = {};
  char name[32];
  if (sidebar) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(232, 1080));
    ImGui::Begin("Suite", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
    ImGui::SmallButton("RO");
    ImGui::SameLine();
    ImGui::SmallButton("EN");
    ImGui::Separator();
    for (int i = 0; i < 12; ++i) {
      std::snprintf(name, sizeof name, "Member %d", i);
      ImGui::Selectable(name, i == 0);
    }
    ImGui::Button("Back to game", ImVec2(200, 40));
    ImGui::End();
  }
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
      for (int i = 0; i < rows; ++i) {
        ImGui::PushID(i);
        ImGui::Text("Player_%d", i);
        ImGui::SameLine(260);
        ImGui::Checkbox("##on", &enabled[i % 64]);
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
}
#endif

}  // namespace

std::string ImGuiCost(IDirect3DDevice9* device, uint32_t frames, const std::string& kind) {
#ifndef KV_WITH_IMGUI
  (void)device;
  (void)frames;
  (void)kind;
  return "ERR built without the imgui source";
#else
  const bool sidebar = kind == "sidebar";
  const int rows = kind == "accounts" ? 40 : 10;
  if (kind != "settings" && kind != "accounts" && kind != "sidebar") return "ERR kind";
  static bool ready = false;
  if (!ready) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    if (!ImGui_ImplDX9_Init(device)) return "ERR init";
    ready = true;
  }
  D3DVIEWPORT9 vp = {};
  device->GetViewport(&vp);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(vp.Width), static_cast<float>(vp.Height));
  io.MousePos = ImVec2(500, 420);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> us;
  int vertices = 0, commands = 0;
  for (uint32_t i = 0; i < frames + 5; ++i) {  // the first frames make the font texture and buffers
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203048, 1.0f, 0);
    device->BeginScene();
    DrawGameScene(device);
    Drain(device);
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    io.DeltaTime = 1.0f / 60;
    ImGui_ImplDX9_NewFrame();
    ImGui::NewFrame();
    Window(rows, sidebar);
    ImGui::Render();
    ImGui_ImplDX9_RenderDrawData(ImGui::GetDrawData());
    QueryPerformanceCounter(&t1);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    if (i >= 5) us.push_back(static_cast<double>(t1.QuadPart - t0.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart));
    const ImDrawData* data = ImGui::GetDrawData();
    vertices = data->TotalVtxCount;
    commands = 0;
    for (int l = 0; l < data->CmdListsCount; ++l) commands += data->CmdLists[l]->CmdBuffer.Size;
  }
  std::string reply = "OK " + std::to_string(vertices) + " " + std::to_string(commands);
  for (double t : us) {
    char text[32];
    std::snprintf(text, sizeof text, " %.1f", t);
    reply += text;
  }
  return reply;
#endif
}
