// The SA-MP client module: its build, read from the PE header, and the table of
// client addresses the bridge uses. Known builds come from a fixed table; missing
// entries (and everything on an unknown build) are searched for in the code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan {

// 0 = unknown or not yet known, 1..7 = a known client build.
using ClientBuild = int32_t;
constexpr ClientBuild kKnownBuildCount = 7;

// All values 0 = not available. Absolute addresses once resolved, except the two
// offsets, which are byte offsets inside client objects.
struct ClientAddresses {
  uint32_t dialogSlot = 0;
  uint32_t inputSlot = 0;
  uint32_t gameSlot = 0;
  uint32_t netGameSlot = 0;
  uint32_t addCommand = 0;
  uint32_t sendInput = 0;
  uint32_t setCursorMode = 0;
  uint32_t refreshInputEnabling = 0;
  uint32_t anchorRoutine = 0;
  uint32_t dialogShow = 0;
  uint32_t dialogClose = 0;
  uint32_t dialogHide = 0;
  uint32_t editBufferResize = 0;
  uint32_t poolsOffset = 0;
  uint32_t playerPoolOffset = 0;
  uint32_t localNameGetter = 0;
};

struct ChatEntries {
  uint32_t chatSlot = 0;        // global holding the chat window object pointer
  uint32_t chatAddMessage = 0;  // chat-object routine appending a line
};

// Pure lookups over the fixed tables (module-relative values).
ClientBuild BuildFromEntryPoint(uint32_t entryPoint);
// The public client version of an entry point ("0.3.7-R4"); null for an unknown one.
const char* ClientVersionName(uint32_t entryPoint);
// Column of the per-build table; all zeros for a build outside 1..7.
ClientAddresses KnownBuildAddresses(ClientBuild build);
ChatEntries ChatEntriesForBuild(ClientBuild build);

// First position where the n bytes of `pattern` match (mask 'x' = must match, any
// other character = any byte); null when none or when size < n.
// Compares a rare pair of the pattern's bytes sixteen positions at a time where
// the processor has SSE2 (32 with AVX2), byte by byte otherwise; the same answer
// either way.
const uint8_t* ScanPattern(const uint8_t* start, size_t size, const uint8_t* pattern,
                           const char* mask, size_t n);
// The vectors a scan may use: the widest the processor (and system) has, or
// narrower ones when asked.
enum class ScanVectors : uint8_t { Plain, Sse2, Avx2 };
ScanVectors WidestScanVectors();
const uint8_t* ScanPatternUsing(ScanVectors widest, const uint8_t* start, size_t size,
                                const uint8_t* pattern, const char* mask, size_t n);
// The byte-by-byte scan.
const uint8_t* ScanPatternPlain(const uint8_t* start, size_t size, const uint8_t* pattern,
                                const char* mask, size_t n);

struct CodeSection {
  uint32_t start = 0;
  uint32_t size = 0;
};

// Header checks of an image at `base` in foreign memory.
bool HasValidHeaders(uint32_t base);
// The first section named ".text"; false when there is none.
bool FindCodeSection(uint32_t base, CodeSection* out);
// Searches [start, start+size) in foreign memory for a pattern of at most
// kMaxPatternBytes; 0 = not found. *complete (optional) is false when a fault cut
// the search short.
constexpr size_t kMaxPatternBytes = 64;
uint32_t ScanForeignPattern(const CodeSection& section, const uint8_t* pattern, const char* mask,
                            size_t n, bool* complete = nullptr);
// Steps of the resolution after the build's table was applied: relocation, scans
// and the derivations read from the found code. False when a fault kept part of
// the image unread (a later call may search it again).
bool CompleteAddresses(uint32_t base, ClientAddresses* addresses);

// `samp.dll` is loaded.
bool IsClientLoaded();
// Base of `samp.dll`, 0 when it is not loaded.
uint32_t ClientModuleBase();
// Cached after the first reading of valid headers.
ClientBuild DetectClientBuild();
// The cached build, 0 before detection ran; reads nothing of the client.
ClientBuild CachedClientBuild();
// The public version of that build's client ("0.3.7-R3-1"); null while none is known.
const char* CachedClientVersionName();
// Idempotent; cheap once resolved. An unknown build stays unresolved, but the
// code of one client image is searched only once.
void ResolveClientAddresses();
const ClientAddresses& GetClientAddresses();
// Forgets the cached build and addresses. The process keeps one client for its
// life; only tests that swap the client call this.
void ForgetClientDetection();

}  // namespace kestrovan
