// The stand-in game's tools for the login roads: a bench clock the module reads
// instead of the system's, real key states of the game window, the stand-in
// client's control exports, and a scan of the whole process for a password.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrovan::bench {

// Bench clock: off until the game is started with --clock bench.
void EnableBenchClock();
bool BenchClockEnabled();
// Points the module's import of KERNEL32!GetTickCount at the bench clock; the
// number of import slots patched.
int RedirectTickCount(HMODULE module);
// Makes d3dx9_43.dll look absent to the module (its LoadLibraryA and
// GetModuleHandleA imports); the number of slots patched.
int HideD3dxFrom(HMODULE module);
// Time passing for one game frame: 1000 / fps ms, fractions carried over.
void AdvanceFrameClock();
bool SetFramesPerSecond(uint32_t fps);
// What the module reads as GetTickCount now.
uint32_t ModuleClock();

// The stand-in client's edit box holds text; how many responses its dialog sent.
bool EditBoxFilled();
// Dispatches the thread's waiting window messages.
void PumpMessages();
// Brings the window to the foreground; false when the system would not.
bool MakeForeground(HWND window);
int ResponseCount();

// Handles the login-road commands (clock, fps, keys, foreground, samp, scan, scanmask).
// `raw` is the whole command line. False when the verb is not one of them.
bool DispatchLoginCommand(const std::vector<std::string>& words, const std::string& raw,
                          HWND window, std::string* reply);

}  // namespace kestrovan::bench
