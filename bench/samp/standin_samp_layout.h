// What the stand-in SA-MP client and the bench tests agree on: the routine kinds
// the control exports name, the object offsets, and where the unknown build keeps
// its searched code. Module-relative values unless said otherwise.
#pragma once

#include <cstdint>

namespace standin_samp {

// Kinds of client routines, for StandinSamp_RoutineAddress and StandinSamp_SetFaulting.
enum Routine : int {
  kShow, kClose, kHide, kChatAdd, kAddCommand, kSendInput, kSetCursorMode,
  kRefreshInput, kNameGetter, kEditResize, kRoutineCount
};

// Kinds of client objects, for StandinSamp_Object.
enum Object : int {
  kDialogObject, kEditBoxObject, kChatObject, kInputObject, kGameObject, kNetGameObject,
  kPoolsObject, kPlayerPoolObject, kObjectCount
};

// Unknown build: where its code holds the four patterns and what the
// derivations read out of them.
constexpr uint32_t kUnknownEntryPoint = 0x123450;
constexpr uint32_t kUnknownAnchor = 0x50000;
constexpr uint32_t kUnknownShow = 0x52000;
constexpr uint32_t kUnknownHide = 0x52400;
constexpr uint32_t kUnknownClosePrologue = 0x53000;
constexpr uint32_t kUnknownCloseMatch = kUnknownClosePrologue + 36;
constexpr uint32_t kUnknownResize = 0x54000;
constexpr uint32_t kUnknownSetCursorMode = 0x55000;
constexpr uint32_t kUnknownInputSlot = 0x200000;
constexpr uint32_t kUnknownGameSlot = 0x200010;

// Build 7 has no table value for these; its code holds them where the scans and
// derivations find them.
constexpr uint32_t kBuild7Anchor = 0x71000;
constexpr uint32_t kBuild7Hide = 0x6F000;
constexpr uint32_t kBuild7Resize = 0x9B000;
constexpr uint32_t kBuild7SetCursorMode = 0xA0000;

// Size of the code area at the start of the code section (RVA 0x1000).
constexpr uint32_t kAreaRva = 0x1000;
constexpr uint32_t kAreaSize = 0x330000;

}  // namespace standin_samp
