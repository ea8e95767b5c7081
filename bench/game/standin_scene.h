// The game draws its world and HUD before the drawing event. The stand-in game
// draws one primitive in their place, of no area so that nothing shows: like the
// game's own drawing, it makes the device apply every state changed since the
// frame before (the overlay's and Dear ImGui's state blocks give back the whole
// state at the end of a frame), so that the drawing event that follows pays only
// for what it changes itself.
#pragma once

#include <windows.h>
#include <d3d9.h>

inline void DrawGameScene(IDirect3DDevice9* device) {
  struct SceneVertex {
    float x, y, z, rhw;
    DWORD colour;
  };
  const SceneVertex triangle[3] = {{8, 8, 0, 1, 0}, {8, 8, 0, 1, 0}, {8, 8, 0, 1, 0}};
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(SceneVertex));
}
