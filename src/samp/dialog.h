// Access to the client's dialog: the shown dialog, its edit box and the routine
// that closes it with a button. Every read and call is guarded.
#pragma once

#include <cstdint>
#include <string>

namespace kestrovan {

struct DialogSnapshot {
  uint32_t dialog = 0;  // client dialog object, compared for identity only
  int32_t id = -1;
  int32_t style = 0;
  std::string caption;  // at most 64 bytes
  std::string body;     // at most 1023 bytes
};

// Field offsets inside the client's dialog and edit box objects (every build).
constexpr uint32_t kDialogEditBox = 0x24;
constexpr uint32_t kDialogActive = 0x28;
constexpr uint32_t kDialogStyle = 0x2C;
constexpr uint32_t kDialogId = 0x30;
constexpr uint32_t kDialogBody = 0x34;
constexpr uint32_t kDialogCaption = 0x40;
constexpr uint32_t kEditTextBuffer = 0x4D;       // the buffer object starts here
constexpr uint32_t kEditTextCapacity = 0x51;     // int32, in UTF-16 code units
constexpr size_t kCaptionLimit = 64;
constexpr size_t kBodyLimit = 1023;

// The dialog object, 0 when the client has none (or no dialogSlot is known).
uint32_t GetDialogObject();
// SA-MP has initialised far enough for the bridge.
bool IsClientReady();
bool IsDialogActive();
int32_t GetActiveDialogId();
bool PollDialog(DialogSnapshot* out);
bool GetDialogInputText(uint32_t dialog, char* buffer, int size);
// True only when the whole text is in the box; a text too long for it leaves it empty.
bool SetDialogInputText(uint32_t dialog, const char* text);
// dialogClose, 0 when unknown; a thiscall method of the dialog taking the button.
uint32_t GetDialogCloseRoutine();
// Calls the close routine on `dialog` with `button`; false when unknown or faulted.
bool CloseDialogWithButton(uint32_t dialog, int32_t button);

// Copies a NUL-terminated foreign text of at most `limit` bytes; false on a fault.
bool ReadForeignText(uint32_t address, size_t limit, std::string* out);
// The same into a fixed buffer: at most size - 1 bytes, always NUL-terminated. A
// pointer outside the accepted range or a fault leaves the buffer empty (false).
bool CopyForeignText(uint32_t address, char* out, size_t size);

}  // namespace kestrovan
