// Plain passwords live only here: a fixed buffer that is wiped when it goes out of
// scope. A growable string would leave copies behind when it reallocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan {

// Overwrites memory with zeros through volatile writes, so the compiler cannot
// drop the wipe as a dead store.
inline void SecureZero(void* data, size_t size) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

// Longest password kept in plain form; SA-MP's dialog edit box holds far fewer.
inline constexpr size_t kMaxPlainPasswordBytes = 256;

struct PlainPassword {
  char bytes[kMaxPlainPasswordBytes + 1] = {};  // always NUL-terminated
  size_t length = 0;

  PlainPassword() = default;
  PlainPassword(const PlainPassword&) = delete;
  PlainPassword& operator=(const PlainPassword&) = delete;
  ~PlainPassword() { Wipe(); }

  // Copies text in; false (and empty) when it does not fit.
  bool Assign(const char* text, size_t size) {
    Wipe();
    if (size > kMaxPlainPasswordBytes) return false;
    for (size_t i = 0; i < size; ++i) bytes[i] = text[i];
    length = size;
    return true;
  }
  void Wipe() {
    SecureZero(bytes, sizeof bytes);
    length = 0;
  }
  bool empty() const { return length == 0; }
};

}  // namespace kestrovan
