// Client build detection and address resolution
// - Tables: entry points, per-build addresses, chat entries.
// - ScanPattern and the chunked scan of foreign code.
// - Header reading, resolution and its derivations.
#include "samp/client_build.h"

#include <algorithm>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "platform/guarded_memory.h"
#include "platform/trace.h"
#include "samp/client_platform.h"

namespace kestrovan {

//-----------------------------------------------------------------------------
// Tables
//-----------------------------------------------------------------------------

namespace {

// The public client versions, told apart by the entry point of samp.dll, in the
// order they were released. 0.3.7-R3 and its re-release 0.3.7-R3-1 share one
// build's addresses.
struct ClientVersionRow {
  // Module-relative, as the PE header stores it; DetectClientBuild compares the header's field
  // with it directly.
  uint32_t entryPoint;
  // 0 is kept free for "unknown", which is what the lookups return when no row matches.
  ClientBuild build;
  const char* name;
};

// The name has to be looked up by entry point, not by build: build 3 has two rows with different
// names.
constexpr ClientVersionRow kClientVersions[] = {
    {0x31DF13, 1, "0.3.7-R1"}, {0x3195DD, 2, "0.3.7-R2"},   {0xCC490, 3, "0.3.7-R3"},
    {0xCC4D0, 3, "0.3.7-R3-1"}, {0xCBCB0, 4, "0.3.7-R4"},   {0xCBCD0, 5, "0.3.7-R4-2"},
    {0xCBC90, 6, "0.3.7-R5"},  {0xFDB60, 7, "0.3.DL-R1"},
};

// One known build: its addresses (module-relative; 0 = searched for in the code)
// and its chat entries.
struct BuildRow {
  ClientBuild build;
  ClientAddresses addresses;
  ChatEntries chat;
};

constexpr BuildRow kBuilds[] = {
    // Build 1: 0.3.7-R1.
    {1,
     {.dialogSlot = 0x21A0B8, .inputSlot = 0x21A0E8, .gameSlot = 0x21A10C, .netGameSlot = 0x21A0F8,
      .addCommand = 0x65AD0, .sendInput = 0x65C60, .setCursorMode = 0x9BD30,
      .refreshInputEnabling = 0x9BC10, .anchorRoutine = 0x6B240, .dialogShow = 0x6B9C0,
      .dialogClose = 0x6C040, .dialogHide = 0x6B210, .editBufferResize = 0x97170, .poolsOffset = 0x3CD,
      .playerPoolOffset = 0x18, .localNameGetter = 0x13CD0},
     {.chatSlot = 0x21A0E4, .chatAddMessage = 0x645A0}},
    // Build 2: 0.3.7-R2.
    {2,
     {.dialogSlot = 0x21A0C0, .inputSlot = 0x21A0F0, .gameSlot = 0x21A114, .netGameSlot = 0x21A100,
      .addCommand = 0x65BA0, .sendInput = 0x65D30, .setCursorMode = 0x9BDD0,
      .refreshInputEnabling = 0x9BCB0, .anchorRoutine = 0x6B2F0, .dialogShow = 0x6BA70,
      .dialogClose = 0x6C0F0, .dialogHide = 0x6B2C0, .editBufferResize = 0x97210, .poolsOffset = 0x3CD,
      .playerPoolOffset = 0x18},
     {.chatSlot = 0x21A0EC, .chatAddMessage = 0x64670}},
    // Build 3: 0.3.7-R3 and 0.3.7-R3-1.
    {3,
     {.dialogSlot = 0x26E898, .inputSlot = 0x26E8CC, .gameSlot = 0x26E8F4, .netGameSlot = 0x26E8DC,
      .addCommand = 0x69000, .sendInput = 0x69190, .setCursorMode = 0x9FFE0,
      .refreshInputEnabling = 0x9FEC0, .anchorRoutine = 0x6F140, .dialogShow = 0x6F8C0,
      .dialogClose = 0x6FF40, .dialogHide = 0x6F110, .editBufferResize = 0x9B0B0, .poolsOffset = 0x3DE,
      .playerPoolOffset = 0x8, .localNameGetter = 0xA170},
     {.chatSlot = 0x26E8C8, .chatAddMessage = 0x679F0}},
    // Build 4: 0.3.7-R4.
    {4,
     {.dialogSlot = 0x26E9C8, .inputSlot = 0x26E9FC, .gameSlot = 0x26EA24, .netGameSlot = 0x26EA1C,
      .addCommand = 0x69710, .sendInput = 0x698A0, .setCursorMode = 0xA0720,
      .refreshInputEnabling = 0xA0600, .anchorRoutine = 0x6F860, .dialogShow = 0x6FFE0,
      .dialogClose = 0x70660, .dialogHide = 0x6F830, .editBufferResize = 0x9B7F0, .poolsOffset = 0x3DE,
      .playerPoolOffset = 0x8},
     {.chatSlot = 0x26EA08, .chatAddMessage = 0x68130}},
    // Build 5: 0.3.7-R4-2.
    {5,
     {.dialogSlot = 0x26E9C8, .inputSlot = 0x26E9FC, .gameSlot = 0x26EA24, .netGameSlot = 0x26EA1C,
      .addCommand = 0x69740, .sendInput = 0x698D0, .setCursorMode = 0xA0750,
      .refreshInputEnabling = 0xA0630, .anchorRoutine = 0x6F890, .dialogShow = 0x70010,
      .dialogClose = 0x70690, .dialogHide = 0x6F860, .editBufferResize = 0x9B820, .poolsOffset = 0x3DE,
      .playerPoolOffset = 0x8},
     {.chatSlot = 0x26EA08, .chatAddMessage = 0x68130}},
    // Build 6: 0.3.7-R5.
    {6,
     {.dialogSlot = 0x26EB50, .inputSlot = 0x26EB84, .gameSlot = 0x26EBAC, .netGameSlot = 0x26EB94,
      .addCommand = 0x69770, .sendInput = 0x69900, .setCursorMode = 0xA06F0,
      .refreshInputEnabling = 0xA05D0, .anchorRoutine = 0x6F890, .dialogShow = 0x6FFB0,
      .dialogClose = 0x70630, .dialogHide = 0x6F860, .editBufferResize = 0x9B7C0, .poolsOffset = 0x3DE,
      .playerPoolOffset = 0x4, .localNameGetter = 0xA4E0},
     {.chatSlot = 0x26EB80, .chatAddMessage = 0x68170}},
    // Build 7: 0.3.DL-R1.
    {7,
     {.dialogSlot = 0x2AC9E0, .inputSlot = 0x2ACA14, .gameSlot = 0x2ACA3C, .netGameSlot = 0x2ACA24,
      .addCommand = 0x69780, .sendInput = 0x69910, .dialogShow = 0x6FA50, .dialogClose = 0x700D0,
      .poolsOffset = 0x3DE, .playerPoolOffset = 0x8, .localNameGetter = 0xA1D0},
     {.chatSlot = 0x2ACA10, .chatAddMessage = 0x67B50}},
};
static_assert(sizeof kBuilds / sizeof kBuilds[0] == kKnownBuildCount, "one row per known build");

// Null for 0 and for builds without a row; the callers turn that into structures whose fields are
// all zero.
constexpr const BuildRow* FindBuildRow(ClientBuild build) {
  for (const BuildRow& row : kBuilds) {
    if (row.build == build) return &row;
  }
  return nullptr;
}

// Patterns searched in the code section; every byte must match.
constexpr uint8_t kAnchorPattern[] = {0x83, 0xEC, 0x14, 0x53, 0x55, 0x56, 0x57,
                                      0x8B, 0xF9, 0x8B, 0x47, 0x28, 0x85, 0xC0};
constexpr uint8_t kShowPattern[] = {0x83, 0xEC, 0x10, 0x53, 0x56, 0x57, 0x8B, 0x7C, 0x24, 0x20, 0x33,
                                    0xDB, 0x3B, 0xFB, 0x8B, 0xF1, 0x7D, 0x17, 0x39, 0x5E, 0x28};
// This matches inside the close routine, not at its start; FindCloseFromMatch walks back from the
// match to the prologue.
constexpr uint8_t kClosePattern[] = {0x81, 0xEC, 0xB0, 0x01, 0x00, 0x00, 0x53, 0x56,
                                     0x8B, 0xF1, 0x8B, 0x46, 0x28, 0x85, 0xC0};
constexpr uint8_t kResizePattern[] = {0x51, 0x56, 0x8B, 0xF1, 0x8B, 0x46,
                                      0x04, 0x3D, 0xFF, 0xFF, 0x00, 0x00};
// One mask shared by the patterns above: the scan reads as many characters as the pattern has
// bytes, so it must be at least as long as the longest one.
constexpr char kFullMask[] = "xxxxxxxxxxxxxxxxxxxxxxxx";

// The close routine's prologue, searched backwards from the P3 match.
constexpr uint8_t kClosePrologue[] = {0x55, 0x8B, 0xEC, 0x83, 0xE4, 0xF8};
// Farthest distance, in bytes, between the start of the prologue and the match.
constexpr uint32_t kClosePrologueReach = 36;

constexpr uint16_t kDosSignature = 0x5A4D;
constexpr uint32_t kPeSignature = 0x4550;

}  // namespace

ClientBuild BuildFromEntryPoint(uint32_t entryPoint) {
  for (const ClientVersionRow& row : kClientVersions) {
    if (row.entryPoint == entryPoint) return row.build;
  }
  return 0;
}

const char* ClientVersionName(uint32_t entryPoint) {
  for (const ClientVersionRow& row : kClientVersions) {
    if (row.entryPoint == entryPoint) return row.name;
  }
  return nullptr;
}

// Returned by value, so the caller can relocate and complete its copy while the table stays
// module-relative. An unknown build gets zeros, which CompleteAddresses takes as "search for it".
ClientAddresses KnownBuildAddresses(ClientBuild build) {
  const BuildRow* row = FindBuildRow(build);
  return row != nullptr ? row->addresses : ClientAddresses{};
}

ChatEntries ChatEntriesForBuild(ClientBuild build) {
  const BuildRow* row = FindBuildRow(build);
  return row != nullptr ? row->chat : ChatEntries{};
}

//-----------------------------------------------------------------------------
// Pattern search
//-----------------------------------------------------------------------------

const uint8_t* ScanPatternPlain(const uint8_t* start, size_t size, const uint8_t* pattern,
                                const char* mask, size_t n) {
  // The size < n test also keeps size - n below from wrapping round to a huge value.
  if (start == nullptr || size == 0 || n == 0 || size < n) return nullptr;
  // The first byte is the fastest filter when it must match.
  const bool firstFixed = mask[0] == 'x';
  // The last possible position is included: 10 bytes and a pattern of 4 give positions 0 to 6.
  for (size_t i = 0; i <= size - n; ++i) {
    if (firstFixed && start[i] != pattern[0]) continue;
    size_t k = 0;
    while (k < n && (mask[k] != 'x' || start[i + k] == pattern[k])) ++k;
    if (k == n) return start + i;
  }
  return nullptr;
}

namespace {

// The caller must make sure that n bytes can be read at `at`; there is no bounds check here.
bool MatchesAt(const uint8_t* at, const uint8_t* pattern, const char* mask, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    if (mask[k] == 'x' && at[k] != pattern[k]) return false;
  }
  return true;
}

// How often a byte opens or fills x86 code, roughly: the bytes of this list are
// the common ones, most common first; every other byte counts as rare.
constexpr uint8_t kCommonCodeBytes[] = {
    0x00, 0xFF, 0x8B, 0x89, 0x24, 0xE8, 0x83, 0x04, 0x08, 0x10, 0x44, 0x45, 0x0F, 0x85, 0x74,
    0x75, 0xC7, 0x01, 0x50, 0x8D, 0x5D, 0x56, 0x57, 0x55, 0x53, 0x51, 0x52, 0xC3, 0xCC, 0x90,
    0xC0, 0x4C, 0x14, 0x18, 0x1C, 0x0C, 0x20, 0x84, 0xEB, 0x6A, 0x33, 0x3B, 0x46, 0x06, 0xEC,
    0xE5, 0x5E, 0x5F, 0x5B, 0x59, 0x02, 0x03, 0xF8, 0xC4, 0xE4, 0x80, 0xB8, 0x68, 0x40, 0x30};

// The rank is the index in the list: 0x00 gives 0 and the last entry 59, so the 100 for an
// unlisted byte outranks every listed one.
int Rarity(uint8_t b) {
  for (size_t i = 0; i < sizeof kCommonCodeBytes; ++i) {
    if (kCommonCodeBytes[i] == b) return static_cast<int>(i);
  }
  return 100;
}

// The two neighbouring fixed bytes of the pattern least likely to appear together
// in code; false when no two neighbours are both fixed.
bool RarePair(const uint8_t* pattern, const char* mask, size_t n, size_t* at) {
  int best = -1;
  for (size_t j = 0; j + 1 < n; ++j) {
    if (mask[j] != 'x' || mask[j + 1] != 'x') continue;
    // In the resize pattern, 04 3D scores 7 + 100 = 107 and beats 8B F1 with 2 + 100 = 102, so the
    // vectors look for the pair at offset 6.
    const int rarity = Rarity(pattern[j]) + Rarity(pattern[j + 1]);
    // Strictly greater, so the first of several equal pairs is kept; the initial -1 lets even a
    // pair scoring 0 win.
    if (rarity > best) {
      best = rarity;
      *at = j;
    }
  }
  return best >= 0;
}

#if defined(__i386__) || defined(__x86_64__)

bool HasSse2() {
#if defined(__SSE2__)
  return true;
#else
  // CPUID runs once and the answer is kept, since a scan may ask for each chunk.
  static const bool has = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
  }();
  return has;
#endif
}

// Sixteen candidate positions per vector: the rare pair compared as two vectors,
// the whole pattern only where both bytes matched; four vectors are tested with
// one branch. Positions the vectors do not reach are left to the plain scan.
__attribute__((target("sse2"))) inline unsigned PairBits(const uint8_t* at, __m128i first,
                                                         __m128i second) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // Loaded one byte further on, so lane k tests at[k] together with at[k + 1]; 17 bytes are read
  // in all.
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
}

// The same comparison left as a vector, so that four results can be merged before the single
// branch.
__attribute__((target("sse2"))) inline __m128i PairVector(const uint8_t* at, __m128i first,
                                                          __m128i second) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  return _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second));
}

__attribute__((target("sse2"))) const uint8_t* ScanPatternSse2(const uint8_t* start, size_t size,
                                                               const uint8_t* pattern,
                                                               const char* mask, size_t n,
                                                               size_t pair, size_t* done) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(pattern[pair]));
  const __m128i second = _mm_set1_epi8(static_cast<char>(pattern[pair + 1]));
  // Candidates i .. i+w-1 must all be possible positions (i + w - 1 <= size - n);
  // the loads then end at i + pair + w + 1 <= size.
  auto fits = [&](size_t i, size_t w) { return size >= n + w - 1 && i <= size - n - (w - 1); };
  // Takes the set bits from the lowest up, clearing one each round, so the match at the lowest
  // address is returned, as in the plain scan.
  auto check = [&](size_t i, unsigned bits) -> const uint8_t* {
    for (; bits != 0; bits &= bits - 1) {
      const size_t k = static_cast<size_t>(__builtin_ctz(bits));
      if (MatchesAt(start + i + k, pattern, mask, n)) return start + i + k;
    }
    return nullptr;
  };
  // Loads are shifted to where the pair lies in the pattern. Bit k at base + i therefore stands
  // for a pattern starting at start + i + k, and the full comparison begins there.
  const uint8_t* base = start + pair;
  size_t i = 0;
  for (; fits(i, 64); i += 64) {
    const __m128i v0 = PairVector(base + i, first, second);
    const __m128i v1 = PairVector(base + i + 16, first, second);
    const __m128i v2 = PairVector(base + i + 32, first, second);
    const __m128i v3 = PairVector(base + i + 48, first, second);
    const __m128i any = _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3));
    if (_mm_movemask_epi8(any) == 0) continue;
    // The merged test does not say which vector had a candidate, so the four are compared again,
    // in ascending order to keep the first match first.
    for (size_t j = 0; j < 64; j += 16) {
      if (const uint8_t* hit = check(i + j, PairBits(base + i + j, first, second))) {
        *done = i;
        return hit;
      }
    }
  }
  for (; fits(i, 16); i += 16) {
    if (const uint8_t* hit = check(i, PairBits(base + i, first, second))) {
      *done = i;
      return hit;
    }
  }
  *done = i;
  // `done` now holds the first position not yet tested; the caller continues from there.
  return nullptr;
}

// The same with 32 positions per vector, where the processor and the system
// have AVX2.
__attribute__((target("avx2"))) inline __m256i PairVector32(const uint8_t* at, __m256i first,
                                                            __m256i second) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  return _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second));
}

// Same contract as the SSE2 scan, but without a loop for smaller blocks: up to 63 positions can
// remain, which ScanPatternUsing passes on to the SSE2 scan.
__attribute__((target("avx2"))) const uint8_t* ScanPatternAvx2(const uint8_t* start, size_t size,
                                                               const uint8_t* pattern,
                                                               const char* mask, size_t n,
                                                               size_t pair, size_t* done) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(pattern[pair]));
  const __m256i second = _mm256_set1_epi8(static_cast<char>(pattern[pair + 1]));
  auto fits = [&](size_t i, size_t w) { return size >= n + w - 1 && i <= size - n - (w - 1); };
  const uint8_t* base = start + pair;
  size_t i = 0;
  for (; fits(i, 64); i += 64) {
    const __m256i v0 = PairVector32(base + i, first, second);
    const __m256i v1 = PairVector32(base + i + 32, first, second);
    // Testing a vector against itself gives 1 exactly when all its bits are zero, so this skips 64
    // positions without a candidate.
    if (_mm256_testz_si256(_mm256_or_si256(v0, v1), _mm256_or_si256(v0, v1))) continue;
    for (size_t j = 0; j < 64; j += 32) {
      unsigned bits = static_cast<unsigned>(
          _mm256_movemask_epi8(PairVector32(base + i + j, first, second)));
      // The mask uses all 32 bits, so it is kept unsigned: with only bit 31 set, bits - 1 would
      // overflow a signed int.
      for (; bits != 0; bits &= bits - 1) {
        const size_t k = static_cast<size_t>(__builtin_ctz(bits));
        if (MatchesAt(start + i + j + k, pattern, mask, n)) {
          *done = i;
          return start + i + j + k;
        }
      }
    }
  }
  *done = i;
  return nullptr;
}

// The processor has AVX2 and the system saves the YMM registers. Read with
// CPUID and XGETBV directly: __builtin_cpu_supports brings libgcc's whole table
// of processor models into the module.
bool HasAvx2() {
  static const bool has = [] {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 7, which carries the AVX2 bit, may be read only if the processor reports that it
    // exists.
    if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    // This test must come before XGETBV, which raises an invalid-opcode fault when the system has
    // not enabled it.
    if ((ecx & bit_OSXSAVE) == 0) return false;
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    constexpr unsigned kSseAndYmmState = 0x6;
    // Both bits are needed, the SSE and the YMM state. A processor with AVX2 under a system that
    // does not save these registers would lose their contents at a thread switch.
    if ((xcr0 & kSseAndYmmState) != kSseAndYmmState) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & bit_AVX2) != 0;
  }();
  return has;
}

#endif

}  // namespace

ScanVectors WidestScanVectors() {
#if defined(__i386__) || defined(__x86_64__)
  // SSE2 is required first because the AVX2 scan leaves its remainder to the SSE2 one.
  if (!HasSse2()) return ScanVectors::Plain;
  return HasAvx2() ? ScanVectors::Avx2 : ScanVectors::Sse2;
#else
  return ScanVectors::Plain;
#endif
}

const uint8_t* ScanPatternUsing(ScanVectors widest, const uint8_t* start, size_t size,
                                const uint8_t* pattern, const char* mask, size_t n) {
  if (start == nullptr || size == 0 || n == 0 || size < n) return nullptr;
#if defined(__i386__) || defined(__x86_64__)
  size_t pair = 0;
  // A wish beyond the processor is lowered, since running the wider scan would fault. The
  // comparison relies on the enumerators being declared from narrowest to widest.
  if (widest > WidestScanVectors()) widest = WidestScanVectors();
  // A one-byte pattern, or one whose mask has no two fixed neighbours, has no pair to look for and
  // goes to the plain scan.
  if (n >= 2 && widest != ScanVectors::Plain && RarePair(pattern, mask, n, &pair)) {
    size_t done = 0;
    const uint8_t* hit = nullptr;
    if (widest == ScanVectors::Avx2) {
      hit = ScanPatternAvx2(start, size, pattern, mask, n, pair, &done);
      if (hit != nullptr) return hit;
    }
    // The rest: the positions from `done` on, first in vectors, then byte by byte.
    size_t more = 0;
    // With 100 bytes and a pattern of 12 there are positions 0 to 88: AVX2 tests 0 to 63, SSE2 64
    // to 79 and the plain scan 80 to 88.
    hit = ScanPatternSse2(start + done, size - done, pattern, mask, n, pair, &more);
    if (hit != nullptr) return hit;
    done += more;
    // What is left may be shorter than the pattern; the plain scan then returns null.
    return ScanPatternPlain(start + done, size - done, pattern, mask, n);
  }
#endif
  return ScanPatternPlain(start, size, pattern, mask, n);
}

const uint8_t* ScanPattern(const uint8_t* start, size_t size, const uint8_t* pattern,
                           const char* mask, size_t n) {
  // Avx2 is an upper limit, not a demand; ScanPatternUsing lowers it to what the processor offers.
  return ScanPatternUsing(ScanVectors::Avx2, start, size, pattern, mask, n);
}

// Returns the client address of the first match, or 0. A 0 with *complete true means there is
// nothing to find; with *complete false a read failed and a later scan may still succeed.
uint32_t ScanForeignPattern(const CodeSection& section, const uint8_t* pattern, const char* mask,
                            size_t n, bool* complete) {
  if (complete != nullptr) *complete = true;
  // The limit on n follows from the buffer below, which has kMaxPatternBytes of room beyond one
  // chunk.
  if (section.start == 0 || section.size < n || n == 0 || n > kMaxPatternBytes) return 0;
  // Foreign code is copied in chunks that overlap by n - 1 bytes, so a match across
  // a chunk boundary is still seen and a fault costs only this scan. The bridge
  // runs on the game's main thread only: one buffer serves every scan.
  constexpr size_t kChunk = 64 * 1024;
  static uint8_t* const buffer = new uint8_t[kChunk + kMaxPatternBytes];
  uint32_t offset = 0;
  while (offset + n <= section.size) {
    // For a pattern of 12 a full chunk reads 65536 + 11 bytes and the next starts at 65536, so a
    // match starting at 65535 lies whole in the first. The last chunk is cut to what the section
    // has left.
    const size_t length = std::min<size_t>(kChunk + n - 1, section.size - offset);
    if (!GuardedRead(section.start + offset, buffer, length)) {
      if (complete != nullptr) *complete = false;
      return 0;
    }
    const uint8_t* hit = ScanPattern(buffer, length, pattern, mask, n);
    // The hit points into the copy, so its offset is carried back to the client's address.
    if (hit != nullptr) return section.start + offset + static_cast<uint32_t>(hit - buffer);
    offset += kChunk;
  }
  return 0;
}

//-----------------------------------------------------------------------------
// Headers
//-----------------------------------------------------------------------------

namespace {

// Each step relies on the one before: the offset at 0x3C means something only behind a DOS
// signature. *peHeader is written on success alone.
bool ReadPeHeader(uint32_t base, uint32_t* peHeader) {
  uint16_t dos = 0;
  uint32_t peOffset = 0, signature = 0;
  if (!GuardedReadValue(base, &dos) || dos != kDosSignature) return false;
  if (!GuardedReadValue(base + 0x3C, &peOffset)) return false;
  if (!GuardedReadValue(base + peOffset, &signature) || signature != kPeSignature) return false;
  *peHeader = base + peOffset;
  return true;
}

}  // namespace

bool HasValidHeaders(uint32_t base) {
  uint32_t pe = 0;
  return base != 0 && ReadPeHeader(base, &pe);
}

bool FindCodeSection(uint32_t base, CodeSection* out) {
  uint32_t pe = 0;
  if (!ReadPeHeader(base, &pe)) return false;
  uint16_t sectionCount = 0, optionalSize = 0;
  if (!GuardedReadValue(pe + 6, &sectionCount) || !GuardedReadValue(pe + 0x14, &optionalSize)) {
    return false;
  }
  // The section table follows the 0x18 bytes of signature and file header and the optional header,
  // whose size varies: with 0xE0 bytes of it the table is at pe + 0xF8.
  const uint32_t table = pe + 0x18 + optionalSize;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    uint8_t header[40];
    if (!GuardedRead(table + i * 40, header, sizeof header)) return false;
    // Five characters are compared, and the first section whose name begins with them is taken.
    if (std::equal(header, header + 5, ".text")) {
      uint32_t virtualSize, virtualAddress;
      // Copied byte by byte because the header buffer has no alignment promised for 32-bit reads.
      std::copy(header + 8, header + 12, reinterpret_cast<uint8_t*>(&virtualSize));
      std::copy(header + 12, header + 16, reinterpret_cast<uint8_t*>(&virtualAddress));
      out->start = base + virtualAddress;
      out->size = virtualSize;
      return true;
    }
  }
  return false;
}

//-----------------------------------------------------------------------------
// Resolution
//-----------------------------------------------------------------------------

namespace {

struct DetectionState {
  // A flag of its own, because build 0 is also a valid answer to remember: the headers were read
  // and the entry point is not in the table.
  bool buildCached = false;
  ClientBuild build = 0;
  const char* versionName = nullptr;  // the public version of the build found
  // Once set, ResolveClientAddresses does nothing more until ForgetClientDetection clears it.
  bool resolved = false;
  // The client image whose code was searched to its end: searching the same
  // unchanged image again can only fail again.
  uint32_t searchedBase = 0;
  // Holds absolute addresses once completed. For an unknown build, results stay here between
  // attempts, so a repeat searches just for what is still 0.
  ClientAddresses addresses;
};

DetectionState g_detection;

// Every scan leaves a trace line, so the bench can count them.
template <size_t N>
uint32_t Scan(const CodeSection& section, const uint8_t (&pattern)[N], const char* name,
              bool* complete) {
  // sizeof counts the terminating NUL, so this ensures one mask character for each pattern byte.
  static_assert(N < sizeof kFullMask);
  bool whole = true;
  const uint32_t hit = ScanForeignPattern(section, pattern, kFullMask, N, &whole);
  // Cleared but not set here: one faulting scan marks the caller's whole series as incomplete,
  // whatever later scans do.
  if (!whole) *complete = false;
  Trace("client scan: %s in 0x%08X+0x%X: %s", name, section.start, section.size,
        hit != 0 ? "found" : (whole ? "none" : "fault"));
  return hit;
}

// Target of a rel32 instruction whose displacement sits at `displacementAt`.
bool ReadRel32Target(uint32_t displacementAt, uint32_t* target) {
  // The displacement is signed and counts from the end of its four bytes. At 0x1000 with -0x10 the
  // target is 0x1004 - 0x10 = 0xFF4; the unsigned addition wraps to the same result.
  int32_t displacement = 0;
  if (!GuardedReadValue(displacementAt, &displacement)) return false;
  *target = displacementAt + 4 + static_cast<uint32_t>(displacement);
  return true;
}

// An unreadable byte counts as a mismatch, so a derivation built on it is skipped.
bool ByteAt(uint32_t address, uint8_t expected) {
  uint8_t value = 0;
  return GuardedReadValue(address, &value) && value == expected;
}

uint32_t FindCloseFromMatch(uint32_t match) {
  // The nearest prologue wins, which keeps the search from taking an earlier routine's. The second
  // condition stops match - back from going below zero.
  for (uint32_t back = 1; back <= kClosePrologueReach && back <= match; ++back) {
    uint8_t bytes[sizeof kClosePrologue];
    // An unreadable stretch rules out this distance alone; the others are still tried.
    if (!GuardedRead(match - back, bytes, sizeof bytes)) continue;
    if (std::equal(bytes, bytes + sizeof bytes, kClosePrologue)) return match - back;
  }
  return 0;
}

void Relocate(uint32_t base, ClientAddresses* a) {
  uint32_t* entries[] = {&a->dialogSlot,    &a->inputSlot,     &a->gameSlot,
                         &a->netGameSlot,   &a->addCommand,    &a->sendInput,
                         &a->setCursorMode, &a->refreshInputEnabling, &a->anchorRoutine,
                         &a->dialogShow,    &a->dialogClose,   &a->dialogHide,
                         &a->editBufferResize, &a->localNameGetter};
  for (uint32_t* entry : entries) {
    // A value at or above the base counts as already absolute, so repeated passes do no harm. With
    // base 0x10000000, 0x21A0E8 becomes 0x1021A0E8 and stays so; 0 still means "not known".
    if (*entry != 0 && *entry < base) *entry += base;
  }
}

}  // namespace

// Fills in the entries that are still 0 and keeps the rest. The result says whether this image has
// been searched to its end, not whether every address was found.
bool CompleteAddresses(uint32_t base, ClientAddresses* a) {
  Relocate(base, a);
  CodeSection code;
  // No code section in readable headers: there is nothing to search.
  if (!FindCodeSection(base, &code)) return HasValidHeaders(base);
  bool complete = true;

  // The rows of builds 1 to 6 name all four searched routines, so those builds cause no scan;
  // build 7 has no anchor or resize routine and is searched for both.
  if (a->anchorRoutine == 0) a->anchorRoutine = Scan(code, kAnchorPattern, "P1", &complete);
  if (a->dialogShow == 0) a->dialogShow = Scan(code, kShowPattern, "P2", &complete);
  // The hide routine is the target of a call inside the show routine. Offset 0x1B lies past the 21
  // bytes the pattern checks, so the call opcode E8 is verified before its displacement at 0x1C is
  // trusted.
  if (a->dialogHide == 0 && a->dialogShow != 0 && ByteAt(a->dialogShow + 0x1B, 0xE8)) {
    uint32_t target = 0;
    if (ReadRel32Target(a->dialogShow + 0x1C, &target)) a->dialogHide = target;
  }
  if (a->dialogClose == 0) {
    const uint32_t match = Scan(code, kClosePattern, "P3", &complete);
    if (match != 0) a->dialogClose = FindCloseFromMatch(match);
  }
  if (a->editBufferResize == 0) a->editBufferResize = Scan(code, kResizePattern, "P4", &complete);

  const uint32_t anchor = a->anchorRoutine;
  // What follows is read out of the anchor routine's instructions, so without it there is nothing
  // to derive.
  if (anchor == 0) return complete;
  // A1 loads EAX from an absolute address held in the next four bytes. The loader has already
  // relocated that operand, so the base is not added.
  if (a->inputSlot == 0 && ByteAt(anchor + 0x14, 0xA1)) {
    GuardedReadValue(anchor + 0x15, &a->inputSlot);
  }
  // 8B 0D loads ECX from an absolute address, which starts after the two opcode bytes, at 0x38.
  if (a->gameSlot == 0 && ByteAt(anchor + 0x36, 0x8B) && ByteAt(anchor + 0x37, 0x0D)) {
    GuardedReadValue(anchor + 0x38, &a->gameSlot);
  }
  if (a->setCursorMode == 0 && ByteAt(anchor + 0x40, 0xE8)) {
    uint32_t target = 0;
    if (ReadRel32Target(anchor + 0x41, &target)) a->setCursorMode = target;
  }
  return complete;
}

// Looked up anew at each call, so a client loaded later is noticed.
uint32_t ClientModuleBase() { return LoadedModuleBase("samp.dll"); }

bool IsClientLoaded() { return ClientModuleBase() != 0; }

ClientBuild CachedClientBuild() { return g_detection.buildCached ? g_detection.build : 0; }

const char* CachedClientVersionName() { return g_detection.buildCached ? g_detection.versionName : nullptr; }

ClientBuild DetectClientBuild() {
  if (g_detection.buildCached) return g_detection.build;
  const uint32_t base = ClientModuleBase();
  if (base == 0) return 0;
  uint32_t pe = 0, entryPoint = 0;
  // A failed read is not cached: the build counts as unknown for now and the next call reads
  // again.
  if (!ReadPeHeader(base, &pe) || !GuardedReadValue(pe + 0x28, &entryPoint)) return 0;
  g_detection.build = BuildFromEntryPoint(entryPoint);
  g_detection.versionName = ClientVersionName(entryPoint);
  // Set for an unknown entry point too, so the headers are not read again for it.
  g_detection.buildCached = true;
  return g_detection.build;
}

void ResolveClientAddresses() {
  if (g_detection.resolved) return;
  const uint32_t base = ClientModuleBase();
  if (base == 0) return;
  const ClientBuild build = DetectClientBuild();
  // An unknown build is resolved again on every call, but its code is searched
  // once per client image: only a client loaded later or at another base can
  // hold what this one did not.
  if (build == 0 && base == g_detection.searchedBase) return;
  // A known build starts from its table row; an unknown one goes on with the entries found so far.
  if (build != 0) g_detection.addresses = KnownBuildAddresses(build);
  // The base is recorded only after a complete search; a fault leaves it unset, so an unknown
  // build is searched again at the next call.
  if (CompleteAddresses(base, &g_detection.addresses)) g_detection.searchedBase = base;
  const ClientAddresses& a = g_detection.addresses;
  // A known build is settled after one pass; an unknown one needs both the dialog slot and the
  // show routine.
  if (build != 0 || (a.dialogSlot != 0 && a.dialogShow != 0)) g_detection.resolved = true;
}

// A reference to the live state: its entries are 0 before the first resolution and become 0 again
// after ForgetClientDetection.
const ClientAddresses& GetClientAddresses() { return g_detection.addresses; }

// Everything goes at once, the searched base included, so the next call detects, relocates and
// scans from the start.
void ForgetClientDetection() { g_detection = DetectionState{}; }

}  // namespace kestrovan
