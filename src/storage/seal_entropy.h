// The entropy mixed into every DPAPI seal: the SealEntropy setting of Kestrovan.ini
// when it holds a usable value, else the built-in one. Portable; the profile read
// is in vault_win.cpp.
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

}  // namespace kestrovan
