// The Dear ImGui comparison behind the "imguicost" command (bench only).
#pragma once

#include <cstdint>
#include <string>

struct IDirect3DDevice9;

// "OK median p99 max vertices drawcalls": microseconds per frame of Dear ImGui 1.86
// drawing a window comparable to the overlay's ("settings", "accounts": 40 rows,
// "sidebar": with a column of members) on this device, each frame begun with the
// device drained; `frames` frames after five untimed.
std::string ImGuiCost(IDirect3DDevice9* device, uint32_t frames, const std::string& kind);
