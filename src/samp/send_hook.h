// The hook on the client's routine that processes a typed chat line: a "/name"
// line naming a registered command goes to its handler instead of the server.
#pragma once

namespace kestrovan {

// At most one attempt per second, once the client's dialog object exists.
void InstallSendHook();
void RemoveSendHook();
bool IsSendHookInstalled();
// Forgets the last install attempt, so a test that swaps the client need not wait
// out the retry interval. The module never calls this.
void ForgetSendHookAttemptForTesting();

}  // namespace kestrovan
