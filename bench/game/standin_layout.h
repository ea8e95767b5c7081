// Layout of the stand-in game (gta_sa.exe of the bench): where its event call
// sites, its other callers and its bookkeeping cells live. Shared by the game, the
// harness and the bench tests. The event call sites are the game's own table, kept
// apart from the module's, so a test can compare the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kestrovan::bench {

// The range of the real game's fixed addresses that the stand-in must cover. Only
// the game's own state lives here; the bench's bookkeeping lives above it.
constexpr uint32_t kGameImageFirst = 0x500000;
constexpr uint32_t kGameImageEnd = 0xCA0000;  // one past the last byte

// The game's events, in the order the module subscribes to them.
enum class StandinEvent : uint8_t {
  RendererInitialised,
  GameProcess,
  Drawing,
  DeviceLost,
  DeviceReset,
  RendererShutdown,
};
constexpr size_t kStandinEventCount = 6;

// Name used in the event log ("callee:<name>") and on the command line.
constexpr const char* kEventNames[kStandinEventCount] = {
    "renderer-initialised", "game-process", "drawing", "device-lost", "device-reset", "renderer-shutdown",
};

// How the game calls each event's routine at its sites: two 32-bit arguments
// (thiscall: the game object in ecx and one argument) and a 32-bit result. The
// caller cleans the arguments of a cdecl routine, the routine those of the others.
enum class CallConvention : uint8_t { Cdecl, Stdcall, Thiscall };
constexpr CallConvention kEventConventions[kStandinEventCount] = {
    CallConvention::Cdecl,    CallConvention::Cdecl,   CallConvention::Thiscall,
    CallConvention::Stdcall,  CallConvention::Stdcall, CallConvention::Cdecl,
};

// Call sites of each event in GTA San Andreas 1.0. Each is the `E8 rel32 -> the
// event's routine` of a small caller that the game lays out around it: it records
// the stack pointer, pushes the arguments (site address, and its complement; or
// the site address with the game object in ecx), calls, cleans up after a cdecl
// routine, and records the result and the stack pointer. Calling a site address
// (the `call` command) runs that caller, and fails when the routine's result or
// the stack pointer afterwards is not what the game expects.
constexpr uint32_t kRendererInitialisedSites[] = {0x5BF3A1};
constexpr uint32_t kGameProcessSites[] = {0x53C077};
constexpr uint32_t kDrawingSites[] = {0x53E550, 0x53E83C, 0x53EBA2};
constexpr uint32_t kDeviceLostSites[] = {0x7F795B, 0x7F7A77, 0x7F817D, 0x7F831D, 0x7F8688, 0x7F87AA, 0x7F8B4A,
                                         0x7F8C60, 0x7F9213, 0x7F932F, 0x7F9706, 0x7F9A0C, 0x7F9B39};
constexpr uint32_t kDeviceResetSites[] = {0x7F79E1, 0x7F7BAB, 0x7F8253, 0x7F83F3, 0x7F8714, 0x7F881B, 0x7F8BCA,
                                          0x7F8CDD, 0x7F9299, 0x7F9463, 0x7F97DB, 0x7F9A5F, 0x7F9B8C};
constexpr uint32_t kRendererShutdownSites[] = {0x53D910};

// The caller starts this far before its call instruction.
constexpr uint32_t kSiteCallerPrologue = 16;
// What every event routine returns to a caller that gave it the right arguments.
constexpr uint32_t ExpectedResultAt(uint32_t site) { return site ^ 0x13572468u; }
constexpr uint32_t kGameObjectMagic = 0x6A4E5F01u;

struct SiteList {
  const uint32_t* sites;
  size_t count;
};

constexpr SiteList StandinSitesOf(StandinEvent event) {
  switch (event) {
    case StandinEvent::RendererInitialised: return {kRendererInitialisedSites, std::size(kRendererInitialisedSites)};
    case StandinEvent::GameProcess: return {kGameProcessSites, std::size(kGameProcessSites)};
    case StandinEvent::Drawing: return {kDrawingSites, std::size(kDrawingSites)};
    case StandinEvent::DeviceLost: return {kDeviceLostSites, std::size(kDeviceLostSites)};
    case StandinEvent::DeviceReset: return {kDeviceResetSites, std::size(kDeviceResetSites)};
    case StandinEvent::RendererShutdown: return {kRendererShutdownSites, std::size(kRendererShutdownSites)};
  }
  return {nullptr, 0};
}

// One more caller of each event's callee, at a place no event lists: calling it
// must run the callee alone. Same shape as a site's caller.
constexpr uint32_t kOtherCallerBase = 0x9F0000;
constexpr uint32_t kOtherCallerStride = 0x40;
constexpr uint32_t OtherCallerOf(StandinEvent event) {
  return kOtherCallerBase + kOtherCallerStride * static_cast<uint32_t>(event);
}

// The pause-menu call (0x53BF44) leads to this callee's log entry.
constexpr const char* kPauseMenuName = "pause-menu";

// Bench bookkeeping, above the game's range but inside the same section.
constexpr uint32_t kBenchCells = 0xCB0000;
constexpr uint32_t kDeviceCell = kBenchCells + 0x00;        // IDirect3DDevice9* returned by 0x7F9D50
constexpr uint32_t kGetDeviceCalls = kBenchCells + 0x04;    // u32: calls of 0x7F9D50
constexpr uint32_t kResetMouseCalls = kBenchCells + 0x08;   // u32: calls of 0x541BD0
constexpr uint32_t kWorldReadyCell = kBenchCells + 0x0C;    // u32 returned by 0x56E210
constexpr uint32_t kWorldReadyCalls = kBenchCells + 0x10;   // u32: calls of 0x56E210
constexpr uint32_t kGameObjectCell = kBenchCells + 0x20;    // the object thiscall routines get in ecx
constexpr uint32_t kSiteCallerCells = kBenchCells + 0x100;  // per caller: esp before, result, esp after
constexpr uint32_t kBenchCellsEnd = kBenchCells + 0x1000;

// The window block that the RenderWare skeleton's platform pointer leads to.
constexpr uint32_t kPlatformBlock = 0xC17200;
// The text the skeleton's first field points at, as in the real game.
constexpr uint32_t kAppNameText = 0xC17300;

// Game cells that the game itself or its modules change during play (the frame
// counter, ESC words, paused flag, mouse cells, render-state cache, pause-menu
// state). Everything else in the game's range stays as the game laid it out.
struct CellRange {
  uint32_t first;
  uint32_t size;
};
constexpr CellRange kCellsChangedInPlay[] = {
    {0xB7CB4C, 4},          // frame counter
    {0xB72F20 + 0x218, 2},  // ESC words of both keyboard states
    {0xB73190 + 0x218, 2},
    {0xB7CB49, 1},          // paused
    {0xB73418, 0x14},       // mouse buttons, wheel, movement
    {0x8E2440, 0x14},       // render-state cache
    {0xBA67A4, 1},          // pause menu active
    {0xB72CA0, 2},
    {0xBA677B, 1},
};

// The colour `frame` clears the back buffer to (X8R8G8B8).
constexpr uint32_t kClearColour = 0x00203048;

}  // namespace kestrovan::bench
