// The Dear ImGui comparison behind the "imguicost" command (bench only).
#pragma once

#include <cstdint>
#include <string>

struct IDirect3DDevice9;

// "OK vertices drawcalls us1 us2 ...": microseconds of each of `frames` frames
// (after five untimed) of Dear ImGui 1.86 drawing a window comparable to the
// overlay's ("settings", "accounts": 40 rows, "sidebar": with a column of members)
// on this device, each frame begun with the device drained.
std::string ImGuiCost(IDirect3DDevice9* device, uint32_t frames, const std::string& kind);
