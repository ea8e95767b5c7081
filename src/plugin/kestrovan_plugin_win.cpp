#include "plugin/kestrovan_plugin.h"

#include "platform/game_events.h"
#include "plugin/frame_driver.h"
#include "ui/esc_grace_gate.h"

namespace kestrovan {

KestrovanPlugin::KestrovanPlugin() {
  SubscribeGameEvent(GameEvent::RendererInitialised, &OnRendererInitialised);
  SubscribeGameEvent(GameEvent::GameProcess, &OnGameProcess);
  SubscribeGameEvent(GameEvent::Drawing, &OnDrawing);
  SubscribeGameEvent(GameEvent::DeviceLost, &OnDeviceLost);
  SubscribeGameEvent(GameEvent::DeviceReset, &OnDeviceReset);
  SubscribeGameEvent(GameEvent::RendererShutdown, &OnRendererShutdown);
}

namespace {
bool g_processEnding = false;
}  // namespace

void NoteProcessEnding() { g_processEnding = true; }

KestrovanPlugin::~KestrovanPlugin() {
  // Nothing outlives the process: no patch to put back, no call to make.
  if (g_processEnding) return;
  Cleanup();
  // The game must never call into an unloaded module: put every call site back,
  // the ESC gate's as well.
  UnbindGameEvents();
  RemoveEscGraceGate();
}

}  // namespace kestrovan
