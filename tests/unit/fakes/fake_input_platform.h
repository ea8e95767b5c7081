// Keyboard, clipboard and cursor for the overlay's native tests.
#pragma once

#include <set>
#include <string>

namespace kestrovan::fake {

struct InputPlatform {
  std::set<int> held;       // virtual keys held now
  int keyReads = 0;         // IsKeyHeld calls
  std::string clipboard;    // CF_TEXT; read only while clipboardOpen
  bool clipboardOpen = true;  // OpenClipboard succeeds
  int clipboardReads = 0;
  float cursorX = 0, cursorY = 0;
  int cursorReads = 0;      // ReadCursorPosition calls
  int gateInstalls = 0;     // InstallEscGraceGate calls
};

extern InputPlatform g_input;

void ResetInputPlatform();

}  // namespace kestrovan::fake
