// The calls a stand-in suite module received, as one text the bench reads through
// the module's export StandinSuite_Calls: entries separated by ';'.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace standin {

// The suite's mod-info record, written here independently of the module's header.
struct ModInfoRecord {
  uint32_t version;
  const char* id;
  const char* name;
  const char* shortLabel;
  const void* unlisted;
  void(__cdecl* open)(float, float);
  void(__cdecl* close)();
  uint8_t(__cdecl* isOpen)();
  uint32_t reserved;
};
static_assert(sizeof(ModInfoRecord) == 36, "36-byte record");

inline char g_calls[8192];

inline void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void Record(const char* format, ...) {
  size_t used = std::strlen(g_calls);
  if (used + 2 >= sizeof g_calls) return;
  if (used > 0) g_calls[used++] = ';';
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_calls + used, sizeof g_calls - used, format, args);
  va_end(args);
}

// A real access fault, as a broken module raises it.
inline void Fault() { *static_cast<volatile int*>(nullptr) = 1; }

}  // namespace standin

// The calls so far (cleared when `clear` is non-zero); returns their length.
#define STANDIN_CALL_LOG_EXPORT                                                          \
  extern "C" __declspec(dllexport) int __cdecl StandinSuite_Calls(char* out, int size, \
                                                                  int clear) {         \
    const int n = static_cast<int>(std::strlen(standin::g_calls));                     \
    if (out != nullptr && size > 0) {                                                  \
      std::strncpy(out, standin::g_calls, static_cast<size_t>(size) - 1);              \
      out[size - 1] = '\0';                                                            \
    }                                                                                  \
    if (clear) standin::g_calls[0] = '\0';                                             \
    return n;                                                                          \
  }
