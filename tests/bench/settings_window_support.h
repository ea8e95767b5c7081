// The settings window on the bench: the stand-in game with the module and a client,
// the pointer moved and clicked through the operating system, keys and the clipboard
// real, and the window's geometry in the game window's pixels.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "overlay_support.h"

namespace kestrovan::bench {

inline constexpr uint32_t kVkEscape = 0x1B;
inline constexpr uint32_t kVkReturn = 0x0D;
inline constexpr uint32_t kVkBack = 0x08;
inline constexpr uint32_t kVkMenu = 0x12;  // Alt

class SettingsGame : public OverlayGame {
 public:
  static constexpr int kWidth = 1000, kHeight = 900;  // fits the bench's 1280x1024 screen

  SettingsGame() : OverlayGame(kE2eClients[2]) {}
  explicit SettingsGame(const E2eClient& client) : OverlayGame(client) {}

  bool StartWindow(E2eOptions options = {}) {
    options.width = kWidth;
    options.height = kHeight;
    return StartRecorded(options) && Ok("foreground");
  }

  // The window's scale and rows (design units to pixels).
  static float S() { return std::min(kWidth / 1210.0f, kHeight / 1110.0f); }
  static float Px(float design) { return design * S(); }
  static float Top() { return 38 * S(); }
  static float Y0() { return Top() + 100 * S(); }
  // The Settings tab's buttons: below five option rows, the four switches' with
  // their explanations on two lines at this size (66 units), the slider's 48.
  static float ButtonRow() { return Top() + 606 * S(); }

  bool Move(float x, float y) { return Ok("mouse move " + std::to_string(static_cast<int>(x)) + " " +
                                          std::to_string(static_cast<int>(y))); }
  bool Button(bool down) { return Ok(down ? "mouse down" : "mouse up"); }
  // Pointer there, a frame, the left button pressed for a frame, released, a frame.
  bool Click(float x, float y) {
    return Move(x, y) && Frames(1) && Button(true) && Frames(1) && Button(false) && Frames(1);
  }
  bool Wheel(int delta) { return Ok("mouse wheel " + std::to_string(delta)); }
  // A key pressed and released for the window; each with a frame after it.
  bool Tap(uint32_t key) { return Keys(true, {key}) && Frames(1) && Keys(false, {key}) && Frames(1); }
  // Letters and digits typed through key events (the keyboard layout's characters).
  bool TypeKeys(const std::string& text) {
    for (char c : text) {
      const uint32_t key = static_cast<uint32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      if (!Keys(true, {key}) || !Keys(false, {key})) return false;
    }
    return Frames(1);
  }
  bool Clipboard(const std::string& text) { return Ok("clipboard " + ToHex(text)); }

  // What the game's own window procedure received since the last call ("MSG:WPARAM" hex).
  std::vector<std::string> GameMessages() {
    std::string reply;
    Ok("wndmsgs", &reply);
    return SplitBars(reply);
  }

  // The window is on screen in this frame (its title is drawn).
  bool WindowShown() { return HasText(Frame(), "Settings - Kestrovan"); }
  static bool HasText(const FrameCalls& f, const std::string& text) {
    for (const TextCall& t : f.texts) {
      if (t.text == text) return true;
    }
    return false;
  }
  // A text that is `text`, or its start with "..." where its box shortened it.
  static bool HasTextOrItsStart(const FrameCalls& f, const std::string& text) {
    for (const TextCall& t : f.texts) {
      if (t.text == text) return true;
      if (t.text.size() > 3 && t.text.compare(t.text.size() - 3, 3, "...") == 0 &&
          text.rfind(t.text.substr(0, t.text.size() - 3), 0) == 0) {
        return true;
      }
    }
    return false;
  }
  static const TextCall* FindText(const FrameCalls& f, const std::string& text) {
    for (const TextCall& t : f.texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  }
  // The value of an ini key ("Enabled" -> "1").
  std::string IniValue(const std::string& key) {
    const std::string ini = Ini();
    const size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return ini.substr(from, ini.find_first_of("\r\n", from) - from);
  }
  bool Toasted(const std::string& text) {
    for (const std::string& t : Toasts()) {
      if (t.rfind(text + " (", 0) == 0) return true;
    }
    return false;
  }
  size_t ToastCount() { return Toasts().size(); }
};

}  // namespace kestrovan::bench
