// The overlay's frame on the device
// - The state bracket
// - Drawing the frame's lists: kept on the device, built, or drawn from memory
#include "ui/renderer.h"

#include <algorithm>

#include "ui/atlas.h"
#include "ui/text.h"

namespace kestrovan {

OverlayStateBlock g_overlayStateBlock;
OverlayFrame g_overlayFrame;
KeptFrame g_keptFrame;

namespace {

// What the frame's lists are built into (the storage kept across frames).
BuiltList g_built;
BuiltList g_topBuilt;
DeviceTexture* g_boundTexture = nullptr;  // what the stage states were set for

// The texture stage for the atlas (texture x vertex colour, filtered linearly: the
// glyphs' texels land on pixel centres, so they come out as they are, and the badge
// is smoothed) or, without one, the vertex colour alone.
void SetStageStates(OverlayDevice* device, DeviceTexture* atlas) {
  device->SetTexture(0, atlas);
  if (atlas != nullptr) {
    device->SetTextureStageState(0, d3d::kTssColorOp, d3d::kTopModulate);
    device->SetTextureStageState(0, d3d::kTssColorArg1, d3d::kTaTexture);
    device->SetTextureStageState(0, d3d::kTssColorArg2, d3d::kTaDiffuse);
    device->SetTextureStageState(0, d3d::kTssAlphaOp, d3d::kTopModulate);
    device->SetTextureStageState(0, d3d::kTssAlphaArg1, d3d::kTaTexture);
    device->SetTextureStageState(0, d3d::kTssAlphaArg2, d3d::kTaDiffuse);
    device->SetTextureStageState(0, d3d::kTssTexCoordIndex, 0);
    device->SetSamplerState(0, d3d::kSampMinFilter, d3d::kTexfLinear);
    device->SetSamplerState(0, d3d::kSampMagFilter, d3d::kTexfLinear);
    device->SetSamplerState(0, d3d::kSampMipFilter, d3d::kTexfNone);
    device->SetSamplerState(0, d3d::kSampAddressU, d3d::kAddressClamp);
    device->SetSamplerState(0, d3d::kSampAddressV, d3d::kAddressClamp);
  } else {
    device->SetTextureStageState(0, d3d::kTssColorOp, d3d::kTopSelectArg1);
    device->SetTextureStageState(0, d3d::kTssColorArg1, d3d::kTaDiffuse);
    device->SetTextureStageState(0, d3d::kTssAlphaOp, d3d::kTopSelectArg1);
    device->SetTextureStageState(0, d3d::kTssAlphaArg1, d3d::kTaDiffuse);
  }
  device->SetTextureStageState(1, d3d::kTssColorOp, d3d::kTopDisable);
  device->SetTextureStageState(1, d3d::kTssAlphaOp, d3d::kTopDisable);
  g_boundTexture = atlas;
}

// The buffers for this device, made on first use (null: lists are drawn from memory).
DeviceGeometry* GeometryFor(OverlayDevice* device) {
  KeptFrame& k = g_keptFrame;
  const void* identity = device->Identity();
  if (k.device != identity) {
    ReleaseOverlayGeometry();
    k.device = identity;
  }
  if (!k.tried) {
    k.tried = true;
    k.geometry = device->CreateGeometry();
  }
  return k.geometry;
}

// A built list drawn from memory, batch by batch.
void DrawFromMemory(OverlayDevice* device, const BuiltList& built) {
  for (size_t i = 0; i < built.batches.size(); ++i) {
    const DrawBatch& b = built.batches[i];
    if (b.indexCount == 0) continue;
    device->DrawIndexedPrimitiveUP(d3d::kTriangleList, b.vertexCount, b.indexCount / 3,
                                   built.indices.data() + b.firstIndex, built.vertices.data() + b.firstVertex);
  }
}

// A built list drawn from the buffers, where it starts at (vertex, index).
void DrawFromBuffers(DeviceGeometry* geometry, const BuiltList& built, uint32_t vertex, uint32_t index) {
  for (size_t i = 0; i < built.batches.size(); ++i) {
    const DrawBatch& b = built.batches[i];
    if (b.indexCount == 0) continue;
    geometry->Draw(vertex + b.firstVertex, b.vertexCount, index + b.firstIndex, b.indexCount / 3);
  }
}

// The main list: drawn as kept, or built and handed over (kept for the next frame).
void DrawMain(OverlayDevice* device, DrawList& main, OverlayDevice* notes) {
  KeptFrame& k = g_keptFrame;
  if (main.commands.empty()) return;
  DeviceGeometry* geometry = GeometryFor(device);
  if (geometry != nullptr && k.valid && !main.secret && main.SameAs(k.commands)) {
    if (notes != nullptr) NoteTextsAsBuilt(main, k.built, notes);
    DrawFromBuffers(geometry, k.built, 0, 0);
    return;
  }
  BuiltList& built = g_built;
  built.Clear();
  BuildDrawList(main, built, 0, SIZE_MAX, notes);
  UnlockAtlas();  // the glyphs the list draws were written while it was locked
  if (DeviceTexture* atlas = CurrentAtlas(device); atlas != g_boundTexture) SetStageStates(device, atlas);
  if (main.secret || geometry == nullptr) {
    // A shown password never reaches the buffers (what they hold stays the kept
    // frame's); its triangles are wiped once drawn.
    DrawFromMemory(device, built);
    if (main.secret) built.Wipe();
    return;
  }
  const auto vertexCount = static_cast<uint32_t>(built.vertices.size());
  const auto indexCount = static_cast<uint32_t>(built.indices.size());
  k.valid = false;
  k.vertices = k.indices = 0;
  if (indexCount == 0) return;
  if (!geometry->Write(0, built.vertices.data(), vertexCount, 0, built.indices.data(), indexCount, true)) {
    DrawFromMemory(device, built);
    return;
  }
  k.vertices = vertexCount;
  k.indices = indexCount;
  DrawFromBuffers(geometry, built, 0, 0);
  // These commands are the kept frame's now (a build left incomplete is not kept:
  // the same commands next frame build again).
  k.valid = !built.incomplete;
  k.commands.commands.swap(main.commands);
  k.commands.text.swap(main.text);
  k.built.vertices.swap(built.vertices);
  k.built.indices.swap(built.indices);
  k.built.batches.swap(built.batches);
  k.built.inks.swap(built.inks);
  k.built.incomplete = built.incomplete;
}

// The top list, after the main one: in the buffers after what they hold, not
// overwriting it.
void DrawTop(OverlayDevice* device, DrawList& top, OverlayDevice* notes) {
  if (top.commands.empty()) return;
  BuiltList& built = g_topBuilt;
  built.Clear();
  BuildDrawList(top, built, 0, SIZE_MAX, notes);
  UnlockAtlas();
  if (built.indices.empty()) return;
  if (DeviceTexture* atlas = CurrentAtlas(device); atlas != g_boundTexture) SetStageStates(device, atlas);
  const KeptFrame& k = g_keptFrame;
  DeviceGeometry* geometry = k.device == device->Identity() ? k.geometry : nullptr;
  if (geometry != nullptr && k.indices > 0 &&
      geometry->Write(k.vertices, built.vertices.data(), static_cast<uint32_t>(built.vertices.size()), k.indices,
                      built.indices.data(), static_cast<uint32_t>(built.indices.size()), false)) {
    DrawFromBuffers(geometry, built, k.vertices, k.indices);
    return;
  }
  DrawFromMemory(device, built);
}

}  // namespace

void ReleaseOverlayGeometry() {
  KeptFrame& k = g_keptFrame;
  if (k.geometry != nullptr) k.geometry->Release();
  k.geometry = nullptr;
  k.device = nullptr;
  k.tried = false;
  k.valid = false;
  k.vertices = k.indices = 0;
  k.commands.Clear();
  k.built.Clear();
}

void ForgetRecordedDrawing() {
  g_overlayFrame.main.Clear();
  g_overlayFrame.top.Clear();
  g_keptFrame.commands.Clear();
  g_keptFrame.valid = false;
}

//-----------------------------------------------------------------------------
// State bracket
//-----------------------------------------------------------------------------

OverlayFrame& BeginOverlayDraw(OverlayDevice* device) {
  OverlayStateBlock& sb = g_overlayStateBlock;
  const void* identity = device->Identity();
  if (sb.block != nullptr && sb.device != identity) {
    sb.block->Release();
    sb.block = nullptr;
  }
  if (sb.block == nullptr) {
    sb.device = identity;
    sb.block = device->CreateStateBlock(d3d::kSbtAll);
  }
  if (sb.block != nullptr) sb.block->Capture();
  UnlockAtlas();  // glyphs written outside a frame

  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetRenderState(d3d::kRsZEnable, 0);
  device->SetRenderState(d3d::kRsZWriteEnable, 0);
  device->SetRenderState(d3d::kRsLighting, 0);
  device->SetRenderState(d3d::kRsFogEnable, 0);
  device->SetRenderState(d3d::kRsCullMode, d3d::kCullNone);
  device->SetRenderState(d3d::kRsAlphaTestEnable, 0);
  device->SetRenderState(d3d::kRsAlphaBlendEnable, 1);
  device->SetRenderState(d3d::kRsSrcBlend, d3d::kBlendSrcAlpha);
  device->SetRenderState(d3d::kRsDestBlend, d3d::kBlendInvSrcAlpha);
  device->SetRenderState(d3d::kRsScissorTestEnable, 0);
  device->SetRenderState(d3d::kRsShadeMode, d3d::kShadeGouraud);
  device->SetRenderState(d3d::kRsFillMode, d3d::kFillSolid);
  device->SetRenderState(d3d::kRsBlendOp, d3d::kBlendOpAdd);
  device->SetRenderState(d3d::kRsSeparateAlphaBlendEnable, 0);
  device->SetRenderState(d3d::kRsStencilEnable, 0);
  device->SetRenderState(d3d::kRsColorWriteEnable, 0xF);
  device->SetRenderState(d3d::kRsSrgbWriteEnable, 0);
  device->SetFVF(d3d::kFvfOverlay);
  SetStageStates(device, CurrentAtlas(device));
  OverlayFrame& frame = g_overlayFrame;
  frame.main.Clear();
  frame.top.Clear();
  frame.main.device = frame.top.device = device;
  return frame;
}

void DrawOverlayFrame(OverlayDevice* device) {
  OverlayFrame& frame = g_overlayFrame;
  UnlockAtlas();
  DeviceTexture* atlas = CurrentAtlas(device);
  // The atlas was made after BeginOverlayDraw (the frame's first font set).
  if (atlas != g_boundTexture) SetStageStates(device, atlas);
  OverlayDevice* notes = device->NotesTexts() ? device : nullptr;
  DrawMain(device, frame.main, notes);
  DrawTop(device, frame.top, notes);
  frame.main.Clear();
  frame.top.Clear();
}

void EndOverlayDraw(OverlayDevice* device) {
  DrawOverlayFrame(device);
  if (g_overlayStateBlock.block != nullptr) g_overlayStateBlock.block->Apply();
  device->MarkGameDeviceStateUnknown();
  OverlayFrame& frame = g_overlayFrame;
  frame.main.device = frame.top.device = nullptr;
  g_boundTexture = nullptr;
}

}  // namespace kestrovan
