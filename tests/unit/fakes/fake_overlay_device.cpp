#include "fakes/fake_overlay_device.h"

#include "ui/renderer.h"
#include "ui/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrovan {

namespace {
void AbortOnFault(const std::string& what) {
  std::fprintf(stderr, "fake device: %s\n", what.c_str());
  std::abort();
}
}  // namespace

void (*g_fakeDeviceFault)(const std::string& what) = &AbortOnFault;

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
  for (auto& [key, value] : values) {
    const auto at = owner->state.find(key);
    value = at != owner->state.end() ? std::make_pair(true, at->second) : std::make_pair(false, uint64_t{0});
  }
}

void FakeStateBlock::Apply() {
  DeviceCall call("Apply");
  call.object = this;
  owner->Record(call);
  for (const auto& [key, value] : values) {
    if (value.first) {
      owner->PutState(key, value.second);
    } else {
      owner->state.erase(key);
      if (key.rfind("rs ", 0) == 0) owner->renderStates.erase(static_cast<uint32_t>(std::stoul(key.substr(3))));
    }
  }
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

bool FakeTexture::LockRect(uint32_t level, const OverlayRect* area, OverlayLockedRect* out) {
  DeviceCall call("LockRect", level);
  call.object = this;
  call.rect = area != nullptr ? *area
                              : OverlayRect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  owner->Record(call);
  if (owner->lockFails) return false;
  out->pitch = pitch;
  out->bits = bits.data() + static_cast<size_t>(call.rect.top) * pitch + static_cast<size_t>(call.rect.left) * 4;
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

namespace {
std::string Key(const char* kind, uint32_t a) { return std::string(kind) + " " + std::to_string(a); }
std::string Key(const char* kind, uint32_t a, uint32_t b) { return Key(kind, a) + " " + std::to_string(b); }
uint64_t Address(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

void FakeOverlayDevice::PutState(const std::string& key, uint64_t value) {
  state[key] = value;
  if (key.rfind("rs ", 0) == 0) renderStates[static_cast<uint32_t>(std::stoul(key.substr(3)))] = static_cast<uint32_t>(value);
}

void FakeOverlayDevice::SetState(const std::string& key, uint64_t value) {
  if (recording != nullptr) {
    recording->values[key] = {true, value};
    return;
  }
  PutState(key, value);
}

void FakeOverlayDevice::SetTexture(uint32_t stage, DeviceTexture* texture) {
  DeviceCall call("SetTexture", stage);
  call.object = texture;
  Record(call);
  SetState(Key("texture", stage), Address(texture));
}

void FakeOverlayDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  Record(DeviceCall("SetTextureStageState", stage, type, value));
  SetState(Key("tss", stage, type), value);
}

void FakeOverlayDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
  Record(DeviceCall("SetSamplerState", sampler, type, value));
  SetState(Key("samp", sampler, type), value);
}

void FakeOverlayDevice::SetFVF(uint32_t fvf) {
  Record(DeviceCall("SetFVF", fvf));
  SetState("fvf", fvf);
}

void FakeOverlayDevice::SetRenderState(uint32_t state, uint32_t value) {
  Record(DeviceCall("SetRenderState", state, value));
  SetState(Key("rs", state), value);
}

void FakeOverlayDevice::SetVertexShader(void* shader) {
  DeviceCall call("SetVertexShader");
  call.object = shader;
  Record(call);
  SetState("vs", Address(shader));
}

void FakeOverlayDevice::SetPixelShader(void* shader) {
  DeviceCall call("SetPixelShader");
  call.object = shader;
  Record(call);
  SetState("ps", Address(shader));
}

void FakeOverlayDevice::SetGeometry(DeviceGeometry* geometry) {
  DeviceCall call("SetGeometry");
  call.object = geometry;
  Record(call);
  SetState("stream 0", Address(geometry));
  SetState("indices", Address(geometry));
}

void FakeOverlayDevice::DrawIndexedPrimitiveUP(uint32_t primitiveType, uint32_t vertexCount,
                                               uint32_t primitiveCount, const uint16_t* indices,
                                               const OverlayVertex* vertices) {
  DeviceCall call("DrawIndexedPrimitiveUP", primitiveType, primitiveCount);
  call.vertexCount = vertexCount;
  for (uint32_t i = 0; i < primitiveCount * 3; ++i) {
    if (indices[i] >= vertexCount) call.c = 1;  // an index past the vertices handed over
    call.vertices.push_back(vertices[indices[i] < vertexCount ? indices[i] : 0]);
  }
  CheckDrawnList(call);
  Record(call);
  // Direct3D 9 leaves no stream source and no indices after a draw from memory.
  PutState("stream 0", 0);
  PutState("indices", 0);
}

bool FakeOverlayDevice::GetViewport(OverlayViewport* out) {
  Record(DeviceCall("GetViewport"));
  if (viewportFails) return false;
  *out = viewport;
  return true;
}

bool FakeOverlayDevice::BeginStateBlock() {
  Record(DeviceCall("BeginStateBlock"));
  if (stateBlockFails || recording != nullptr) return false;
  recording = new FakeStateBlock(this);
  stateBlocks.push_back(recording);
  return true;
}

DeviceStateBlock* FakeOverlayDevice::EndStateBlock() {
  DeviceCall call("EndStateBlock");
  FakeStateBlock* block = recording;
  recording = nullptr;
  if (block == nullptr || endStateBlockFails) {
    Record(call);
    if (block != nullptr) block->released = true;  // never handed out
    return nullptr;
  }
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

bool FakeGeometry::Write(uint32_t firstVertex, const OverlayVertex* v, uint32_t vertexCount, uint32_t firstIndex,
                         const uint16_t* ix, uint32_t indexCount, bool discard) {
  owner->Record(DeviceCall(discard ? "Geometry.Upload" : "Geometry.Append", vertexCount, indexCount, firstVertex));
  if (owner->uploadFails) return false;
  if (discard) {
    // What the buffers held is given up: a stale range would show as 0xCD bytes.
    vertices.assign(firstVertex + vertexCount, OverlayVertex{});
    std::memset(static_cast<void*>(vertices.data()), 0xCD, vertices.size() * sizeof(OverlayVertex));
    indices.assign(firstIndex + indexCount, 0xCDCD);
  } else {
    if (vertices.size() < firstVertex || indices.size() < firstIndex) g_fakeDeviceFault("appended past the end");
    vertices.resize(firstVertex + vertexCount);
    indices.resize(firstIndex + indexCount);
  }
  std::copy(v, v + vertexCount, vertices.begin() + firstVertex);
  std::copy(ix, ix + indexCount, indices.begin() + firstIndex);
  return true;
}

void FakeGeometry::Draw(uint32_t baseVertex, uint32_t vertexCount, uint32_t firstIndex, uint32_t triangles) {
  DeviceCall call("Geometry.Draw", vertexCount, triangles, baseVertex);
  const auto stream = owner->state.find("stream 0"), bound = owner->state.find("indices");
  if (stream == owner->state.end() || stream->second != Address(this) || bound == owner->state.end() ||
      bound->second != Address(this)) {
    g_fakeDeviceFault("Geometry.Draw with other buffers bound");
  }
  for (uint32_t i = firstIndex; i < firstIndex + triangles * 3; ++i) {
    const size_t at = i < indices.size() ? baseVertex + indices[i] : SIZE_MAX;
    if (at >= vertices.size() || indices[i] >= vertexCount) {
      g_fakeDeviceFault("Geometry.Draw past what was written");
      break;
    }
    call.vertices.push_back(vertices[at]);
  }
  owner->CheckDrawnList(call);
  owner->Record(std::move(call));
}

void FakeGeometry::Wipe(uint32_t vertexCount) {
  owner->Record(DeviceCall("Geometry.Wipe", vertexCount));
  for (uint32_t i = 0; i < vertexCount && i < vertices.size(); ++i) vertices[i] = OverlayVertex{};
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

namespace {

// A draw list holding a copy of a call's commands.
void CopyInto(const DeviceCall& c, DrawList& list) {
  list.commands.Assign(c.commands.data(), c.commands.size());
  list.text.Assign(c.commandText.data(), c.commandText.size());
}

// The triangles of a built list, in index order (one batch).
std::vector<OverlayVertex> InIndexOrder(const BuiltList& b) {
  std::vector<OverlayVertex> out;
  for (size_t k = 0; k < b.batches.size(); ++k) {
    const DrawBatch& batch = b.batches[k];
    for (uint32_t i = batch.firstIndex; i < batch.firstIndex + batch.indexCount; ++i) {
      out.push_back(b.vertices[batch.firstVertex + b.indices[i]]);
    }
  }
  return out;
}

bool SameBits(const std::vector<OverlayVertex>& a, const std::vector<OverlayVertex>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(OverlayVertex)) == 0);
}

}  // namespace

void FakeOverlayDevice::CheckDrawnList(DeviceCall& call) {
  // The lists of the frame being drawn, built again from their commands now.
  recordingPaused = true;
  struct Resume {
    const FakeOverlayDevice* d;
    ~Resume() { d->recordingPaused = false; }
  } resume{this};
  std::vector<OverlayVertex> both;  // one draw of the main list and the top one after it
  for (const DrawList* list : {&g_overlayFrame.main, &g_overlayFrame.top}) {
    if (list->commands.empty()) continue;
    BuiltList again;
    BuildDrawList(*list, again);
    if (again.batches.size() > 1) return;  // one draw per batch: not the whole list
    const std::vector<OverlayVertex> triangles = InIndexOrder(again);
    both.insert(both.end(), triangles.begin(), triangles.end());
    if (!SameBits(triangles, call.vertices)) continue;
    call.commands.assign(list->commands.data(), list->commands.data() + list->commands.size());
    call.commandText.assign(list->text.data(), list->text.size());
    return;
  }
  if (!g_overlayFrame.main.commands.empty() && !g_overlayFrame.top.commands.empty() && SameBits(both, call.vertices)) {
    // The commands of both, the top list's texts after the main list's.
    const DrawList& main = g_overlayFrame.main;
    const DrawList& top = g_overlayFrame.top;
    call.commands.assign(main.commands.data(), main.commands.data() + main.commands.size());
    for (size_t i = 0; i < top.commands.size(); ++i) {
      DrawCommand c = top.commands[i];
      if (c.op == DrawOp::Text) c.textStart += static_cast<uint32_t>(main.text.size());
      call.commands.push_back(c);
    }
    call.commandText.assign(main.text.data(), main.text.size());
    call.commandText.append(top.text.data(), top.text.size());
    return;
  }
  ++oracleMismatches;
  g_fakeDeviceFault(call.name + ": the triangles drawn are not those of the frame's lists built again");
}

std::vector<std::vector<OverlayVertex>> FakeOverlayDevice::Shapes() const {
  std::vector<std::vector<OverlayVertex>> out;
  recordingPaused = true;
  struct Resume {
    const FakeOverlayDevice* d;
    ~Resume() { d->recordingPaused = false; }
  } resume{this};
  for (const DeviceCall* c : Draws()) {
    DrawList list;
    CopyInto(*c, list);
    for (size_t i = 0; i < list.commands.size(); ++i) {
      const DrawOp op = list.commands[i].op;
      if (op == DrawOp::Clip || op == DrawOp::Unclip) continue;
      BuiltList alone;
      BuildDrawList(list, alone, i, i + 1);
      std::vector<OverlayVertex> triangles = InIndexOrder(alone);
      if (triangles.empty() && op != DrawOp::Text) continue;
      out.push_back(std::move(triangles));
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
    } else if (c.name == "SetFVF" || c.name == "SetTexture") {
      std::snprintf(line, sizeof line, "%s %u", c.name.c_str(), c.a);
    } else if (c.name == "DrawText") {
      std::snprintf(line, sizeof line, "DrawText 0x%X %s", c.a, c.text.c_str());
    } else {
      std::snprintf(line, sizeof line, "%s", c.name.c_str());
    }
    out.emplace_back(line);
  }
  return out;
}

}  // namespace kestrovan
