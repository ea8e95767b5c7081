#include "fakes/fake_input_platform.h"

#include "ui/esc_grace_gate.h"
#include "ui/input_platform.h"

namespace kestrovan {

namespace fake {
InputPlatform g_input;
void ResetInputPlatform() { g_input = InputPlatform{}; }
}  // namespace fake

bool IsKeyHeld(int virtualKey) {
  ++fake::g_input.keyReads;
  return fake::g_input.held.count(virtualKey) != 0;
}

void ReadClipboardText(ClipboardText* out) {
  ++fake::g_input.clipboardReads;
  if (!fake::g_input.clipboardOpen) return;
  AppendClipboardBytes(fake::g_input.clipboard.c_str(), fake::g_input.clipboard.size() + 1, out);
}

// The game's code is not there natively; the installation is counted.
void InstallEscGraceGate() { ++fake::g_input.gateInstalls; }

void ReadCursorPosition(float* x, float* y) {
  ++fake::g_input.cursorReads;
  *x = fake::g_input.cursorX;
  *y = fake::g_input.cursorY;
}

}  // namespace kestrovan
