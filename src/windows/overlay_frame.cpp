#include "windows/overlay_frame.h"

#include "login/login_engine.h"
#include "ui/localization.h"
#include "ui/renderer.h"
#include "ui/toast.h"
#include "windows/save_prompt.h"
#include "windows/settings_window.h"
#include "windows/toast_bar.h"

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

  // The device is met here, where the frame begins and ends (and through the
  // list's device where the fonts are made); the surfaces append to the lists.
  OverlayFrame& frame = BeginOverlayDraw(device);
  frame.main.viewport = frame.top.viewport = viewport;
  HoldUiLanguage();
  if (windowDrawn) {
    DrawSettingsWindow(frame, viewport);
  } else if (promptWanted) {
    DrawSavePrompt(frame.main, viewport);
  }
  // A toast posted while the main layer drew waits for the next frame.
  if (toastVisible) DrawToast(frame.main, viewport);
  ReleaseUiLanguage();
  EndOverlayDraw(device);
}

}  // namespace kestrovan
