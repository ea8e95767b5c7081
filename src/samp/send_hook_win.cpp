// The chat-send hook: typed "/name" lines naming a registered command are handled
// here and never reach the server.
#include <windows.h>

#include "platform/inline_hook.h"
#include "samp/chat.h"
#include "samp/client_build.h"
#include "samp/client_platform.h"
#include "samp/dialog.h"
#include "samp/send_hook.h"

namespace kestrovan {

namespace {

constexpr uint32_t kSendHookRetryMs = 1000;

struct SendHookState {
  InlineHook hook;
  bool installed = false;
  uint32_t lastAttemptMs = 0;
};
SendHookState g_sendHook;

// A line a handler sends through the client on this thread goes straight to it.
thread_local bool t_inSendHook = false;

using SendInputFn = void(__attribute__((thiscall)) *)(void* input, const char* text);

void __attribute__((thiscall)) SendHook(void* input, const char* text) {
  if (!t_inSendHook && text != nullptr && text[0] == '/') {
    t_inSendHook = true;
    const bool handled = HandleTypedCommand(text);
    t_inSendHook = false;
    if (handled) return;
  }
  g_sendHook.hook.Original<SendInputFn>()(input, text);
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
  g_sendHook.installed = false;
}

bool IsSendHookInstalled() { return g_sendHook.installed; }

void ForgetSendHookAttemptForTesting() { g_sendHook.lastAttemptMs = 0; }

}  // namespace kestrovan
