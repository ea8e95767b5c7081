// Stand-in for another mod that takes the game's events the usual plug-in SDK
// way: at load it re-aims the call at every event call site to its own wrapper,
// which has the routine's signature, copies the arguments and calls the previous
// target from its own code, cleaning the copies itself (cdecl) or leaving that to
// the routine (stdcall, thiscall). Loaded from a file named after Kestrovan.asi it
// sits on top of the module; named before, under it. Its wrappers log
// "mod:<file name> before|after <event>" into the game's event log.
//
// With the stand-in SA-MP client loaded it also hooks the client's dialog Show,
// Close and Hide routines and its chat send routine the usual way, over the
// module's hooks once they are in place, and calls through to them.
//
// Asked to (Sidewrap_SubclassGameWindow), it subclasses the game window the usual
// way: SetWindowLongA with its own procedure, which counts the messages and calls
// the procedure it replaced; at unload it puts that one back while the window's
// procedure is still its own. It can keep the key and button messages to itself.
//
// At unload it puts back every site that still holds its patch; a site another
// module patched over (and that module may still call our wrapper) keeps our
// entry as a plain jump to the previous target. Its client hooks are removed too.
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "game/standin_layout.h"
#include "platform/inline_hook.h"
#include "samp/standin_samp_layout.h"

using namespace kestrovan::bench;

namespace {

constexpr size_t kSiteCount = 32;
constexpr size_t kStubSize = 8;

struct WrappedSite {
  uint32_t site = 0;
  uint32_t previous = 0;  // what the site called before us
  size_t event = 0;
  uint8_t* stub = nullptr;  // our entry: jmp wrapper, later jmp previous
};
WrappedSite g_sites[kSiteCount];
size_t g_siteCount = 0;
uint8_t* g_stubs = nullptr;
char g_name[64] = "?";
using Trace = void (*)(const char*);
Trace g_trace = nullptr;

uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
uint8_t* At(uint32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)); }

int32_t RelAt(uint32_t site) {
  int32_t rel;
  std::memcpy(&rel, At(site + 1), 4);
  return rel;
}
void WriteRel(uint8_t* at, uint32_t from, uint32_t target) {
  const uint32_t rel = target - (from + 5);
  DWORD old;
  VirtualProtect(at, 4, PAGE_EXECUTE_READWRITE, &old);
  std::memcpy(at, &rel, 4);
  VirtualProtect(at, 4, old, &old);
  FlushInstructionCache(GetCurrentProcess(), at, 4);
}

// "before" ahead of the call, "after" once the previous target returned: an SDK
// wrapper runs its own subscribers on both sides.
void TraceRun(const WrappedSite& s, const char* side) {
  if (g_trace == nullptr) return;
  char line[96];
  std::snprintf(line, sizeof line, "%s %s %s", g_name, side, kEventNames[s.event]);
  g_trace(line);
}

template <class Fn>
Fn Previous(const WrappedSite& s) {
  return reinterpret_cast<Fn>(static_cast<uintptr_t>(s.previous));
}

//-----------------------------------------------------------------------------
// Hooks over the module's hooks of the client's routines
//-----------------------------------------------------------------------------

constexpr standin_samp::Routine kClientRoutines[] = {standin_samp::kShow, standin_samp::kClose,
                                                     standin_samp::kHide, standin_samp::kSendInput};
constexpr size_t kClientHookCount = std::size(kClientRoutines);
// Never destroyed at process exit: the client may be gone by then.
kestrovan::InlineHook* const g_clientHooks = new kestrovan::InlineHook[kClientHookCount];
volatile LONG g_clientHookRuns[kClientHookCount] = {};
bool g_clientHooksDone = false;

#define SW_THISCALL __attribute__((thiscall))
using ShowFn = void(SW_THISCALL*)(void*, int32_t, int32_t, const char*, const char*, const char*, const char*,
                                  int32_t);
using CloseFn = void(SW_THISCALL*)(void*, int32_t);
using HideFn = void(SW_THISCALL*)(void*);
using SendFn = void(SW_THISCALL*)(void*, const char*);

void SW_THISCALL OverShow(void* dialog, int32_t id, int32_t style, const char* caption, const char* body,
                          const char* first, const char* second, int32_t serverSide) {
  InterlockedIncrement(&g_clientHookRuns[0]);
  g_clientHooks[0].Original<ShowFn>()(dialog, id, style, caption, body, first, second, serverSide);
}
void SW_THISCALL OverClose(void* dialog, int32_t button) {
  InterlockedIncrement(&g_clientHookRuns[1]);
  g_clientHooks[1].Original<CloseFn>()(dialog, button);
}
void SW_THISCALL OverHide(void* dialog) {
  InterlockedIncrement(&g_clientHookRuns[2]);
  g_clientHooks[2].Original<HideFn>()(dialog);
}
void SW_THISCALL OverSend(void* input, const char* text) {
  InterlockedIncrement(&g_clientHookRuns[3]);
  g_clientHooks[3].Original<SendFn>()(input, text);
}
void* const kClientDetours[kClientHookCount] = {reinterpret_cast<void*>(&OverShow), reinterpret_cast<void*>(&OverClose),
                                                reinterpret_cast<void*>(&OverHide), reinterpret_cast<void*>(&OverSend)};

// The module that a routine's leading jump leads into, or null.
HMODULE JumpDestinationModule(uint32_t routine) {
  if (At(routine)[0] != 0xE9) return nullptr;
  const uint32_t destination = routine + 5 + static_cast<uint32_t>(RelAt(routine));
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<const char*>(static_cast<uintptr_t>(destination)), &module);
  return module;
}

// Once per frame until done: every client routine that the module has hooked
// gets our hook on top.
void HookTheClientOverTheModule() {
  if (g_clientHooksDone) return;
  const HMODULE samp = GetModuleHandleA("samp.dll");
  const HMODULE kestrovan = GetModuleHandleA("Kestrovan.asi");
  if (samp == nullptr || kestrovan == nullptr) return;
  const auto routineAddress = reinterpret_cast<uint32_t (*)(int)>(
      reinterpret_cast<void*>(GetProcAddress(samp, "StandinSamp_RoutineAddress")));
  if (routineAddress == nullptr) return;
  bool all = true;
  for (size_t i = 0; i < kClientHookCount; ++i) {
    if (g_clientHooks[i].Valid()) continue;
    const uint32_t routine = routineAddress(kClientRoutines[i]);
    if (routine == 0 || JumpDestinationModule(routine) != kestrovan) {
      all = false;
      continue;
    }
    g_clientHooks[i] = kestrovan::InlineHook::Create(At(routine), kClientDetours[i]);
    all = all && g_clientHooks[i].Valid();
  }
  g_clientHooksDone = all;
}

// After the game's update (and the module's frame work) the client's routines are
// looked at.
void AfterPrevious(const WrappedSite& s) {
  TraceRun(s, "after");
  if (s.event == static_cast<size_t>(StandinEvent::GameProcess)) HookTheClientOverTheModule();
}

template <size_t I>
uint32_t __cdecl CdeclWrapper(uint32_t a, uint32_t b) {
  TraceRun(g_sites[I], "before");
  const uint32_t result = Previous<uint32_t(__cdecl*)(uint32_t, uint32_t)>(g_sites[I])(a, b);
  AfterPrevious(g_sites[I]);
  return result;
}
template <size_t I>
uint32_t __stdcall StdcallWrapper(uint32_t a, uint32_t b) {
  TraceRun(g_sites[I], "before");
  const uint32_t result = Previous<uint32_t(__stdcall*)(uint32_t, uint32_t)>(g_sites[I])(a, b);
  AfterPrevious(g_sites[I]);
  return result;
}
template <size_t I>
uint32_t __attribute__((thiscall)) ThiscallWrapper(void* self, uint32_t a) {
  TraceRun(g_sites[I], "before");
  const uint32_t result = Previous<uint32_t(__attribute__((thiscall))*)(void*, uint32_t)>(g_sites[I])(self, a);
  AfterPrevious(g_sites[I]);
  return result;
}

struct Wrappers {
  const void* cdeclEntry;
  const void* stdcallEntry;
  const void* thiscallEntry;
};
template <size_t... I>
std::array<Wrappers, sizeof...(I)> MakeWrappers(std::index_sequence<I...>) {
  return {Wrappers{reinterpret_cast<const void*>(&CdeclWrapper<I>), reinterpret_cast<const void*>(&StdcallWrapper<I>),
                   reinterpret_cast<const void*>(&ThiscallWrapper<I>)}...};
}
const std::array<Wrappers, kSiteCount> kWrappers = MakeWrappers(std::make_index_sequence<kSiteCount>());

const void* WrapperFor(size_t index, size_t event) {
  switch (kEventConventions[event]) {
    case CallConvention::Cdecl: return kWrappers[index].cdeclEntry;
    case CallConvention::Stdcall: return kWrappers[index].stdcallEntry;
    case CallConvention::Thiscall: return kWrappers[index].thiscallEntry;
  }
  return nullptr;
}

void WrapEverySite() {
  g_stubs = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, kSiteCount * kStubSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  if (g_stubs == nullptr) return;
  for (size_t e = 0; e < kStandinEventCount; ++e) {
    const SiteList list = StandinSitesOf(static_cast<StandinEvent>(e));
    for (size_t i = 0; i < list.count && g_siteCount < kSiteCount; ++i) {
      const uint32_t site = list.sites[i];
      if (At(site)[0] != 0xE8) continue;
      WrappedSite& s = g_sites[g_siteCount];
      s.site = site;
      s.previous = site + 5 + static_cast<uint32_t>(RelAt(site));
      s.event = e;
      s.stub = g_stubs + g_siteCount * kStubSize;
      s.stub[0] = 0xE9;
      const uint32_t rel = Address(WrapperFor(g_siteCount, e)) - (Address(s.stub) + 5);
      std::memcpy(s.stub + 1, &rel, 4);
      FlushInstructionCache(GetCurrentProcess(), s.stub, kStubSize);
      WriteRel(At(site + 1), site, Address(s.stub));
      ++g_siteCount;
    }
  }
}

void UnwrapEverySite() {
  bool stubsReachable = false;
  for (size_t i = 0; i < g_siteCount; ++i) {
    WrappedSite& s = g_sites[i];
    if (s.site + 5 + static_cast<uint32_t>(RelAt(s.site)) == Address(s.stub)) {
      WriteRel(At(s.site + 1), s.site, s.previous);
      continue;
    }
    WriteRel(s.stub + 1, Address(s.stub), s.previous);
    stubsReachable = true;
  }
  if (!stubsReachable && g_stubs != nullptr) VirtualFree(g_stubs, 0, MEM_RELEASE);
  g_siteCount = 0;
}

HWND g_subclassed = nullptr;
WNDPROC g_previousProc = nullptr;
int g_windowMessages = 0;

// Asked to (Sidewrap_KeepInput), it keeps the key and mouse button messages to
// itself, as a mod whose own overlay has the input does.
bool g_keepInput = false;

bool IsKeyOrButtonMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK);
}

LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++g_windowMessages;
  if (g_keepInput && IsKeyOrButtonMessage(message)) return 0;
  return CallWindowProcA(g_previousProc, window, message, wParam, lParam);
}

// The game window as the game keeps it: the RenderWare skeleton's platform block,
// else the fallback cell.
HWND GameWindow() {
  const uint32_t platform = *reinterpret_cast<volatile uint32_t*>(0xC17040 + 0x14);
  if (platform != 0) {
    const uint32_t window = *reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(platform));
    if (window != 0) return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
  }
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(*reinterpret_cast<volatile uint32_t*>(0xC97C1C)));
}

void UnsubclassGameWindow() {
  if (g_subclassed == nullptr) return;
  if (reinterpret_cast<WNDPROC>(GetWindowLongA(g_subclassed, GWL_WNDPROC)) == &SubclassProc) {
    SetWindowLongA(g_subclassed, GWL_WNDPROC, reinterpret_cast<LONG>(g_previousProc));
  }
  g_subclassed = nullptr;
}

}  // namespace

// Subclasses the game window; 1 when done.
extern "C" __declspec(dllexport) int __cdecl Sidewrap_SubclassGameWindow() {
  const HWND window = GameWindow();
  if (window == nullptr || g_subclassed != nullptr) return 0;
  g_previousProc = reinterpret_cast<WNDPROC>(SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(&SubclassProc)));
  if (g_previousProc == nullptr) return 0;
  g_subclassed = window;
  return 1;
}

// Keeps the key and button messages from the procedures under it (1) or passes them on (0).
extern "C" __declspec(dllexport) int __cdecl Sidewrap_KeepInput(int keep) {
  g_keepInput = keep != 0;
  return 1;
}

// How many messages its window procedure saw.
extern "C" __declspec(dllexport) int __cdecl Sidewrap_WindowMessages() { return g_windowMessages; }

// Sends the message to the game window (through whatever procedure it has); its result.
extern "C" __declspec(dllexport) int __cdecl Sidewrap_SendToGameWindow(int message, int wParam) {
  return static_cast<int>(SendMessageA(GameWindow(), static_cast<UINT>(message), static_cast<WPARAM>(wParam), 0));
}

// How often the hook over the client's routine ran: 0 Show, 1 Close, 2 Hide, 3 send.
extern "C" __declspec(dllexport) int __cdecl Sidewrap_ClientHookRuns(int which) {
  return which >= 0 && static_cast<size_t>(which) < kClientHookCount ? g_clientHookRuns[which] : -1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(instance, path, MAX_PATH);
    const char* name = path;
    for (DWORD i = 0; i < n; ++i)
      if (path[i] == '\\' || path[i] == '/') name = path + i + 1;
    std::snprintf(g_name, sizeof g_name, "%s", name);
    g_trace = reinterpret_cast<Trace>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "StandinModTrace")));
    WrapEverySite();
  } else if (reason == DLL_PROCESS_DETACH) {
    UnwrapEverySite();
    if (reserved == nullptr) UnsubclassGameWindow();
    // Unloaded during the game (not at its exit): our code goes, so our jumps must.
    if (reserved == nullptr) {
      for (size_t i = 0; i < kClientHookCount; ++i) g_clientHooks[i].Reset();
    }
  }
  return TRUE;
}
