// Stand-in samp.asi: puts its own jump over the start of a hooked client routine,
// as the real one may. Its code counts the call and continues where the jump it
// replaced led.
#include <windows.h>

#include <cstdint>
#include <cstring>

// Thunks live inside this module's image, so a jump to one leads into samp.asi.
asm(".text\n.globl _g_thunkPool\n.p2align 4\n_g_thunkPool:\n.fill 256,1,0xCC\n");
extern "C" uint8_t g_thunkPool[];

namespace {

struct Thunk {
  uint8_t code[16];
};

Thunk* g_thunks = nullptr;
int g_thunkCount = 0;
volatile LONG g_calls = 0;

}  // namespace

// Overwrites the first 5 bytes at `target`, which must start with a relative jump,
// with a jump into this module. False when the target holds no jump.
extern "C" __declspec(dllexport) int StandinSampAsi_Overwrite(uint32_t target) {
  auto* at = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(target));
  if (at[0] != 0xE9 || g_thunkCount >= 16) return 0;
  int32_t displacement;
  std::memcpy(&displacement, at + 1, 4);
  const uint32_t previous = target + 5 + static_cast<uint32_t>(displacement);
  if (g_thunks == nullptr) {
    g_thunks = reinterpret_cast<Thunk*>(g_thunkPool);
    DWORD old;
    VirtualProtect(g_thunkPool, 256, PAGE_EXECUTE_READWRITE, &old);
  }
  Thunk& t = g_thunks[g_thunkCount++];
  // lock inc dword [g_calls]; jmp previous
  const uint32_t counter = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g_calls));
  t.code[0] = 0xF0;
  t.code[1] = 0xFF;
  t.code[2] = 0x05;
  std::memcpy(t.code + 3, &counter, 4);
  t.code[7] = 0xE9;
  const uint32_t jumpEnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t.code + 12));
  const uint32_t rel = previous - jumpEnd;
  std::memcpy(t.code + 8, &rel, 4);
  FlushInstructionCache(GetCurrentProcess(), t.code, sizeof t.code);

  DWORD old;
  VirtualProtect(at, 5, PAGE_EXECUTE_READWRITE, &old);
  const uint32_t mine = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t.code)) - (target + 5);
  std::memcpy(at + 1, &mine, 4);
  VirtualProtect(at, 5, old, &old);
  FlushInstructionCache(GetCurrentProcess(), at, 5);
  return 1;
}

extern "C" __declspec(dllexport) int StandinSampAsi_Calls() { return g_calls; }
