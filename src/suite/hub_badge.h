// The suite badge drawn as a textured quad: vertex format XYZRHW + DIFFUSE + TEX1
// (0x144), colour and alpha both texture x diffuse, linear filtering, texture
// coordinates (0,0) to (1,1). The overlay's solid-colour draws need
// PrepareSolidDraw again afterwards. The module draws it on the game's Direct3D 9
// device (hub_badge_win.cpp); native tests record it.
#pragma once

#include "ui/overlay_device.h"

namespace kestrovan {

// Corners at (x, y) and (x + size, y + size), pixels.
void DrawBadgeQuad(OverlayDevice* device, DeviceTexture* texture, float x, float y, float size);

}  // namespace kestrovan
