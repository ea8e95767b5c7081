// A recording device for the overlay's native tests: every call through the seam is
// kept in order with its arguments (vertices and texts copied), the fonts it makes
// have known advances and box glyphs, and failures can be switched on per call kind.
#pragma once

#include <cstdint>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "ui/draw_list.h"
#include "ui/overlay_device.h"

namespace kestrovan {

struct DeviceCall {
  explicit DeviceCall(std::string name, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0)
      : name(std::move(name)), a(a), b(b), c(c) {}
  std::string name;            // the seam method ("SetRenderState", "DrawIndexedPrimitiveUP", ...)
  uint32_t a = 0, b = 0, c = 0;  // its integer arguments, in order (a draw's c: 1 for a bad index)
  std::vector<OverlayVertex> vertices;  // DrawIndexedPrimitiveUP: the triangles' vertices, in index order
  // A draw: the commands of the frame's list it drew (main or top), and their texts.
  std::vector<DrawCommand> commands;
  std::string commandText;
  uint32_t vertexCount = 0;             // DrawIndexedPrimitiveUP: the vertices handed over
  std::string text;            // DrawText text, CreateFont face
  OverlayRect rect;            // DrawText rectangle as passed
  OverlayRect ink;             // DrawText: the pixels its glyphs cover
  FontRequest font;            // CreateFont
  const void* object = nullptr;  // the state block, texture or font the call concerns
};

class FakeOverlayDevice;

// What a fake device found wrong in what it was asked (a draw past what was
// written, triangles that are not the frame's lists built again): the unit tests
// fail the running test; elsewhere it aborts.
extern void (*g_fakeDeviceFault)(const std::string& what);

// Advances: 'i', 'l', '.', ',' and '!' are 3 px, 'm', 'w', 'M' and 'W' 11 px, ' ' 4 px,
// every other byte 7 px; the line height is the font's height, the ascent four
// fifths of it. Each glyph but the space is a solid box one pixel narrower than its
// advance, from the line's top down to the baseline.
int FakeGlyphWidth(unsigned char c);

class FakeDeviceFont final : public DeviceFont {
 public:
  FakeDeviceFont(FakeOverlayDevice* owner, const FontRequest& request);
  FontMetrics Metrics() override;
  void Advances(uint8_t first, uint8_t last, int32_t* out) override;
  bool Rasterise(uint8_t byte, GlyphImage* out) override;
  void Release() override;

  FakeOverlayDevice* owner;
  FontRequest request;
  std::string face;
  std::vector<uint8_t> coverage;
  bool released = false;
};

// A recorded block: it holds the states set while it was recorded (their keys, as
// FakeOverlayDevice::state names them) and nothing else; Capture takes the device's
// values of those, Apply puts them back (a state absent from the device before
// Capture is absent again after Apply).
class FakeStateBlock final : public DeviceStateBlock {
 public:
  explicit FakeStateBlock(FakeOverlayDevice* owner) : owner(owner) {}
  void Capture() override;
  void Apply() override;
  void Release() override;

  FakeOverlayDevice* owner;
  std::map<std::string, std::pair<bool, uint64_t>> values;  // key: (held by the device, value)
  bool released = false;
};

// The buffers: "Geometry.Upload" for a discard write, "Geometry.Append" for a
// no-overwrite one (a: vertices, b: indices, c: the first vertex), and
// "Geometry.Draw" (a: vertices, b: triangles, c: the base vertex; its vertices the
// buffers' in index order).
class FakeGeometry final : public DeviceGeometry {
 public:
  explicit FakeGeometry(FakeOverlayDevice* owner) : owner(owner) {}
  bool Write(uint32_t firstVertex, const OverlayVertex* vertices, uint32_t vertexCount, uint32_t firstIndex,
             const uint16_t* indices, uint32_t indexCount, bool discard) override;
  void Draw(uint32_t baseVertex, uint32_t vertexCount, uint32_t firstIndex, uint32_t triangles) override;
  void Wipe(uint32_t vertexCount) override;
  void Release() override;

  FakeOverlayDevice* owner;
  std::vector<OverlayVertex> vertices;
  std::vector<uint16_t> indices;
  bool released = false;
};

class FakeTexture final : public DeviceTexture {
 public:
  FakeTexture(FakeOverlayDevice* owner, uint32_t width, uint32_t height);
  // Recorded as "LockRect" with the rectangle (the whole level when none).
  bool LockRect(uint32_t level, const OverlayRect* area, OverlayLockedRect* out) override;
  void UnlockRect(uint32_t level) override;
  void Release() override;
  void* Native() override { return this; }

  FakeOverlayDevice* owner;
  uint32_t width, height;
  int32_t pitch;              // wider than a row, so row addressing by pitch shows
  std::vector<uint8_t> bits;
  bool released = false;
};

class FakeOverlayDevice final : public OverlayDevice {
 public:
  FakeOverlayDevice();
  ~FakeOverlayDevice();

  const void* Identity() const override { return this; }
  void SetTexture(uint32_t stage, DeviceTexture* texture) override;
  void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
  void SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
  void SetFVF(uint32_t fvf) override;
  void SetRenderState(uint32_t state, uint32_t value) override;
  void SetVertexShader(void* shader) override;
  void SetPixelShader(void* shader) override;
  void DrawIndexedPrimitiveUP(uint32_t primitiveType, uint32_t vertexCount, uint32_t primitiveCount,
                              const uint16_t* indices, const OverlayVertex* vertices) override;
  bool GetViewport(OverlayViewport* out) override;
  bool BeginStateBlock() override;
  DeviceStateBlock* EndStateBlock() override;
  DeviceGeometry* CreateGeometry() override;
  // Recorded as "SetGeometry" (the geometry in `object`); state "stream 0" and "indices".
  void SetGeometry(DeviceGeometry* geometry) override;
  DeviceTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                               uint32_t pool) override;
  DeviceFont* CreateGdiFont(const FontRequest& request) override;
  bool AddFontMemResource(const void* block, uint32_t length, uint32_t* fontsAdded) override;
  void MarkGameDeviceStateUnknown() override;
  // Recorded as a "DrawText" call: format (a), colour (b), box, ink and text.
  void NoteText(const OverlayRect& box, const OverlayRect& ink, uint32_t format, uint32_t colour,
                const char* text) override;
  bool NotesTexts() override { return notesTexts; }

  // The calls named `name`, in order.
  std::vector<const DeviceCall*> Calls(const std::string& name) const;
  // "SetRenderState 7 0"-style lines of every call, for sequence checks.
  std::vector<std::string> Lines() const;
  // Only the draws.
  std::vector<const DeviceCall*> Draws() const { return Calls("DrawIndexedPrimitiveUP"); }
  // Every shape (and text) the draws from memory drew, each its own triangles, in
  // order (a text without ink has none; a shape clipped away is not there): each
  // command of the list a draw drew, built alone.
  std::vector<std::vector<OverlayVertex>> Shapes() const;
  void Clear() { calls.clear(); }
  // Every draw is checked against the frame's lists built again from their commands
  // (the drawn triangles must be one list's, bit for bit): failures so far.
  uint32_t oracleMismatches = 0;
  // Checks a draw's triangles and notes the commands of the list they are.
  void CheckDrawnList(DeviceCall& call);

  std::vector<DeviceCall> calls;
  bool notesTexts = true;  // false: as in the game, where no trace notes the texts
  OverlayViewport viewport;        // what GetViewport reports (1920 x 1080 at start)
  bool viewportFails = false;
  bool stateBlockFails = false;    // BeginStateBlock fails
  bool endStateBlockFails = false; // EndStateBlock fails (the recording still ends)
  bool keepsGeometry = false;      // CreateGeometry hands out a FakeGeometry (else null)
  bool uploadFails = false;        // and its writes fail
  bool textureFails = false;
  bool lockFails = false;
  bool fontsFail = false;          // every CreateFont fails
  std::string failingFace;         // CreateFont with this face fails
  bool addFontOk = true;           // AddFontMemResource returns a handle
  uint32_t addFontCount = 1;       // and reports this many fonts
  uint32_t gameStateMarks = 0;     // MarkGameDeviceStateUnknown calls
  std::map<uint32_t, uint32_t> renderStates;  // the device's render states (as `state` holds them)
  // The device's state as the calls left it, by key: "rs 7" (a render state),
  // "tss 0 1" (stage, type), "samp 0 5", "texture 0", "fvf", "vs", "ps", "stream 0",
  // "indices" (objects by address). A draw from memory leaves "stream 0" and
  // "indices" 0, as Direct3D 9 does. While a block is recorded the calls go into it
  // and this stays as it is.
  std::map<std::string, uint64_t> state;
  FakeStateBlock* recording = nullptr;  // the block being recorded
  // Sets a state as a call would (into the block while one is recorded).
  void SetState(const std::string& key, uint64_t value);
  // Puts a state as the device holds it, not through a call (a test's game).
  void PutState(const std::string& key, uint64_t value);
  uint32_t rasterised[256] = {};     // glyphs rasterised per byte (not recorded as calls)
  uint32_t advancesAsked[256] = {};  // advances asked for per byte (not recorded as calls)

  // Every object handed out (kept alive until the device goes, so tests can look at them).
  std::vector<FakeDeviceFont*> fonts;
  std::vector<FakeStateBlock*> stateBlocks;
  std::vector<FakeGeometry*> geometries;
  std::vector<FakeTexture*> textures;

  // Runs after each recorded call (a test's hook into the middle of a frame).
  std::function<void(const DeviceCall&)> onCall;

  // While the fake itself builds lists again, what that asks of the device is not
  // the product's and is not recorded.
  mutable bool recordingPaused = false;
  void Record(DeviceCall call) {
    if (recordingPaused) return;
    calls.push_back(std::move(call));
    if (onCall) onCall(calls.back());
  }
};

}  // namespace kestrovan
