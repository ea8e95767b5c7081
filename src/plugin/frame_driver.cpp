// Frame driver
// - RunFrame: frame guard, then the per-frame steps of every subsystem in order.
// - Cleanup: undoes what the module installed; runs at renderer shutdown and again
//   when the plug-in object is destroyed.
// - The six event handlers.
#include "plugin/frame_driver.h"

#include "login/kestrovan_command.h"
#include "login/login_engine.h"
#include "platform/trace.h"
#include "plugin/diagnostic_log.h"
#include "plugin/game.h"
#include "samp/chat.h"
#include "samp/client_platform.h"
#include "samp/dialog.h"
#include "samp/dialog_hooks.h"
#include "samp/send_hook.h"
#include "storage/settings.h"
#include "suite/mods_command.h"
#include "suite/welcome_tip.h"
#include "ui/esc_grace_gate.h"
#include "ui/overlay_device.h"
#include "ui/renderer.h"
#include "ui/text.h"
#include "windows/overlay_frame.h"
#include "windows/settings_window.h"

namespace kestrovan {

FrameDriverState g_frameDriver;

namespace {

constexpr uint32_t kRegistrationRetryMs = 500;

// Registers the chat commands once the client is ready, trying at most twice a second.
void RegisterCommandsWhenReady() {
  FrameDriverState& d = g_frameDriver;
  if (d.commandsRegistered) return;
  const uint32_t now = TickCountMs();
  if (now - d.lastRegistrationAttemptMs < kRegistrationRetryMs) return;
  d.lastRegistrationAttemptMs = now;
  if (!IsClientReady()) return;
  RegisterChatCommand("kestrovan", &OnKestrovanCommand);
  // With the suite manager loaded, /mods and /tesavo are its own.
  if (!IsSuiteManagerLoaded()) {
    RegisterChatCommand("mods", &OnModsCommand);
    RegisterChatCommand("tesavo", &OnModsCommand);
  }
  d.commandsRegistered = true;
  LogStage("cmds_registered");
}

// The overlay's window procedure goes on the game window once the client is
// ready; without a window, or when the call fails, the next frame tries again.
void ReplaceWindowProcOnce() {
  FrameDriverState& d = g_frameDriver;
  if (d.previousWindowProc != 0 || !IsClientReady()) return;
  const uint32_t window = ReadGameWindowHandle();
  if (window == 0) return;
  const uintptr_t previous = ReplaceGameWindowProc(window);
  if (previous == 0) return;
  d.gameWindow = window;
  d.previousWindowProc = previous;
  Trace("window procedure replaced");
}

}  // namespace

//-----------------------------------------------------------------------------
// RunFrame
//-----------------------------------------------------------------------------

void RunFrame() {
  // Both the game-process and the drawing events call here; run once per frame.
  // Before the first frame the counter is 0 and every call runs the body.
  const uint32_t counter = ReadGameFrameCounter();
  if (counter != 0 && counter == g_frameDriver.lastFrameCounter) return;
  g_frameDriver.lastFrameCounter = counter;
  ++g_frameDriver.bodyRuns;
  Trace("frame %u: body", counter);

  RegisterCommandsWhenReady();

  // Chat-send hook and command table follow the client's input object.
  UpkeepChatCommands();

  ReplaceWindowProcOnce();

  LoginEngine::Tick();

  // Until it is done; after that every frame would only ask the environment again.
  if (!g_frameDriver.welcomeDone) g_frameDriver.welcomeDone = ShowWelcomeTip(nullptr);

  // Keep ESC away from the game while the settings window is up. While nothing of
  // it is on screen the drawing event may not come: its ESC is read here.
  if (IsSettingsWindowOpen() && g_settingsWindow.hidden && SettingsWindowEscStep()) {
    ReleaseGameEscKey();  // the press that closes it does not also reach the game
    Trace("frame %u: hidden window closed by esc", counter);
  } else if (IsSettingsWindowTakingInput()) {
    ReleaseGameEscKey();
    Trace("frame %u: esc released", counter);
  }
}

//-----------------------------------------------------------------------------
// Cleanup
//-----------------------------------------------------------------------------

void Cleanup() {
  Trace("cleanup");
  FrameDriverState& d = g_frameDriver;
  if (d.gameWindow != 0 && d.previousWindowProc != 0) {
    RestoreGameWindowProc(d.gameWindow, d.previousWindowProc);
    d.gameWindow = 0;
    d.previousWindowProc = 0;
  }
  LoginEngine::Shutdown();
  RemoveSendHook();
  CloseSettingsWindow();
  ReleaseDeviceResources();
  // ESC held as the game shuts down must not open its pause menu either.
  HandBackEscAndChat();
}

//-----------------------------------------------------------------------------
// Event handlers
//-----------------------------------------------------------------------------

void OnRendererInitialised() {
  Trace("event: renderer initialised");
  LoadStorage();
  SetDialogEventSink(LoginEngine::DialogSink());
  // Succeeds only once the client's dialog object exists; the login tick retries.
  UpkeepDialogHooks();
  LogStage("init_rw");
}

void OnGameProcess() {
  Trace("event: game process");
  RunFrame();
}

void OnDrawing() {
  Trace("event: drawing");
  RunFrame();
  void* device = GetGameDevice();
  if (device == nullptr) {
    SettingsWindowNotDrawn();
    return;
  }
  Trace("drawing: device %p", device);
  ComposeOverlay(WrapGameDevice(device));
}

void OnDeviceLost() {
  Trace("event: device lost");
  // Fonts and the state block are made again on the next drawn frame.
  ReleaseDeviceResources();
  SetOverlayDeviceLost(true);
}

void OnDeviceReset() {
  Trace("event: device reset");
  SetOverlayDeviceLost(false);
}

void OnRendererShutdown() {
  Trace("event: renderer shutdown");
  Cleanup();
}

}  // namespace kestrovan
