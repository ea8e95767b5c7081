// Records the Direct3D 9 calls made on the game's device while recording is on:
// the device's and its state blocks' methods are patched in their tables, and each
// call is written down with who made it ("module" for Kestrovan.asi, "d3dx" for
// d3dx9_43.dll, "game" for the stand-in game itself). The module's texts, as its
// developer trace reports them, are written down in the same order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrovan::bench {

// Patches the method tables for this IDirect3DDevice9*; false when already on.
bool StartDeviceRecording(void* device);
// Puts every patched entry back.
void StopDeviceRecording();
bool DeviceRecording();
// A line of the module's own between its calls ("module " + line), while on.
void RecordModuleLine(const std::string& line);
// The calls since the last take, oldest first.
std::vector<std::string> TakeDeviceCalls();
// The module's indexed draws (from its buffers or from memory) since recording
// began or the last take: the vertices each names, its triangles and the calls.
struct ModuleDraws {
  uint64_t vertices = 0, triangles = 0, calls = 0;
};
ModuleDraws TakeModuleDraws();
// While set (and recording), every texture the module asks for fails as on a card
// out of video memory.
void SetModuleTexturesFail(bool fail);

}  // namespace kestrovan::bench
