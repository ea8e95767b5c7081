// Windows side of the bridge's process services.
#include <windows.h>

#include "platform/guarded_memory.h"
#include "platform/loaded_modules.h"
#include "samp/client_platform.h"

namespace kestrovan {

uint32_t LoadedModuleBase(const char* name) {
  return static_cast<uint32_t>(LoadedModuleHandle(name));
}

uint32_t ModuleContaining(uint32_t address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(address)), &module)) {
    return 0;
  }
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module));
}

uint32_t FindModuleExport(uint32_t moduleBase, const char* name) {
  if (moduleBase == 0) return 0;
  const FARPROC proc =
      GetProcAddress(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(moduleBase)), name);
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(proc));
}

uint32_t TickCountMs() { return GetTickCount(); }

const char* ProcessCommandLine() { return GetCommandLineA(); }

namespace {

struct MethodCall {
  uint32_t routine;
  uint32_t object;
  uint32_t args[8];
  size_t count;
  uint32_t result;
};

#define KV_THISCALL __attribute__((thiscall))
using M0 = uint32_t(KV_THISCALL*)(uint32_t);
using M1 = uint32_t(KV_THISCALL*)(uint32_t, uint32_t);
using M2 = uint32_t(KV_THISCALL*)(uint32_t, uint32_t, uint32_t);
using M3 = uint32_t(KV_THISCALL*)(uint32_t, uint32_t, uint32_t, uint32_t);
using M4 = uint32_t(KV_THISCALL*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
using M7 = uint32_t(KV_THISCALL*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                  uint32_t, uint32_t);

void RunMethodCall(void* context) {
  auto* c = static_cast<MethodCall*>(context);
  const uint32_t* a = c->args;
  switch (c->count) {
    case 0: c->result = reinterpret_cast<M0>(c->routine)(c->object); break;
    case 1: c->result = reinterpret_cast<M1>(c->routine)(c->object, a[0]); break;
    case 2: c->result = reinterpret_cast<M2>(c->routine)(c->object, a[0], a[1]); break;
    case 3: c->result = reinterpret_cast<M3>(c->routine)(c->object, a[0], a[1], a[2]); break;
    case 4: c->result = reinterpret_cast<M4>(c->routine)(c->object, a[0], a[1], a[2], a[3]); break;
    default:
      c->result = reinterpret_cast<M7>(c->routine)(c->object, a[0], a[1], a[2], a[3], a[4], a[5],
                                                   a[6]);
      break;
  }
}

void RunPlainCall(void* context) { reinterpret_cast<void (*)()>(context)(); }

}  // namespace

bool CallClientMethod(uint32_t routine, uint32_t object, const uintptr_t* args, size_t count,
                      uint32_t* result) {
  // The client's methods take at most seven arguments; 5 and 6 are not used.
  if (routine == 0 || count > 7 || count == 5 || count == 6) return false;
  MethodCall call{routine, object, {}, count, 0};
  for (size_t i = 0; i < count; ++i) call.args[i] = static_cast<uint32_t>(args[i]);
  if (!GuardedInvoke(RunMethodCall, &call)) return false;
  if (result != nullptr) *result = call.result;
  return true;
}

bool CallPlainRoutine(uint32_t routine) {
  if (routine == 0) return false;
  return GuardedInvoke(RunPlainCall, reinterpret_cast<void*>(static_cast<uintptr_t>(routine)));
}

int AnsiToWide(const char* text, uint16_t* out, int capacity) {
  return MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(out), capacity);
}

int WideToAnsi(const uint16_t* text, char* out, int size) {
  return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text), -1, out, size,
                             nullptr, nullptr);
}

}  // namespace kestrovan
