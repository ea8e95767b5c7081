// The Dear ImGui comparison behind the "imguicost" command (bench only).
#pragma once

#include <cstdint>
#include <string>

struct IDirect3DDevice9;

// "OK vertices drawcalls us1 us2 ...": microseconds of each of `frames` frames
// (after five untimed) of Dear ImGui 1.86 drawing a window comparable to the
// overlay's, the suite's sidebar beside it as the overlay's always has
// ("settings": the Settings tab, "accounts": the Accounts tab with 40 accounts),
// on this device, each frame begun with the device drained. `capture`, when given,
// is called once the last frame's scene has ended, before it is presented.
// `window`, when given (the game's HWND), runs ImGui's Win32 platform back end on it
// as a game overlay does: ImGui_ImplWin32_NewFrame in each timed frame, before
// ImGui::NewFrame, the mouse position then set back to the plain way's; the reply
// then ends "| cursor b1 b2 ..." ("nocursor" when the back end found the window
// neither focused nor hovered): the back end's microseconds of each frame.
std::string ImGuiCost(IDirect3DDevice9* device, uint32_t frames, const std::string& kind,
                      bool (*capture)() = nullptr, void* window = nullptr);
