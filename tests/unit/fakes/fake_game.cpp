#include "fakes/fake_game.h"

#include <cstdarg>
#include <cstdio>

#include "plugin/diagnostic_log.h"
#include "plugin/frame_driver.h"
#include "samp/dialog_hooks.h"
#include "storage/settings.h"
#include "plugin/game.h"
#include "fakes/fake_overlay_device.h"
#include "ui/atlas.h"
#include "ui/renderer.h"
#include "ui/text.h"
#include "ui/toast.h"
#include "platform/trace.h"
#include "windows/settings_window.h"

namespace kestrovan {

FakeGame g_fakeGame;

void ResetFakeWorld() {
  g_fakeGame = FakeGame{};
  g_frameDriver = FrameDriverState{};
  g_settingsWindow = SettingsWindowState{};
  // The overlay's records point at fake devices of finished tests: forget, never release.
  AbandonDeviceResources();  // the fonts of both scales with it
  g_fontSet = FontSet{};
  g_overlayStateBlock = OverlayStateBlock{};
  g_atlas = OverlayAtlas{};
  g_toast = ToastSlot{};
}

// The native tests hand a FakeOverlayDevice to the fake game.
OverlayDevice* WrapGameDevice(void* nativeDevice) { return static_cast<FakeOverlayDevice*>(nativeDevice); }

uint32_t ReadGameFrameCounter() { return g_fakeGame.frameCounter; }

void ReleaseGameEscKey() {
  // Both keyboard states are cleared, so comparing them shows neither a held key nor a change.
  g_fakeGame.escWord = 0;
  g_fakeGame.prevEscWord = 0;
}

void* GetGameDevice() {
  ++g_fakeGame.deviceFetches;
  return g_fakeGame.device;
}

uint32_t ReadGameWindowHandle() { return g_fakeGame.window; }

uintptr_t ReplaceGameWindowProc(uint32_t window) {
  // The attempt is logged even when it fails; a failure returns 0 and leaves windowProc alone.
  // With the defaults and window 7, this logs "replace 7", returns 0x1234 and leaves 0xAB00 in
  // place. Passing that value back logs "restore 7 4660", as the procedure is printed in decimal.
  g_fakeGame.procCalls.push_back("replace " + std::to_string(window));
  if (g_fakeGame.replaceFails) return 0;
  const uintptr_t previous = g_fakeGame.windowProc;
  g_fakeGame.windowProc = g_fakeGame.overlayProc;
  return previous;
}

void RestoreGameWindowProc(uint32_t window, uintptr_t previous) {
  g_fakeGame.procCalls.push_back("restore " + std::to_string(window) + " " + std::to_string(previous));
  g_fakeGame.windowProc = previous;
}

void LoadStorage() { g_fakeGame.calls.emplace_back("LoadStorage"); }
void SetDialogEventSink(const DialogEventSink& sink) {
  g_fakeGame.calls.emplace_back(sink.shown != nullptr ? "SetDialogEventSink" : "SetDialogEventSink empty");
}
void UpkeepDialogHooks() { g_fakeGame.calls.emplace_back("UpkeepDialogHooks"); }
void LogStage(const char* stage) { g_fakeGame.calls.emplace_back(std::string("LogStage ") + stage); }

void Trace(const char* format, ...) {
  if (!g_fakeGame.recordTrace) return;
  // Longer messages are cut to 255 characters, so a test should not expect the tail of one.
  char line[256];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_fakeGame.trace.emplace_back(line);
}

}  // namespace kestrovan
