// The record every suite module returns from its export "Tesavo_GetModInfo": how
// the other members find, list, open and close it. 36 bytes on the game's 32-bit
// side; readers never write it.
#pragma once

#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define KV_CDECL __attribute__((cdecl))
#else
#define KV_CDECL
#endif

namespace kestrovan {

using ModInfoOpenFn = void(KV_CDECL*)(float x, float y);  // (-1, -1) = default place
using ModInfoCloseFn = void(KV_CDECL*)();
using ModInfoIsOpenFn = uint8_t(KV_CDECL*)();              // non-zero = open

struct ModInfo {
  uint32_t version;         // +0  readers accept only 1
  const char* id;           // +4  machine id, ASCII
  const char* name;         // +8  sidebar label; empty = not listed
  const char* shortLabel;   // +12 welcome-tip label; null or empty = name
  const void* unlisted;     // +16 non-null: left out of the welcome tip
  ModInfoOpenFn open;       // +20 null = not listed
  ModInfoCloseFn close;     // +24 may be null
  ModInfoIsOpenFn isOpen;   // +28 may be null
  uint32_t reserved;        // +32 0
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ModInfo) == 36, "the suite's record layout");
#endif

constexpr uint32_t kModInfoVersion = 1;
constexpr const char* kGetModInfoExport = "Tesavo_GetModInfo";

using GetModInfoFn = const ModInfo*(KV_CDECL*)();

// A module handle as GetModuleHandleA gives it; null = none.
using ModuleHandle = const void*;

// A self-describing module and its record.
struct ModInfoPair {
  ModuleHandle module = nullptr;
  const ModInfo* info = nullptr;
};

}  // namespace kestrovan
