// Records the Direct3D 9 calls made on the game's device while recording is on:
// the device's, its state blocks' and D3DX fonts' methods are patched in their
// tables, and each call is written down with who made it ("module" for
// Kestrovan.asi, "d3dx" for d3dx9_43.dll, "game" for the stand-in game itself),
// so the module's own calls can be told from what D3DX does for it.
#pragma once

#include <string>
#include <vector>

namespace kestrovan::bench {

// Patches the method tables for this IDirect3DDevice9* (and of D3DX's fonts when
// `fonts`, loading D3DX to find them); false when already on.
bool StartDeviceRecording(void* device, bool fonts);
// Puts every patched entry back.
void StopDeviceRecording();
bool DeviceRecording();
// D3DX is in the process and its fonts' calls are recorded too.
bool RecordingFonts();
// The calls since the last take, oldest first.
std::vector<std::string> TakeDeviceCalls();

}  // namespace kestrovan::bench
