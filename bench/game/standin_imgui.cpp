// Dear ImGui 1.86 (Debian's source package) drawing the window comparable to the
// overlay's (imgui/comparable_window.h: the same kinds of content, as heavy in
// vertices) on the stand-in game's device with its own Direct3D 9 back end, behind
// the "imguicost" command. Each timed frame begins with the device drained (an event
// query waited on, untimed), so what is timed is ImGui's own work: its frame, its
// draw lists and its back end's calls. Two ways: handed the mouse position and
// reading no input, or as a game overlay runs it, with ImGui's Win32 platform back
// end on the game's window as well (ImGui_ImplWin32_NewFrame in the timed frame:
// the client rectangle, the foreground window, the cursor position), each in a
// context of its own so neither changes the other's frames. The Win32 way's mouse
// position and display size are set back to the plain way's after the back end's
// reading, so both draw the same frame (the real cursor may be anywhere).
#include "game/standin_imgui.h"
#include "game/standin_scene.h"

#include <windows.h>
#include <d3d9.h>

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#ifdef KV_WITH_IMGUI
#include "backends/imgui_impl_dx9.h"
#include "backends/imgui_impl_win32.h"
#include "imgui.h"
#include "imgui/comparable_window.h"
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
#endif

}  // namespace

std::string ImGuiCost(IDirect3DDevice9* device, uint32_t frames, const std::string& kind, bool (*capture)(),
                      void* window) {
#ifndef KV_WITH_IMGUI
  (void)window;
  (void)capture;
  (void)device;
  (void)frames;
  (void)kind;
  return "ERR built without the imgui source";
#else
  const bool accounts = kind == "accounts";
  if (kind != "settings" && !accounts) return "ERR kind";
  const bool platform = window != nullptr;
  static ImGuiContext* contexts[2] = {};  // without, with the Win32 back end
  ImGuiContext*& context = contexts[platform ? 1 : 0];
  if (context == nullptr) {
    IMGUI_CHECKVERSION();
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().IniFilename = nullptr;
    kestrovan::bench::StyleComparableWindow();
    if (!ImGui_ImplDX9_Init(device)) return "ERR init";
    if (platform && !ImGui_ImplWin32_Init(window)) return "ERR win32 init";
  }
  ImGui::SetCurrentContext(context);
  D3DVIEWPORT9 vp = {};
  device->GetViewport(&vp);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(vp.Width), static_cast<float>(vp.Height));
  const ImVec2 display = io.DisplaySize, mouse(500, 420);
  io.MousePos = mouse;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> us, backEndUs;
  bool cursorRead = false;
  int vertices = 0, commands = 0;
  for (uint32_t i = 0; i < frames + 5; ++i) {  // the first frames make the font texture and buffers
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203048, 1.0f, 0);
    device->BeginScene();
    DrawGameScene(device);
    Drain(device);
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    if (platform) {
      ImGui_ImplWin32_NewFrame();  // its own time step, as an overlay's
      LARGE_INTEGER tb;
      QueryPerformanceCounter(&tb);
      if (i >= 5) backEndUs.push_back(static_cast<double>(tb.QuadPart - t0.QuadPart) * 1e6 /
                                      static_cast<double>(frequency.QuadPart));
      cursorRead = io.MousePos.x > -FLT_MAX;  // off when the game's window is neither focused nor hovered
      io.DisplaySize = display;
      io.MousePos = mouse;
    } else {
      io.DeltaTime = 1.0f / 60;
    }
    ImGui_ImplDX9_NewFrame();
    ImGui::NewFrame();
    kestrovan::bench::ComparableWindow(accounts, 40);
    ImGui::Render();
    ImGui_ImplDX9_RenderDrawData(ImGui::GetDrawData());
    QueryPerformanceCounter(&t1);
    device->EndScene();
    if (capture != nullptr && i + 1 == frames + 5) capture();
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
  if (platform) {  // then the Win32 back end's share of each frame, and whether it read the cursor
    reply += cursorRead ? " | cursor" : " | nocursor";
    for (double t : backEndUs) {
      char text[32];
      std::snprintf(text, sizeof text, " %.1f", t);
      reply += text;
    }
  }
  return reply;
#endif
}
