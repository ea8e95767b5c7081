// The badge quad on the recording device: one "BadgeQuad" call with its corners.
#include "fakes/fake_overlay_device.h"
#include "suite/hub_badge.h"

namespace kestrovan {

void DrawBadgeQuad(OverlayDevice* device, DeviceTexture* texture, float x, float y, float size) {
  if (device == nullptr || texture == nullptr) return;
  auto* fake = dynamic_cast<FakeOverlayDevice*>(device);
  if (fake == nullptr) return;  // a device that records nothing
  DeviceCall call("BadgeQuad");
  call.object = texture;
  call.vertices = {{x, y, 0, 1, 0xFFFFFFFF}, {x + size, y + size, 0, 1, 0xFFFFFFFF}};
  fake->Record(std::move(call));
}

}  // namespace kestrovan
