#include "ui/input_platform.h"

namespace kestrovan {

void AppendClipboardBytes(const char* raw, size_t size, ClipboardText* out) {
  // Another program's block may lack its terminator: never past its size.
  for (const char* p = raw; p != raw + size && *p != '\0'; ++p) {
    if (out->length >= kClipboardTextCapacity) return;
    const auto c = static_cast<uint8_t>(*p);
    if (c >= 0x20 && c <= 0x7E) out->bytes[out->length++] = *p;  // tabs, line breaks and the rest skipped
  }
}

}  // namespace kestrovan
