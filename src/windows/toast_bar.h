// The toast as drawn: the bar at the bottom centre that shows the toast slot
// (ui/toast.h) while it is visible.
#pragma once

#include "ui/overlay_device.h"

namespace kestrovan {

// The scale of the toast and the save prompt: viewport height / 1080, 0.72 .. 1.35.
float BottomBarScale(float viewportHeight);
// Draws the toast at the bottom centre while it is visible: a dark rounded box with
// an accent outline and the translated text centred in the small font.
struct DrawList;
void DrawToast(DrawList& list, const OverlayViewport& viewport);

}  // namespace kestrovan
