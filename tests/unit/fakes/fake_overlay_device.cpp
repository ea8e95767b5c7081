/*
 * Keeps one list, calls, that the device and the objects it creates append to: fonts, textures,
 * state blocks and geometry hold an owner pointer back to the device and go through its Record, so
 * their calls and the device's own fall into a single order. Record appends first and then runs
 * onCall, so the hook sees a list that already holds the current call. Calls, Shapes and Lines
 * read the list back. A Release only marks its object; the device's destructor does the deleting.
 */
#include "fakes/fake_overlay_device.h"

#include "ui/renderer.h"
#include "ui/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kestrovan {

int FakeGlyphWidth(unsigned char c) {
  switch (c) {
    case 'i': case 'l': case '.': case ',': case '!': return 3;
    case 'm': case 'w': case 'M': case 'W': return 11;
    case ' ': return 4;
    default: return 7;
  }
}

//-----------------------------------------------------------------------------
// Objects
//-----------------------------------------------------------------------------

FakeDeviceFont::FakeDeviceFont(FakeOverlayDevice* owner, const FontRequest& request)
    : owner(owner), request(request), face(request.face != nullptr ? request.face : "") {
  // The copied request still points at the caller's string, which may be gone later, so it is
  // redirected to the font's own copy. A null face has become "" by now.
  this->request.face = face.c_str();
}

FontMetrics FakeDeviceFont::Metrics() {
  // Integer division rounds down: height 16 gives 64 / 5 = 12. Rasterise uses the same expression,
  // so its boxes end on this baseline.
  return FontMetrics{request.height, request.height * 4 / 5};
}

void FakeDeviceFont::Advances(uint8_t first, uint8_t last, int32_t* out) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never pass last when last
  // is 255. The caller's array needs last - first + 1 entries.
  for (int i = first; i <= last; ++i) {
    out[i - first] = FakeGlyphWidth(static_cast<unsigned char>(i));
    ++owner->advancesAsked[i];
  }
}

uint32_t FakeDeviceFont::KerningPairs(KerningPair* out, uint32_t capacity) {
  // Copies at most capacity pairs but returns the full count, so a result above capacity tells the
  // caller that pairs were left out. With capacity 0, out is not touched.
  for (uint32_t i = 0; i < owner->kerning.size() && i < capacity; ++i) out[i] = owner->kerning[i];
  return static_cast<uint32_t>(owner->kerning.size());
}

bool FakeDeviceFont::Rasterise(uint8_t byte, GlyphImage* out) {
  ++owner->rasterised[byte];
  *out = GlyphImage{};
  out->advance = FakeGlyphWidth(byte);
  // A space counts as rasterised and has its 4 px advance, but gets no coverage.
  if (byte == ' ') return true;
  out->width = std::max(out->advance - 1, 1);
  out->height = request.height * 4 / 5;
  // Solid coverage, one byte per pixel: 'a' in a font of height 20 is 6 x 16, so 96 bytes of 255.
  // The image borrows this buffer, so it must be used before the same font rasterises another
  // glyph.
  coverage.assign(static_cast<size_t>(out->width) * out->height, 255);
  out->coverage = coverage.data();
  return true;
}

void FakeDeviceFont::Release() {
  DeviceCall call("ReleaseFont");
  call.object = this;
  owner->Record(call);
  // Set after Record, so an onCall hook still sees false during the release call.
  released = true;
}

void FakeStateBlock::Capture() {
  DeviceCall call("Capture");
  call.object = this;
  owner->Record(call);
}

// Restores nothing: renderStates keeps the last values set, and a test sees the restore only as a
// recorded call.
void FakeStateBlock::Apply() {
  DeviceCall call("Apply");
  call.object = this;
  owner->Record(call);
}

void FakeStateBlock::Release() {
  DeviceCall call("ReleaseStateBlock");
  call.object = this;
  owner->Record(call);
  released = true;
}

// A row takes width * 4 + 64 bytes, so 256 pixels give a pitch of 1088 with 64 bytes of padding.
// The 0xCD fill makes bytes nobody wrote stand out from zeros. pitch has to stay declared before
// bits, whose size is computed from it.
FakeTexture::FakeTexture(FakeOverlayDevice* owner, uint32_t width, uint32_t height)
    : owner(owner), width(width), height(height), pitch(static_cast<int32_t>(width * 4 + 64)),
      bits(static_cast<size_t>(pitch) * height, 0xCD) {}

bool FakeTexture::LockRect(uint32_t level, OverlayLockedRect* out) {
  DeviceCall call("LockRect", level);
  call.object = this;
  owner->Record(call);
  // The attempt is already recorded, and a failed lock leaves out untouched. A successful one
  // exposes bits itself, the same buffer for whatever level is asked, so what was written can be
  // read there after the unlock.
  if (owner->lockFails) return false;
  out->pitch = pitch;
  out->bits = bits.data();
  return true;
}

void FakeTexture::UnlockRect(uint32_t level) {
  DeviceCall call("UnlockRect", level);
  call.object = this;
  owner->Record(call);
}

void FakeTexture::Release() {
  DeviceCall call("ReleaseTexture");
  call.object = this;
  owner->Record(call);
  released = true;
}

//-----------------------------------------------------------------------------
// Device
//-----------------------------------------------------------------------------

FakeOverlayDevice::FakeOverlayDevice() {
  viewport.width = 1920;
  viewport.height = 1080;
}

FakeOverlayDevice::~FakeOverlayDevice() {
  for (FakeDeviceFont* f : fonts) delete f;
  for (FakeStateBlock* b : stateBlocks) delete b;
  for (FakeGeometry* g : geometries) delete g;
  for (FakeTexture* t : textures) delete t;
}

// A null texture is recorded as a null object. Lines shows the stage alone, so binding and
// unbinding differ only in call.object.
void FakeOverlayDevice::SetTexture(uint32_t stage, DeviceTexture* texture) {
  DeviceCall call("SetTexture", stage);
  call.object = texture;
  Record(call);
}

void FakeOverlayDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  Record(DeviceCall("SetTextureStageState", stage, type, value));
}

void FakeOverlayDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
  Record(DeviceCall("SetSamplerState", sampler, type, value));
}

void FakeOverlayDevice::SetFVF(uint32_t fvf) { Record(DeviceCall("SetFVF", fvf)); }

void FakeOverlayDevice::SetRenderState(uint32_t state, uint32_t value) {
  Record(DeviceCall("SetRenderState", state, value));
  // Updated after Record, so an onCall hook still finds the previous value here. Clear empties
  // calls but leaves this map alone.
  renderStates[state] = value;
}

void FakeOverlayDevice::SetVertexShader(void* shader) {
  DeviceCall call("SetVertexShader");
  call.object = shader;
  Record(call);
}

void FakeOverlayDevice::SetPixelShader(void* shader) {
  DeviceCall call("SetPixelShader");
  call.object = shader;
  Record(call);
}

void FakeOverlayDevice::DrawIndexedPrimitiveUP(uint32_t primitiveType, uint32_t vertexCount,
                                               uint32_t primitiveCount, const uint16_t* indices,
                                               const OverlayVertex* vertices) {
  DeviceCall call("DrawIndexedPrimitiveUP", primitiveType, primitiveCount);
  call.vertexCount = vertexCount;
  // Reads the indices as a triangle list, so 2 triangles copy 6 vertices whatever primitiveType
  // says. A bad index is replaced by vertex 0 rather than skipped, which keeps one stored vertex
  // per index.
  for (uint32_t i = 0; i < primitiveCount * 3; ++i) {
    if (indices[i] >= vertexCount) call.c = 1;  // an index past the vertices handed over
    call.vertices.push_back(vertices[indices[i] < vertexCount ? indices[i] : 0]);
  }
  // The list being drawn is the renderer's: its shape marks tell the shapes apart.
  if (indices == g_drawList.indices.data()) call.shapeStarts = g_drawList.shapeStarts;
  Record(call);
}

bool FakeOverlayDevice::GetViewport(OverlayViewport* out) {
  Record(DeviceCall("GetViewport"));
  if (viewportFails) return false;
  *out = viewport;
  return true;
}

DeviceStateBlock* FakeOverlayDevice::CreateStateBlock(uint32_t type) {
  DeviceCall call("CreateStateBlock", type);
  // A failed creation is recorded too, with a null object, so attempts can be counted.
  if (stateBlockFails) {
    Record(call);
    return nullptr;
  }
  auto* block = new FakeStateBlock(this);
  stateBlocks.push_back(block);
  call.object = block;
  Record(call);
  return block;
}

DeviceGeometry* FakeOverlayDevice::CreateGeometry() {
  // A refusal here leaves no record, unlike the other Create methods.
  if (!keepsGeometry) return nullptr;
  Record(DeviceCall("CreateGeometry"));
  auto* geometry = new FakeGeometry(this);
  geometries.push_back(geometry);
  return geometry;
}

bool FakeGeometry::Upload(const OverlayVertex* v, uint32_t vertexCount, const uint16_t* ix, uint32_t indexCount) {
  owner->Record(DeviceCall("Geometry.Upload", vertexCount, indexCount));
  // A failed upload keeps the vertices and indices of the last successful one.
  if (owner->uploadFails) return false;
  vertices.assign(v, v + vertexCount);
  indices.assign(ix, ix + indexCount);
  return true;
}

void FakeGeometry::Draw(uint32_t vertexCount, uint32_t triangles) {
  DeviceCall call("Geometry.Draw", vertexCount, triangles);
  // Stops at the end of the kept indices: 4 triangles asked of 6 indices copy 6 vertices, not 12.
  // Each index must lie below the uploaded vertex count.
  for (uint32_t i = 0; i < triangles * 3 && i < indices.size(); ++i) call.vertices.push_back(vertices[indices[i]]);
  owner->Record(std::move(call));
}

void FakeGeometry::Release() {
  owner->Record(DeviceCall("Geometry.Release"));
  released = true;
}

DeviceTexture* FakeOverlayDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                                uint32_t format, uint32_t pool) {
  DeviceCall call("CreateTexture", width, height, levels);
  call.font.weight = usage;  // unused fields carry the rest
  call.font.charSet = format;
  call.font.quality = pool;
  if (textureFails) {
    Record(call);
    return nullptr;
  }
  auto* texture = new FakeTexture(this, width, height);
  textures.push_back(texture);
  call.object = texture;
  Record(call);
  return texture;
}

DeviceFont* FakeOverlayDevice::CreateGdiFont(const FontRequest& request) {
  DeviceCall call("CreateFont", static_cast<uint32_t>(request.height), request.weight);
  call.font = request;
  // The face is copied as text and the borrowed pointer replaced by a literal, since the record
  // can outlive the caller's string.
  call.text = request.face != nullptr ? request.face : "";
  call.font.face = "";
  // An empty failingFace switches the check off; without that test, a request with no face would
  // match it and fail.
  if (fontsFail || (!failingFace.empty() && call.text == failingFace)) {
    Record(call);
    return nullptr;
  }
  auto* font = new FakeDeviceFont(this, request);
  fonts.push_back(font);
  call.object = font;
  Record(call);
  return font;
}

bool FakeOverlayDevice::AddFontMemResource(const void* block, uint32_t length, uint32_t* fontsAdded) {
  DeviceCall call("AddFontMemResource", length);
  call.object = block;
  Record(call);
  *fontsAdded = addFontOk ? addFontCount : 0;
  return addFontOk;
}

void FakeOverlayDevice::MarkGameDeviceStateUnknown() {
  // Survives Clear, unlike the recorded call.
  ++gameStateMarks;
  Record(DeviceCall("MarkGameDeviceStateUnknown"));
}

void FakeOverlayDevice::NoteText(const OverlayRect& box, const OverlayRect& ink, uint32_t format, uint32_t colour,
                                 const char* text) {
  // Masks out the kSecret bit, so a text drawn with it records the same format as one without. The
  // text is stored as passed.
  DeviceCall call("DrawText", format & ~text_format::kSecret, colour);
  call.rect = box;
  call.ink = ink;
  call.text = text;
  Record(std::move(call));
}

std::vector<std::vector<OverlayVertex>> FakeOverlayDevice::Shapes() const {
  std::vector<std::vector<OverlayVertex>> out;
  for (const DeviceCall* c : Draws()) {
    if (c->shapeStarts.empty()) {
      out.push_back(c->vertices);
      continue;
    }
    for (size_t i = 0; i < c->shapeStarts.size(); ++i) {
      const size_t from = c->shapeStarts[i];
      // A shape ends where the next begins, the last at the end of the list: starts 0, 6, 6 over
      // 12 vertices give shapes of 6, 0 and 6.
      const size_t to = i + 1 < c->shapeStarts.size() ? c->shapeStarts[i + 1] : c->vertices.size();
      out.emplace_back(c->vertices.begin() + from, c->vertices.begin() + to);  // a blank text is empty
    }
  }
  return out;
}

std::vector<const DeviceCall*> FakeOverlayDevice::Calls(const std::string& name) const {
  std::vector<const DeviceCall*> out;
  for (const DeviceCall& c : calls) {
    // Points into calls, so the results last only until the next Record, which may move the list,
    // or Clear.
    if (c.name == name) out.push_back(&c);
  }
  return out;
}

std::vector<std::string> FakeOverlayDevice::Lines() const {
  std::vector<std::string> out;
  // Longer lines are cut to 159 characters by snprintf.
  char line[160];
  for (const DeviceCall& c : calls) {
    if (c.name == "SetRenderState" || c.name == "SetTextureStageState") {
      if (c.name == "SetRenderState") {
        std::snprintf(line, sizeof line, "%s %u %u", c.name.c_str(), c.a, c.b);
      } else {
        std::snprintf(line, sizeof line, "%s %u %u %u", c.name.c_str(), c.a, c.b, c.c);
      }
    } else if (c.name == "DrawIndexedPrimitiveUP") {
      std::snprintf(line, sizeof line, "%s %u %u", c.name.c_str(), c.a, c.b);
    } else if (c.name == "SetSamplerState") {
      std::snprintf(line, sizeof line, "%s %u %u %u", c.name.c_str(), c.a, c.b, c.c);
    } else if (c.name == "SetFVF" || c.name == "SetTexture" || c.name == "CreateStateBlock") {
      std::snprintf(line, sizeof line, "%s %u", c.name.c_str(), c.a);
    } else if (c.name == "DrawText") {
      std::snprintf(line, sizeof line, "DrawText 0x%X %s", c.a, c.text.c_str());
    } else {
      // Other calls show their name alone; their arguments have to be read from the DeviceCall.
      std::snprintf(line, sizeof line, "%s", c.name.c_str());
    }
    out.emplace_back(line);
  }
  return out;
}

}  // namespace kestrovan
