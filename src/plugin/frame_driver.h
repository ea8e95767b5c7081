// The per-frame driver and the handlers of the six game events.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan {

struct FrameDriverState {
  uint32_t lastFrameCounter = 0;
  bool commandsRegistered = false;
  uint32_t lastRegistrationAttemptMs = 0;
  uint32_t bodyRuns = 0;               // how often the body of RunFrame ran (diagnostics)
  uint32_t gameWindow = 0;             // window whose procedure was replaced; 0 = none
  uintptr_t previousWindowProc = 0;    // its procedure before; 0 = not replaced
  bool welcomeDone = false;            // the welcome tip said it is done for this process
};

extern FrameDriverState g_frameDriver;

// Runs the frame's work once per game frame, however many events call it.
void RunFrame();
// Undoes what the module installed. Every step is safe to repeat.
void Cleanup();

// Handlers of the game events, in subscription order.
void OnRendererInitialised();
void OnGameProcess();
void OnDrawing();
void OnDeviceLost();
void OnDeviceReset();
void OnRendererShutdown();

}  // namespace kestrovan
