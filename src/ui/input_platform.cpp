#include "ui/input_platform.h"

namespace kestrovan {

void AppendClipboardBytes(const char* raw, ClipboardText* out) {
  for (const char* p = raw; *p != '\0'; ++p) {
    if (out->length >= kClipboardTextCapacity) return;
    const auto c = static_cast<uint8_t>(*p);
    if (c >= 0x20 && c <= 0x7E) out->bytes[out->length++] = *p;  // tabs, line breaks and the rest skipped
  }
}

}  // namespace kestrovan
