// Dialog access: snapshot, edit box text, close routine.
#include "samp/dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/guarded_memory.h"
#include "samp/client_build.h"
#include "samp/client_platform.h"
#include "storage/secret_buffer.h"

namespace kestrovan {

namespace {

constexpr int32_t kMinReadCapacity = 2;
constexpr int32_t kMaxCapacity = 8192;
constexpr int32_t kWriteCapacity = 512;

bool ReadEditBox(uint32_t dialog, uint32_t* editBox) {
  return ReadForeignPointer(dialog + kDialogEditBox, editBox);
}

// The edit box text on its way to or from the client; it may be a password, so
// it lives in a fixed buffer that is wiped on every way out.
struct WideTextBuffer {
  uint16_t units[kMaxCapacity];
  WideTextBuffer() = default;
  WideTextBuffer(const WideTextBuffer&) = delete;
  WideTextBuffer& operator=(const WideTextBuffer&) = delete;
  ~WideTextBuffer() { SecureZero(units, sizeof units); }
};

}  // namespace

bool ReadForeignText(uint32_t address, size_t limit, std::string* out) {
  out->clear();
  // Page by page: the text may end right before an unmapped page, and access is
  // granted per page, so a read that stays inside one page fails only where a
  // byte-by-byte read would fail at its first byte there.
  constexpr uint32_t kPage = 0x1000;
  char piece[1024];
  size_t done = 0;
  while (done < limit) {
    const uint32_t at = address + static_cast<uint32_t>(done);
    const size_t length =
        std::min<size_t>({limit - done, kPage - (at & (kPage - 1)), sizeof piece});
    if (!GuardedRead(at, piece, length)) return false;
    const void* end = std::memchr(piece, '\0', length);
    const size_t used = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - piece) : length;
    out->append(piece, used);
    if (end != nullptr) break;
    done += length;
  }
  return true;
}

bool CopyForeignText(uint32_t address, char* out, size_t size) {
  if (out == nullptr || size == 0) return false;
  out[0] = '\0';
  if (!IsAcceptedPointer(address)) return false;
  constexpr uint32_t kPage = 0x1000;
  // A page at a time: the text may end right before an unmapped page.
  size_t copied = 0;
  while (copied < size - 1) {
    const uint32_t at = address + static_cast<uint32_t>(copied);
    if (at < address) break;  // wrapped past the top
    size_t chunk = kPage - (at & (kPage - 1));
    if (chunk > size - 1 - copied) chunk = size - 1 - copied;
    if (!GuardedRead(at, out + copied, chunk)) {
      out[0] = '\0';
      return false;
    }
    const void* end = std::memchr(out + copied, '\0', chunk);
    if (end != nullptr) return true;
    copied += chunk;
  }
  out[copied] = '\0';
  return true;
}

uint32_t GetDialogObject() {
  ResolveClientAddresses();
  const uint32_t slot = GetClientAddresses().dialogSlot;
  uint32_t dialog = 0;
  if (slot == 0 || !ReadForeignPointer(slot, &dialog)) return 0;
  return dialog;
}

bool IsClientReady() { return GetDialogObject() != 0; }

bool IsDialogActive() {
  const uint32_t dialog = GetDialogObject();
  int32_t active = 0;
  return dialog != 0 && GuardedReadValue(dialog + kDialogActive, &active) && active != 0;
}

int32_t GetActiveDialogId() {
  const uint32_t dialog = GetDialogObject();
  int32_t active = 0, id = -1;
  if (dialog == 0 || !GuardedReadValue(dialog + kDialogActive, &active) || active == 0) return -1;
  if (!GuardedReadValue(dialog + kDialogId, &id)) return -1;
  return id;
}

bool PollDialog(DialogSnapshot* out) {
  const uint32_t dialog = GetDialogObject();
  if (dialog == 0 || out == nullptr) return false;
  DialogSnapshot snapshot;
  int32_t active = 0;
  if (!GuardedReadValue(dialog + kDialogActive, &active) || active == 0) return false;
  if (!GuardedReadValue(dialog + kDialogStyle, &snapshot.style) ||
      !GuardedReadValue(dialog + kDialogId, &snapshot.id)) {
    return false;
  }
  if (!ReadForeignText(dialog + kDialogCaption, kCaptionLimit, &snapshot.caption)) return false;
  uint32_t body = 0;
  if (ReadForeignPointer(dialog + kDialogBody, &body)) {
    if (!ReadForeignText(body, kBodyLimit, &snapshot.body)) return false;
  } else {
    uint32_t raw = 0;
    if (!GuardedReadValue(dialog + kDialogBody, &raw)) return false;  // unreadable field
  }
  snapshot.dialog = dialog;
  *out = std::move(snapshot);
  return true;
}

bool GetDialogInputText(uint32_t dialog, char* buffer, int size) {
  if (dialog == 0 || buffer == nullptr || size <= 0) return false;
  buffer[0] = '\0';
  uint32_t editBox = 0, text = 0;
  int32_t capacity = 0;
  if (!ReadEditBox(dialog, &editBox)) return false;
  if (!ReadForeignPointer(editBox + kEditTextBuffer, &text)) return false;
  if (!GuardedReadValue(editBox + kEditTextCapacity, &capacity)) return false;
  if (capacity < kMinReadCapacity || capacity > kMaxCapacity) return false;
  // Copy the client's buffer first; a text without its NUL ends at the capacity.
  WideTextBuffer wide;
  if (!GuardedRead(text, wide.units, static_cast<size_t>(capacity) * 2)) return false;
  wide.units[capacity - 1] = 0;
  const int written = WideToAnsi(wide.units, buffer, size);
  if (written <= 0) {
    buffer[0] = '\0';
    return false;
  }
  buffer[size - 1] = '\0';
  return true;
}

bool SetDialogInputText(uint32_t dialog, const char* text) {
  if (dialog == 0 || text == nullptr) return false;
  ResolveClientAddresses();
  uint32_t editBox = 0;
  if (!ReadEditBox(dialog, &editBox)) return false;
  int32_t capacity = 0;
  if (!GuardedReadValue(editBox + kEditTextCapacity, &capacity)) return false;
  const uint32_t resize = GetClientAddresses().editBufferResize;
  if (capacity < kWriteCapacity && resize != 0) {
    const uintptr_t units = kWriteCapacity;
    if (!CallClientMethod(resize, editBox + kEditTextBuffer, &units, 1, nullptr)) return false;
  }
  uint32_t buffer = 0;
  if (!ReadForeignPointer(editBox + kEditTextBuffer, &buffer)) return false;
  if (!GuardedReadValue(editBox + kEditTextCapacity, &capacity) || capacity <= 1) return false;
  // A capacity beyond any real edit box is not trusted with a write.
  if (capacity > kMaxCapacity) return false;
  WideTextBuffer wide;
  const int written = AnsiToWide(text, wide.units, capacity);
  if (written > 0) {
    wide.units[capacity - 1] = 0;
    return GuardedWrite(buffer, wide.units, static_cast<size_t>(written) * 2) &&
           GuardedWrite(buffer + (capacity - 1) * 2u, &wide.units[capacity - 1], 2);
  }
  // Too long for the box: it is left empty rather than holding a cut or an older
  // text, and the text is not in it.
  const uint16_t empty = 0;
  GuardedWrite(buffer, &empty, 2);
  return false;
}

uint32_t GetDialogCloseRoutine() {
  ResolveClientAddresses();
  return GetClientAddresses().dialogClose;
}

bool CloseDialogWithButton(uint32_t dialog, int32_t button) {
  const uint32_t close = GetDialogCloseRoutine();
  if (close == 0 || dialog == 0) return false;
  const uintptr_t arg = static_cast<uint32_t>(button);
  return CallClientMethod(close, dialog, &arg, 1, nullptr);
}

}  // namespace kestrovan
