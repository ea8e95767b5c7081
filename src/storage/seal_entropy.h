// The entropy mixed into every DPAPI seal: the SealEntropy setting of Kestrovan.ini
// when it holds a usable value, else the built-in one; and the order in which an
// unseal tries the entropies a saved password may carry. Portable; the profile read
// and the DPAPI calls are in vault_win.cpp.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrovan {

// Characters of the buffer the setting is read into, its terminating NUL included.
inline constexpr size_t kSealEntropyCapacity = 128;

struct SealEntropyBytes {
  char bytes[kSealEntropyCapacity] = {};  // NUL-terminated
  size_t size = 0;                        // without the NUL; 0 = not chosen yet
};

// `value` is what the profile routine returned for the key. Usable: 1 to
// kSealEntropyCapacity - 2 characters (a value of capacity - 1 may have been cut),
// each printable ASCII other than the space; anything else gives the built-in entropy.
SealEntropyBytes SealEntropyFromSetting(std::wstring_view value);

// The built-in entropy: every seal made while SealEntropy is unset, or before it was set.
SealEntropyBytes BuiltInSealEntropy();

// How a sealed password opened.
enum class SealOpening {
  Failed,     // under none of the entropies tried
  Configured, // under the configured entropy
  Older,      // only under the built-in one or under none: to be sealed again
};

// One unprotect of the sealed bytes with `entropy` (nullptr: no entropy); true when
// it opened. `context` is the caller's.
using UnprotectAttempt = bool (*)(const SealEntropyBytes* entropy, void* context);

// Tries the configured entropy, then the built-in one when it differs, then no
// entropy (seals of an older writer), and stops at the first that opens.
SealOpening OpenWithKnownEntropies(const SealEntropyBytes& configured, UnprotectAttempt attempt,
                                   void* context);

}  // namespace kestrovan
