/*
 * Draws one textured square from four vertices on the stack, after setting the texture, stage,
 * sampler and vertex format the draw depends on.
 */
#include "suite/hub_badge.h"

#include <windows.h>
#include <d3d9.h>

namespace kestrovan {

namespace {
// Member order must match kBadgeFvf: position with rhw, then colour, then texture coordinates. The
// size, 28 bytes, is also the stride given to the draw.
struct BadgeVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
constexpr DWORD kBadgeFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144
}  // namespace

void DrawBadgeQuad(OverlayDevice* device, DeviceTexture* texture, float x, float y, float size) {
  if (device == nullptr || texture == nullptr) return;
  // The seam's device is the game's own.
  auto* d3d = static_cast<IDirect3DDevice9*>(const_cast<void*>(device->Identity()));
  d3d->SetTexture(0, static_cast<IDirect3DTexture9*>(texture->Native()));
  d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d3d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d3d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d3d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d3d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d3d->SetFVF(kBadgeFvf);
  const float x1 = x + size, y1 = y + size;
  // Strip order is top left, top right, bottom left, bottom right, so two triangles fill the
  // square. White opaque diffuse leaves the texture's colour and alpha unchanged when multiplied.
  const BadgeVertex quad[4] = {
      {x, y, 0, 1, 0xFFFFFFFF, 0, 0},
      {x1, y, 0, 1, 0xFFFFFFFF, 1, 0},
      {x, y1, 0, 1, 0xFFFFFFFF, 0, 1},
      {x1, y1, 0, 1, 0xFFFFFFFF, 1, 1},
  };
  d3d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(BadgeVertex));
}

}  // namespace kestrovan
