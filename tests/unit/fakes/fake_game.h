// A game for the native tests: the cells the frame driver reads and writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrovan {

struct FakeGame {
  uint32_t frameCounter = 0;
  uint16_t escWord = 0;       // current keyboard state's ESC word
  uint16_t prevEscWord = 0;   // previous keyboard state's ESC word
  void* device = nullptr;
  int deviceFetches = 0;
  uint32_t window = 0;               // what the skeleton or the fallback cell holds
  uintptr_t windowProc = 0x1234;     // the window's procedure now
  uintptr_t overlayProc = 0xAB00;    // ours, as SetWindowLongA would install it
  bool replaceFails = false;         // SetWindowLongA returns 0
  std::vector<std::string> procCalls;  // "replace W", "restore W P"
  bool recordTrace = true;
  std::vector<std::string> trace;
  std::vector<std::string> calls;  // storage, dialog-hook and log calls, in order
};

extern FakeGame g_fakeGame;

// Resets the fake game and every module-level record the tests touch.
void ResetFakeWorld();

}  // namespace kestrovan
