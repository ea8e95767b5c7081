// The stand-in game's tools for the settings window: its own window procedure,
// which records the input messages that reach it; the mouse moved and clicked
// through the operating system; the clipboard; the pause-menu routine behind the
// call at 0x53BF44.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kestrovan::bench {

// The game window's procedure as the game registers it.
LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The routine the game calls at 0x53BF44 with the menu object in ECX: it opens the
// pause menu (and pauses) when the ESC state it reads says so.
uint32_t __fastcall PauseMenuRoutine(void* menu, void* edx);

// Handles the overlay commands (wndmsgs, mouse, clipboard, pausemenu). False when
// the verb is not one of them.
bool DispatchOverlayCommand(const std::vector<std::string>& words, HWND window, std::string* reply);

}  // namespace kestrovan::bench
