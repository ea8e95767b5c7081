// The save-password prompt: a bar at the bottom centre asking whether to store the
// password the login engine captured, with the Ctrl+S / Ctrl+N key hints. It only
// draws; the keys are read by the login engine.
#pragma once

#include <cstddef>

#include "ui/overlay_device.h"

namespace kestrovan {

constexpr size_t kSavePromptMessageBytes = 160;  // the message buffer, terminator included

// "Save password for %s?" (or the update / Romanian forms) cut to the buffer.
void FormatSavePromptMessage(bool isUpdate, bool romanian, const char* nickname,
                             char (&out)[kSavePromptMessageBytes]);
// "Remember this login for %s?" (or the Romanian form) with the server's name.
void FormatLearnPromptMessage(bool romanian, const char* server, char (&out)[kSavePromptMessageBytes]);
// Draws the bar while an offer is visible and the settings window is closed: the
// save offer, else the learn offer (Ctrl+S remember, Ctrl+N no).
struct DrawList;
void DrawSavePrompt(DrawList& list, const OverlayViewport& viewport);

}  // namespace kestrovan
