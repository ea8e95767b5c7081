#include "windows/overlay_frame.h"

#include "login/login_engine.h"
#include "ui/renderer.h"
#include "ui/toast.h"
#include "windows/save_prompt.h"
#include "windows/settings_window.h"

namespace kestrovan {

void ComposeOverlay(OverlayDevice* device) {
  if (device == nullptr) return;
  // Decided before any device call: an idle frame never touches the device.
  const bool windowOpen = IsSettingsWindowOpen();
  const bool toastVisible = IsToastVisible();
  const bool promptWanted =
      !windowOpen && (LoginEngine::IsSaveOfferVisible() || LoginEngine::IsLearnOfferVisible());
  if (!windowOpen && !toastVisible && !promptWanted) return;

  OverlayViewport viewport;
  if (!device->GetViewport(&viewport) || viewport.width < kMinOverlayWidth ||
      viewport.height < kMinOverlayHeight) {
    if (windowOpen) SettingsWindowNotDrawn();
    return;
  }

  BeginOverlayDraw(device);
  if (windowOpen) {
    DrawSettingsWindow(device, viewport);
  } else if (promptWanted) {
    DrawSavePrompt(device, viewport);
  }
  // A toast posted while the main layer drew waits for the next frame.
  if (toastVisible) DrawToast(device, viewport);
  EndOverlayDraw(device);
}

}  // namespace kestrovan
