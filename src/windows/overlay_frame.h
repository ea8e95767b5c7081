// Composes the overlay once per rendered frame: the settings window or the save
// prompt, then the toast, inside one state bracket. A frame with nothing to show
// never touches the device.
#pragma once

#include "ui/overlay_device.h"

namespace kestrovan {

constexpr uint32_t kMinOverlayWidth = 320;
constexpr uint32_t kMinOverlayHeight = 240;

// Null device: nothing.
void ComposeOverlay(OverlayDevice* device);

}  // namespace kestrovan
