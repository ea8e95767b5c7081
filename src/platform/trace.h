// Developer trace: short lines about what the module did (events, frame bodies,
// hooks). They go to a sink only when the host process provides one (the bench's
// stand-in game exports KestrovanBenchTrace); in the real game nothing is written.
// Never pass passwords or sealed texts.
#pragma once

namespace kestrovan {

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Lines go somewhere (the bench's trace is on).
bool TraceOn();

}  // namespace kestrovan
