// The window messages and virtual keys the overlay looks at (winuser.h values).
#pragma once

#include <cstdint>

namespace kestrovan {

namespace win_msg {
inline constexpr uint32_t kActivate = 0x0006;
inline constexpr uint32_t kSetFocus = 0x0007;
inline constexpr uint32_t kKillFocus = 0x0008;
inline constexpr uint32_t kActivateApp = 0x001C;
inline constexpr uint32_t kKeyDown = 0x0100;
inline constexpr uint32_t kKeyUp = 0x0101;
inline constexpr uint32_t kChar = 0x0102;
inline constexpr uint32_t kSysKeyDown = 0x0104;
inline constexpr uint32_t kSysKeyUp = 0x0105;
inline constexpr uint32_t kMouseMove = 0x0200;
inline constexpr uint32_t kLButtonDown = 0x0201;
inline constexpr uint32_t kLButtonUp = 0x0202;
inline constexpr uint32_t kLButtonDblClk = 0x0203;
inline constexpr uint32_t kRButtonDown = 0x0204;
inline constexpr uint32_t kRButtonUp = 0x0205;
inline constexpr uint32_t kMButtonDown = 0x0207;
inline constexpr uint32_t kMouseWheel = 0x020A;
inline constexpr uint32_t kCaptureChanged = 0x0215;
}  // namespace win_msg

namespace vk {
inline constexpr int kLButton = 0x01;
inline constexpr int kBack = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kControl = 0x11;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSnapshot = 0x2C;
// Letter keys use their uppercase ASCII code, whatever the Shift state.
inline constexpr int kV = 0x56;
inline constexpr int kF8 = 0x77;
}  // namespace vk

}  // namespace kestrovan
