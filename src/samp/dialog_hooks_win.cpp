// Dialog hooks
// - Detours of Show, Close and Hide.
// - Installation, the 250 ms check against samp.asi, removal.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/guarded_memory.h"
#include "platform/inline_hook.h"
#include "platform/thread_value_win.h"
#include "platform/trace.h"
#include "plugin/diagnostic_log.h"
#include "samp/client_build.h"
#include "samp/client_platform.h"
#include "samp/dialog.h"
#include "samp/dialog_hooks.h"

namespace kestrovan {

namespace {

constexpr uint32_t kHookCheckMs = 250;
constexpr size_t kEntryBytes = 5;
// A re-hook that cannot be made is tried this many times, at the checks, then the
// routine's jump is taken as it is (our older hook still lies on its way).
constexpr int kMostRehookTries = 3;

enum HookIndex { kShow, kClose, kHide, kHookCount };

struct DialogHooks {
  bool installed = false;
  uint32_t targets[kHookCount] = {};
  uint8_t saved[kHookCount][kEntryBytes] = {};
  InlineHook hooks[kHookCount];
  uint32_t lastCheckMs = 0;
  int rehookFailures[kHookCount] = {};
};
bool g_rehookFailureLogged = false;  // once a run

DialogHooks g_hooks;
// Hooks replaced by a re-hook stay installed: samp.asi's jump leads through them.
// Removed hooks that another module had patched over join them: that module's
// jump still leads into our detour, which goes on through the kept trampoline.
// One list per routine, oldest first.
std::vector<InlineHook>* const g_retiredHooks = new std::vector<InlineHook>[kHookCount];
DialogEventSink g_sink;

// Set while this thread is in the sink's shown or closing call.
ThreadValue t_inShow;
ThreadValue t_inClose;
// How deep a call is in a routine's chain of hooks. After a re-hook our newest
// hook moved samp.asi's jump, which leads into the hook it replaced, so the same
// detour is entered again inside the first one's call of the client's code; each
// level continues through the next older hook, and only the outermost notifies.
ThreadValue t_chainDepth[kHookCount];

#define KV_THISCALL __attribute__((thiscall))
using ShowFn = void(KV_THISCALL*)(void*, int32_t, int32_t, const char*, const char*, const char*,
                                  const char*, int32_t);
using CloseFn = void(KV_THISCALL*)(void*, int32_t);
using HideFn = void(KV_THISCALL*)(void*);

uint32_t Handle(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The hook with a trampoline `depth` levels down the chain, newest first; past
// the end, the oldest. Null when the routine has none at all.
const InlineHook* ChainHook(int index, int depth) {
  const InlineHook* found = nullptr;
  int level = 0;
  if (g_hooks.hooks[index].Trampoline() != 0) {
    found = &g_hooks.hooks[index];
    if (level++ == depth) return found;
  }
  const std::vector<InlineHook>& retired = g_retiredHooks[index];
  for (size_t i = retired.size(); i-- > 0;) {
    if (retired[i].Trampoline() == 0) continue;
    found = &retired[i];
    if (level++ == depth) return found;
  }
  return found;
}

// Runs the client's own code of routine `index` one level down the chain. A fault
// in that code must not leave the nesting count raised (every later call would
// look nested and go unreported), so the call is guarded, the count put back, and
// the fault raised again for whoever called the routine, as if no hook were there.
template <class Call>
void CallClientCode(int index, Call call) {
  const InlineHook* hook = ChainHook(index, t_chainDepth[index].Get());
  if (hook == nullptr) return;
  struct Job {
    Call* call;
    const InlineHook* hook;
  } job{&call, hook};
  t_chainDepth[index].Set(t_chainDepth[index].Get() + 1);
  const bool ran = GuardedInvoke(
      [](void* context) {
        Job* j = static_cast<Job*>(context);
        (*j->call)(*j->hook);
      },
      &job);
  t_chainDepth[index].Set(t_chainDepth[index].Get() - 1);
  if (!ran) RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
}

// The engine hears of the client's routines only while the hooks are installed;
// after removal a detour still reached through another module's patch only
// passes the call on.
bool Notifying(int index) { return g_hooks.installed && t_chainDepth[index].Get() == 0; }

// The texts the client was given, copied out of its memory for the engine.
constexpr size_t kButtonLimit = 64;
struct ShownTexts {
  char caption[kCaptionLimit + 1];
  char body[kBodyLimit + 1];
  char firstButton[kButtonLimit + 1];
};

void KV_THISCALL ShowDetour(void* dialog, int32_t id, int32_t style, const char* caption,
                            const char* body, const char* firstButton, const char* secondButton,
                            int32_t serverSide) {
  const bool notify = Notifying(kShow);
  CallClientCode(kShow, [&](const InlineHook& hook) {
    hook.Original<ShowFn>()(dialog, id, style, caption, body, firstButton, secondButton,
                            serverSide);
  });
  if (notify && t_inShow.Get() == 0 && g_sink.shown != nullptr) {
    t_inShow.Set(1);
    ShownTexts texts;
    CopyForeignText(Handle(caption), texts.caption, sizeof texts.caption);
    CopyForeignText(Handle(body), texts.body, sizeof texts.body);
    CopyForeignText(Handle(firstButton), texts.firstButton, sizeof texts.firstButton);
    g_sink.shown(Handle(dialog), id, style, texts.caption, texts.body, texts.firstButton);
    t_inShow.Set(0);
  }
}

void KV_THISCALL CloseDetour(void* dialog, int32_t button) {
  if (Notifying(kClose) && t_inClose.Get() == 0 && g_sink.closing != nullptr) {
    t_inClose.Set(1);
    g_sink.closing(Handle(dialog), button);
    t_inClose.Set(0);
  }
  CallClientCode(kClose, [&](const InlineHook& hook) { hook.Original<CloseFn>()(dialog, button); });
}

void KV_THISCALL HideDetour(void* dialog) {
  if (Notifying(kHide) && g_sink.hidden != nullptr) g_sink.hidden(Handle(dialog));
  CallClientCode(kHide, [&](const InlineHook& hook) { hook.Original<HideFn>()(dialog); });
}

void* const kDetours[kHookCount] = {reinterpret_cast<void*>(&ShowDetour),
                                    reinterpret_cast<void*>(&CloseDetour),
                                    reinterpret_cast<void*>(&HideDetour)};

void* AsPointer(uint32_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }

void CheckDialogHook(int index) {
  const uint32_t target = g_hooks.targets[index];
  if (target == 0) return;
  uint8_t current[kEntryBytes];
  if (!GuardedRead(target, current, sizeof current)) return;
  // The bytes first: modules are looked at only when something wrote there.
  if (std::memcmp(current, g_hooks.saved[index], kEntryBytes) == 0) return;
  uint32_t destinationModule = 0;
  uint32_t sampAsi = 0;
  if (current[0] == 0xE9) {
    int32_t displacement = 0;
    std::memcpy(&displacement, current + 1, 4);
    destinationModule = ModuleContaining(target + 5 + static_cast<uint32_t>(displacement));
    sampAsi = LoadedModuleBase("samp.asi");
  }
  switch (DecideHookCheck(current, g_hooks.saved[index], destinationModule, sampAsi)) {
    case HookCheck::Unchanged:
      return;
    case HookCheck::Rehook: {
      InlineHook hook = InlineHook::Create(AsPointer(target), kDetours[index]);
      if (!hook.Valid()) {
        // Saved bytes unchanged: the next check retries, a few times.
        if (++g_hooks.rehookFailures[index] < kMostRehookTries) return;
        std::memcpy(g_hooks.saved[index], current, kEntryBytes);
        g_hooks.rehookFailures[index] = 0;
        Trace("dialog hooks: re-hook of routine %d failed, jump kept", index);
        if (!g_rehookFailureLogged) {
          g_rehookFailureLogged = true;
          LogStage("dialog_rehook_failed");
        }
        return;
      }
      g_hooks.rehookFailures[index] = 0;
      // The replaced hook stays: samp.asi's jump leads through it. An invalid one
      // (never made) holds nothing to keep.
      if (g_hooks.hooks[index].Trampoline() != 0) g_retiredHooks[index].push_back(std::move(g_hooks.hooks[index]));
      g_hooks.hooks[index] = std::move(hook);
      GuardedRead(target, g_hooks.saved[index], kEntryBytes);
      return;
    }
    case HookCheck::Accept:
      std::memcpy(g_hooks.saved[index], current, kEntryBytes);
      return;
  }
}

}  // namespace

void SetDialogEventSink(const DialogEventSink& sink) { g_sink = sink; }

void UpkeepDialogHooks() {
  if (!IsClientReady()) return;
  if (g_hooks.installed) {
    const uint32_t now = TickCountMs();
    if (now - g_hooks.lastCheckMs < kHookCheckMs) return;
    g_hooks.lastCheckMs = now;
    for (int i = 0; i < kHookCount; ++i) CheckDialogHook(i);
    return;
  }
  ResolveClientAddresses();
  const ClientAddresses& a = GetClientAddresses();
  if (a.dialogShow == 0 || a.dialogClose == 0) return;
  const uint32_t targets[kHookCount] = {a.dialogShow, a.dialogClose, a.dialogHide};
  for (int i = 0; i < kHookCount; ++i) {
    g_hooks.targets[i] = targets[i];
    g_hooks.rehookFailures[i] = 0;
    std::memset(g_hooks.saved[i], 0, kEntryBytes);
    if (targets[i] == 0) continue;
    // An invalid hook is kept as it is and not retried.
    g_hooks.hooks[i] = InlineHook::Create(AsPointer(targets[i]), kDetours[i]);
    GuardedRead(targets[i], g_hooks.saved[i], kEntryBytes);
  }
  g_hooks.lastCheckMs = TickCountMs();
  g_hooks.installed = true;
}

void RemoveDialogHooks() {
  for (int i = 0; i < kHookCount; ++i) {
    InlineHook& hook = g_hooks.hooks[i];
    hook.Reset();
    if (hook.Trampoline() != 0) g_retiredHooks[i].push_back(std::move(hook));
  }
  g_hooks.installed = false;
}

bool AreDialogHooksInstalled() { return g_hooks.installed; }

size_t RetiredDialogHookCount() {
  size_t count = 0;
  for (int i = 0; i < kHookCount; ++i) count += g_retiredHooks[i].size();
  return count;
}

}  // namespace kestrovan
