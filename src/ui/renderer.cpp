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
PodArray<uint16_t> g_joinedIndices;  // the top list's indices, counted from the buffers' start
DeviceTexture* g_boundTexture = nullptr;  // what the stage states were set for

// The texture stage for the atlas (texture x vertex colour, filtered linearly: the
// glyphs' texels land on pixel centres, so they come out as they are, and the badge
// is smoothed) or, without one, the vertex colour alone. Either way the same stage
// and sampler states are set (the state block is recorded from these calls).
void SetStageStates(OverlayDevice* device, DeviceTexture* atlas) {
  const uint32_t op = atlas != nullptr ? d3d::kTopModulate : d3d::kTopSelectArg1;
  const uint32_t arg1 = atlas != nullptr ? d3d::kTaTexture : d3d::kTaDiffuse;
  device->SetTexture(0, atlas);
  device->SetTextureStageState(0, d3d::kTssColorOp, op);
  device->SetTextureStageState(0, d3d::kTssColorArg1, arg1);
  device->SetTextureStageState(0, d3d::kTssColorArg2, d3d::kTaDiffuse);
  device->SetTextureStageState(0, d3d::kTssAlphaOp, op);
  device->SetTextureStageState(0, d3d::kTssAlphaArg1, arg1);
  device->SetTextureStageState(0, d3d::kTssAlphaArg2, d3d::kTaDiffuse);
  device->SetTextureStageState(0, d3d::kTssTexCoordIndex, 0);
  device->SetSamplerState(0, d3d::kSampMinFilter, d3d::kTexfLinear);
  device->SetSamplerState(0, d3d::kSampMagFilter, d3d::kTexfLinear);
  device->SetSamplerState(0, d3d::kSampMipFilter, d3d::kTexfNone);
  device->SetSamplerState(0, d3d::kSampAddressU, d3d::kAddressClamp);
  device->SetSamplerState(0, d3d::kSampAddressV, d3d::kAddressClamp);
  device->SetTextureStageState(1, d3d::kTssColorOp, d3d::kTopDisable);
  device->SetTextureStageState(1, d3d::kTssAlphaOp, d3d::kTopDisable);
}

// Every state the overlay's frame sets, in one place: BeginOverlayDraw sets them
// for the frame, and the state block is recorded from these same calls (with the
// buffers' binding the draws set), so what is saved and given back is exactly what
// the frame changes.
void SetFrameStates(OverlayDevice* device, DeviceTexture* atlas) {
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
  SetStageStates(device, atlas);
}

// The overlay's state block, recorded around the calls of SetFrameStates and the
// buffers' binding (stream source 0 and the indices, which every draw sets, from
// the buffers or from memory). Recorded, not CreateStateBlock(D3DSBT_ALL): its
// Capture and Apply cost a fraction, and its Apply marks only these states as
// changed, where a whole-device block makes the game's next draw send the whole
// device state again under Wine. Null when it cannot be recorded.
DeviceStateBlock* RecordStateBlock(OverlayDevice* device) {
  if (!device->BeginStateBlock()) return nullptr;
  SetFrameStates(device, nullptr);
  device->SetGeometry(nullptr);
  return device->EndStateBlock();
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

void SwapInto(BuiltList& to, BuiltList& from) {
  to.vertices.swap(from.vertices);
  to.indices.swap(from.indices);
  to.batches.swap(from.batches);
  to.inks.swap(from.inks);
  to.spans.swap(from.spans);
  to.atlas = from.atlas;
  to.incomplete = from.incomplete;
}

void SwapInto(DrawList& to, DrawList& from) {
  to.commands.swap(from.commands);
  to.text.swap(from.text);
}

// Where a list is drawn from this frame: the kept frame's in the buffers, what
// was built just now (written into the buffers, kept or, showing a password, not;
// or drawn from memory).
enum class Source { None, Kept, Written, Secret, Memory };

// The main list: as kept, or built and written into the buffers with a discard
// (then kept for the next frame; a shown password's is wiped there once drawn),
// or built and drawn from memory (a device without buffers; a write that failed,
// except for a shown password's, which is then not drawn this frame).
Source PrepareMain(OverlayDevice* device, DeviceGeometry* geometry, DrawList& main, OverlayDevice* notes) {
  KeptFrame& k = g_keptFrame;
  if (main.commands.empty()) return Source::None;
  if (geometry != nullptr && k.valid && !main.secret && main.SameAs(k.commands)) {
    if (notes != nullptr) NoteTextsAsBuilt(main, k.built, notes);
    return Source::Kept;
  }
  BuiltList& built = g_built;
  built.Clear();
  // A frame that differs in a few commands takes the others' triangles from the
  // kept frame's.
  if (geometry != nullptr && k.valid) {
    RebuildDrawList(main, built, k.commands, k.built, notes);
  } else {
    BuildDrawList(main, built, 0, SIZE_MAX, notes);
  }
  if (geometry == nullptr) return Source::Memory;
  k.valid = k.topValid = false;
  k.vertices = k.indices = 0;
  const auto vertexCount = static_cast<uint32_t>(built.vertices.size());
  const auto indexCount = static_cast<uint32_t>(built.indices.size());
  if (indexCount == 0) return Source::None;
  if (!geometry->Write(0, built.vertices.data(), vertexCount, 0, built.indices.data(), indexCount, true)) {
    // A shown password is never drawn from memory: the device would keep a copy.
    return main.secret ? Source::None : Source::Memory;
  }
  k.vertices = vertexCount;
  k.indices = indexCount;
  k.mainOneBatch = built.batches.size() == 1;
  // A shown password's frame is drawn from the buffers and wiped there once drawn,
  // never kept.
  return main.secret ? Source::Secret : Source::Written;
}

// The top list, in the buffers after the main list when they hold one.
Source PrepareTop(DeviceGeometry* geometry, DrawList& top, OverlayDevice* notes) {
  KeptFrame& k = g_keptFrame;
  if (top.commands.empty()) return Source::None;
  const bool inBuffers = geometry != nullptr && k.indices > 0;
  if (inBuffers && k.topValid && top.SameAs(k.topCommands)) return Source::Kept;
  BuiltList& built = g_topBuilt;
  built.Clear();
  BuildDrawList(top, built, 0, SIZE_MAX, notes);
  if (built.indices.empty()) return Source::None;
  if (!inBuffers) return Source::Memory;
  k.topValid = k.topJoined = false;
  const auto vertexCount = static_cast<uint32_t>(built.vertices.size());
  const auto indexCount = static_cast<uint32_t>(built.indices.size());
  // Joined to the main list: its indices counted from the buffers' first vertex.
  const bool joined = k.mainOneBatch && built.batches.size() == 1 && k.vertices + vertexCount <= 0x10000u;
  const uint16_t* indices = built.indices.data();
  if (joined) {
    g_joinedIndices.clear();
    uint16_t* at = g_joinedIndices.Grow(indexCount);
    const auto base = static_cast<uint16_t>(k.vertices);
    for (uint32_t i = 0; i < indexCount; ++i) at[i] = static_cast<uint16_t>(indices[i] + base);
    indices = at;
  }
  if (!geometry->Write(k.vertices, built.vertices.data(), vertexCount, k.indices, indices, indexCount, false)) {
    return Source::Memory;
  }
  k.topJoined = joined;
  return Source::Written;
}

// What was written this frame becomes the kept frame's (a build left incomplete is
// not kept: the same commands next frame build again).
void Keep(Source main, Source top) {
  KeptFrame& k = g_keptFrame;
  OverlayFrame& frame = g_overlayFrame;
  if (main == Source::Written) {
    k.valid = !g_built.incomplete;
    SwapInto(k.commands, frame.main);
    SwapInto(k.built, g_built);
  }
  if (top == Source::Written) {
    k.topValid = !g_topBuilt.incomplete;
    SwapInto(k.topCommands, frame.top);
    SwapInto(k.topBuilt, g_topBuilt);
  }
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
  k.mainOneBatch = k.topJoined = false;
  k.commands.Clear();
  k.built.Clear();
  k.topValid = false;
  k.topCommands.Clear();
  k.topBuilt.Clear();
}

void ForgetRecordedDrawing() {
  g_overlayFrame.main.Clear();
  g_overlayFrame.top.Clear();
  g_keptFrame.commands.Clear();
  g_keptFrame.topCommands.Clear();
  g_keptFrame.valid = g_keptFrame.topValid = false;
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
    sb.block = RecordStateBlock(device);
  }
  if (sb.block != nullptr) sb.block->Capture();
  WriteStagedGlyphs();  // glyphs rasterised outside a frame

  DeviceTexture* atlas = CurrentAtlas(device);
  SetFrameStates(device, atlas);
  g_boundTexture = atlas;
  OverlayFrame& frame = g_overlayFrame;
  frame.main.Clear();
  frame.top.Clear();
  frame.main.device = frame.top.device = device;
  return frame;
}

void DrawOverlayFrame(OverlayDevice* device) {
  OverlayFrame& frame = g_overlayFrame;
  OverlayDevice* notes = device->NotesTexts() ? device : nullptr;
  DeviceGeometry* geometry = GeometryFor(device);
  // Built and written first, drawn after.
  const Source main = PrepareMain(device, geometry, frame.main, notes);
  const Source top = PrepareTop(geometry, frame.top, notes);
  // The glyphs the lists met for the first time, written before the atlas is drawn
  // from; when it cannot be locked now they are written at the next frame, and
  // this frame's lists are not kept (the next builds them again).
  if (!WriteStagedGlyphs()) g_built.incomplete = g_topBuilt.incomplete = true;
  // The atlas may have been made after BeginOverlayDraw (the frame's first font set).
  if (DeviceTexture* atlas = CurrentAtlas(device); atlas != g_boundTexture) {
    SetStageStates(device, atlas);
    g_boundTexture = atlas;
  }
  const KeptFrame& k = g_keptFrame;
  const bool mainInBuffers = main == Source::Kept || main == Source::Written || main == Source::Secret;
  const bool topInBuffers = top == Source::Kept || top == Source::Written;
  if (mainInBuffers || topInBuffers) device->SetGeometry(geometry);
  const BuiltList& topBuilt = top == Source::Kept ? k.topBuilt : g_topBuilt;
  if (mainInBuffers && topInBuffers && k.topJoined) {
    // Both lists in one draw.
    const auto topVertices = static_cast<uint32_t>(topBuilt.vertices.size());
    const auto topIndices = static_cast<uint32_t>(topBuilt.indices.size());
    geometry->Draw(0, k.vertices + topVertices, 0, (k.indices + topIndices) / 3);
  } else {
    if (mainInBuffers) DrawFromBuffers(geometry, main == Source::Kept ? k.built : g_built, 0, 0);
    if (main == Source::Memory) DrawFromMemory(device, g_built);
    if (topInBuffers && k.topJoined) {
      // Its indices count from the buffers' start (the kept main list, not drawn).
      geometry->Draw(0, k.vertices + static_cast<uint32_t>(topBuilt.vertices.size()), k.indices,
                     static_cast<uint32_t>(topBuilt.indices.size()) / 3);
    } else if (topInBuffers) {
      DrawFromBuffers(geometry, topBuilt, k.vertices, k.indices);
    }
  }
  if (top == Source::Memory) DrawFromMemory(device, g_topBuilt);
  Keep(main, top);
  // A shown password's triangles and bytes are wiped once drawn, in the buffers
  // too (after the device drew them); nothing of that frame is kept.
  if (frame.main.secret) {
    if (main == Source::Secret) {
      geometry->Wipe(g_keptFrame.vertices);
      g_keptFrame.vertices = g_keptFrame.indices = 0;
      g_keptFrame.topValid = false;
    }
    g_built.Wipe();
  }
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
