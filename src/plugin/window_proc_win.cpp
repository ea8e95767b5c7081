// The game window's procedure while the module runs: the overlay first, then the
// procedure it replaced.
#include <windows.h>

#include "plugin/frame_driver.h"
#include "plugin/game.h"
#include "platform/game_addresses.h"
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
  return static_cast<uintptr_t>(SetWindowLongA(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)),
                                               GWL_WNDPROC, reinterpret_cast<LONG>(&OverlayWindowProc)));
}

void RestoreGameWindowProc(uint32_t window, uintptr_t previous) {
  SetWindowLongA(reinterpret_cast<HWND>(static_cast<uintptr_t>(window)), GWL_WNDPROC,
                 static_cast<LONG>(previous));
}

}  // namespace kestrovan
