// The chat-send hook: typed "/name" lines naming a registered command are handled
// here and never reach the server.
#include <windows.h>

#include <vector>

#include "platform/guarded_memory.h"
#include "platform/inline_hook.h"
#include "platform/thread_value_win.h"
#include "samp/chat.h"
#include "samp/client_build.h"
#include "samp/client_platform.h"
#include "samp/dialog.h"
#include "samp/send_hook.h"
#include "storage/secret_buffer.h"

namespace kestrovan {

namespace {

constexpr uint32_t kSendHookRetryMs = 1000;
// Typed lines are short (the client's input holds about 128 characters); a longer
// one is cut here.
constexpr size_t kSentLineLimit = 512;

struct SendHookState {
  InlineHook hook;
  bool installed = false;
  uint32_t lastAttemptMs = 0;
};
SendHookState g_sendHook;
// Removed hooks that another module had patched over: its jump still leads into
// SendHook, which goes on through their kept trampolines. Oldest first.
std::vector<InlineHook>* const g_keptHooks = new std::vector<InlineHook>;

// A line a handler sends through the client on this thread goes straight to it.
ThreadValue t_inSendHook;
// How deep a call is in the chain of our hooks: after a removal under another
// module's patch and a new install, the new hook leads through that module into
// the old one, so SendHook is entered again inside its own call of the client.
ThreadValue t_chainDepth;

using SendInputFn = void(__attribute__((thiscall)) *)(void* input, const char* text);

// The trampoline `depth` levels down the chain, newest first; past the end, the
// oldest; 0 when there is none.
uintptr_t ChainTrampoline(int depth) {
  uintptr_t found = 0;
  int level = 0;
  if (g_sendHook.hook.Trampoline() != 0) {
    found = g_sendHook.hook.Trampoline();
    if (level++ == depth) return found;
  }
  for (size_t i = g_keptHooks->size(); i-- > 0;) {
    found = (*g_keptHooks)[i].Trampoline();
    if (level++ == depth) return found;
  }
  return found;
}

// Handles a typed "/name" line of a registered command; false when the line is
// not one. The line is copied out of the client first and wiped afterwards: it
// may hold a password typed for the server.
bool HandleClientLine(const char* text) {
  char line[kSentLineLimit];
  if (!CopyForeignText(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text)), line, sizeof line) ||
      line[0] != '/') {
    SecureZero(line, sizeof line);
    return false;
  }
  t_inSendHook.Set(1);
  const bool handled = HandleTypedCommand(line);
  t_inSendHook.Set(0);
  SecureZero(line, sizeof line);
  return handled;
}

void __attribute__((thiscall)) SendHook(void* input, const char* text) {
  const int depth = t_chainDepth.Get();
  if (depth == 0 && g_sendHook.installed && t_inSendHook.Get() == 0 && HandleClientLine(text)) return;
  struct Job {
    uintptr_t trampoline;
    void* input;
    const char* text;
  } job{ChainTrampoline(depth), input, text};
  if (job.trampoline == 0) return;
  // A fault in the client's code must not leave the depth raised: guarded, put
  // back, and raised again for the client's caller, as if no hook were there.
  t_chainDepth.Set(depth + 1);
  const bool ran = GuardedInvoke(
      [](void* context) {
        const Job* j = static_cast<const Job*>(context);
        reinterpret_cast<SendInputFn>(j->trampoline)(j->input, j->text);
      },
      &job);
  t_chainDepth.Set(depth);
  if (!ran) RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
}

}  // namespace

void InstallSendHook() {
  if (g_sendHook.installed) return;
  const uint32_t target = GetClientAddresses().sendInput;
  if (target == 0 || !IsClientReady()) return;
  const uint32_t now = TickCountMs();
  if (g_sendHook.lastAttemptMs != 0 && now - g_sendHook.lastAttemptMs < kSendHookRetryMs) return;
  g_sendHook.lastAttemptMs = now;
  InlineHook hook = InlineHook::Create(reinterpret_cast<void*>(static_cast<uintptr_t>(target)),
                                       reinterpret_cast<void*>(&SendHook));
  if (!hook.Valid()) return;
  g_sendHook.hook = std::move(hook);
  g_sendHook.installed = true;
}

void RemoveSendHook() {
  g_sendHook.hook.Reset();
  if (g_sendHook.hook.Trampoline() != 0) g_keptHooks->push_back(std::move(g_sendHook.hook));
  g_sendHook.installed = false;
}

bool IsSendHookInstalled() { return g_sendHook.installed; }

void ForgetSendHookAttemptForTesting() { g_sendHook.lastAttemptMs = 0; }

}  // namespace kestrovan
