#include "windows/overlay_frame.h"

#include "login/login_engine.h"
#include "ui/localization.h"
#include "ui/renderer.h"
#include "ui/toast.h"
#include "windows/save_prompt.h"
#include "windows/settings_window.h"

namespace kestrovan {

void ComposeOverlay(OverlayDevice* device) {
  if (device == nullptr) return;
  // Decided before any device call: an idle frame never touches the device.
  const bool windowOpen = IsSettingsWindowOpen();
  // A lost device gets no call for the window (it is hidden until the reset).
  const bool windowDrawn = windowOpen && !g_settingsWindow.deviceLost;
  const bool toastVisible = IsToastVisible();
  const bool promptWanted =
      !windowOpen && (LoginEngine::IsSaveOfferVisible() || LoginEngine::IsLearnOfferVisible());
  if (!windowDrawn && !toastVisible && !promptWanted) return;

  OverlayViewport viewport;
  if (!device->GetViewport(&viewport) || viewport.width < kMinOverlayWidth ||
      viewport.height < kMinOverlayHeight) {
    if (windowDrawn) SettingsWindowNotDrawn();
    return;
  }

  BeginOverlayDraw(device);
  HoldUiLanguage();
  if (windowDrawn) {
    DrawSettingsWindow(device, viewport);
  } else if (promptWanted) {
    DrawSavePrompt(device, viewport);
  }
  // A toast posted while the main layer drew waits for the next frame.
  if (toastVisible) DrawToast(device, viewport);
  ReleaseUiLanguage();
  EndOverlayDraw(device);
}

}  // namespace kestrovan
