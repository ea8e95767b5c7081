// The game window's procedure while the module runs: the overlay first, then the
// procedure it replaced.
#include <windows.h>

#include <cstring>

#include "plugin/frame_driver.h"
#include "plugin/game.h"
#include "platform/game_addresses.h"
#include "platform/trace.h"
#include "windows/input_routing.h"

namespace kestrovan {

namespace {

template <class T>
T ReadGameCell(uint32_t address) {
  return *reinterpret_cast<volatile T*>(static_cast<uintptr_t>(address));
}

// Another module may replace the procedure after us and call through to us: the
// previous procedure is read at every message, never cached elsewhere.
LRESULT CALLBACK OverlayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HandleOverlayMessage(message, wParam, lParam)) return 0;
  const uintptr_t previous = g_frameDriver.previousWindowProc;
  if (previous == 0) return DefWindowProcA(window, message, wParam, lParam);
  return CallWindowProcA(reinterpret_cast<WNDPROC>(previous), window, message, wParam, lParam);
}

// The procedure the window is given is a small entry in memory of its own, outside
// the module's image: a mod that subclasses the window after us keeps our entry as
// its previous procedure and may call it after the module is unloaded. The entry
// jumps to OverlayWindowProc; at clean-up it is turned, for good, into a plain
// forward to the procedure we replaced (CallWindowProcA), so nothing can reach
// the module's freed code through it. Made once, never freed (one page).
#pragma pack(push, 1)
struct WindowProcEntry {
  uint8_t jump[2];          // FF 25: jmp dword ptr [target]
  uint32_t targetCell;      // &target
  uint32_t target;          // OverlayWindowProc, then &forward
  uint8_t popReturn;        // 58: pop eax (the caller's return address)
  uint8_t pushPrevious;     // 68: push imm32
  uint32_t previous;        // the procedure we replaced: CallWindowProcA's first argument
  uint8_t pushReturn;       // 50: push eax
  uint8_t jumpCall[2];      // FF 25: jmp dword ptr [callWindowProc]
  uint32_t callCell;        // &callWindowProc
  uint32_t callWindowProc;  // CallWindowProcA, which returns to the caller taking all five arguments
};
#pragma pack(pop)

WindowProcEntry* g_entry = nullptr;

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Runs `write` on the entry with the page writable, then executable again.
template <class Write>
bool WriteEntry(Write write) {
  DWORD old = 0;
  if (!VirtualProtect(g_entry, sizeof *g_entry, PAGE_READWRITE, &old)) return false;
  write(*g_entry);
  VirtualProtect(g_entry, sizeof *g_entry, PAGE_EXECUTE_READ, &old);
  FlushInstructionCache(GetCurrentProcess(), g_entry, sizeof *g_entry);
  return true;
}

WindowProcEntry* MakeEntry() {
  if (g_entry != nullptr) return g_entry;
  void* page = VirtualAlloc(nullptr, sizeof(WindowProcEntry), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (page == nullptr) return nullptr;
  WindowProcEntry e;
  e.jump[0] = 0xFF;
  e.jump[1] = 0x25;
  e.targetCell = AddressOf(page) + offsetof(WindowProcEntry, target);
  e.target = AddressOf(reinterpret_cast<const void*>(&OverlayWindowProc));
  e.popReturn = 0x58;
  e.pushPrevious = 0x68;
  e.previous = 0;
  e.pushReturn = 0x50;
  e.jumpCall[0] = 0xFF;
  e.jumpCall[1] = 0x25;
  e.callCell = AddressOf(page) + offsetof(WindowProcEntry, callWindowProc);
  e.callWindowProc = AddressOf(reinterpret_cast<const void*>(&CallWindowProcA));
  std::memcpy(page, &e, sizeof e);
  DWORD old = 0;
  if (!VirtualProtect(page, sizeof e, PAGE_EXECUTE_READ, &old)) {
    VirtualFree(page, 0, MEM_RELEASE);
    return nullptr;
  }
  FlushInstructionCache(GetCurrentProcess(), page, sizeof e);
  g_entry = static_cast<WindowProcEntry*>(page);
  return g_entry;
}

}  // namespace

uint32_t ReadGameWindowHandle() {
  const uint32_t platform = ReadGameCell<uint32_t>(game::kRwSkeleton + game::kRwSkeletonPlatformOffset);
  if (platform != 0) {
    const uint32_t window = ReadGameCell<uint32_t>(platform);
    if (window != 0) return window;
  }
  return ReadGameCell<uint32_t>(game::kWindowHandle);
}

uintptr_t ReplaceGameWindowProc(uint32_t window) {
  WindowProcEntry* entry = MakeEntry();
  if (entry == nullptr) return 0;
  return static_cast<uintptr_t>(SetWindowLongA(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)),
                                               GWL_WNDPROC, static_cast<LONG>(AddressOf(entry))));
}

// Put back only while the window's procedure is still ours: a procedure set after
// ours stays in the chain, and our entry, which it calls, forwards from now on.
void RestoreGameWindowProc(uint32_t window, uintptr_t previous) {
  if (g_entry == nullptr) return;
  const HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
  WriteEntry([previous](WindowProcEntry& e) {
    e.previous = static_cast<uint32_t>(previous);
    e.target = AddressOf(&e.popReturn);
  });
  const uint32_t now = static_cast<uint32_t>(GetWindowLongA(hwnd, GWL_WNDPROC));
  if (now == AddressOf(g_entry)) {
    SetWindowLongA(hwnd, GWL_WNDPROC, static_cast<LONG>(previous));
    Trace("window procedure restored");
  } else {
    Trace("window procedure left in the chain (subclassed after us)");
  }
}

}  // namespace kestrovan
