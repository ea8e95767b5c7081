// Device call recorder. Built with the C form of the COM interfaces, so the method
// tables are structs with named entries rather than guessed slot numbers.
#define CINTERFACE
#include "game/device_recorder.h"

#include <windows.h>
#include <d3d9.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace kestrovan::bench {
namespace {

// Hooks a Direct3D 9 device by overwriting entries of its method table, so that each patched call
// is written down as a line of text and then passed on to the original method.
// StartDeviceRecording saves the table, writes the patched one and clears the last results;
// StopDeviceRecording writes the saved table back. In between, the hooks name their caller from
// the return address, append to one shared list and add up the module's indexed draws. State
// blocks have a table of their own, patched when the first block is created. The Take functions
// hand over the results and empty them, and also work after recording has stopped.
std::vector<std::string> g_calls;
bool g_on = false;
// Not touched by starting or stopping a recording, so a setting made beforehand holds for later
// recordings until it is changed.
bool g_moduleTexturesFail = false;
ModuleDraws g_moduleDraws;

//-----------------------------------------------------------------------------
// Who called
//-----------------------------------------------------------------------------

struct Range {
  uintptr_t first, end;
  std::string who;
};
// Address ranges already resolved by Who. The list is not cleared between recordings, and it
// spares the loader queries on nearly every recorded call.
std::vector<Range> g_ranges;

// Turns a code address into a short name for the module that holds it. Known ranges are searched
// first; otherwise the loader is asked, and the answer is stored for the next call from the same
// module. A module that is none of the three special ones goes by its lower-case file name, and an
// address outside any module gives "unknown", which is not stored.
std::string Who(void* returnAddress) {
  const auto at = reinterpret_cast<uintptr_t>(returnAddress);
  for (const Range& r : g_ranges) {
    // The end is exclusive: a module at 0x10000000 with an image size of 0x5000 matches up to
    // 0x10004FFF.
    if (at >= r.first && at < r.end) return r.who;
  }
  HMODULE module = nullptr;
  // The flags make the call take an address instead of a name and leave the module's reference
  // count alone, so no FreeLibrary is owed and recording does not keep a module loaded.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(returnAddress), &module)) {
    return "unknown";
  }
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  std::string name = path;
  const size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // Lower case here is what lets the comparisons below match however the file name is written on
  // disk.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string who = name;
  if (name == "kestrovan.asi") who = "module";
  else if (name == "d3dx9_43.dll") who = "d3dx";
  else if (module == GetModuleHandleA(nullptr)) who = "game";
  // A module handle is the address its image is mapped at, so its headers can be read in place;
  // SizeOfImage gives the length of the whole mapping.
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
  const auto first = reinterpret_cast<uintptr_t>(module);
  g_ranges.push_back({first, first + nt->OptionalHeader.SizeOfImage, who});
  return who;
}

// Appends one line, the caller's name, a space and the formatted text, such as "module
// SetRenderState 7 1". The text is cut at 511 characters, so the hooks that write vertex lists
// build their lines as strings and append them directly. The attribute has the compiler check the
// arguments against the format.
void Record(void* returnAddress, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Record(void* returnAddress, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_calls.push_back(Who(returnAddress) + " " + line);
}

// Must be expanded in the hook itself: there it gives the address in the code that called the
// device, whereas in a helper it would give an address inside the hook.
#define CALLER __builtin_return_address(0)

//-----------------------------------------------------------------------------
// Patched tables
//-----------------------------------------------------------------------------

IDirect3DDevice9Vtbl* g_deviceTable = nullptr;
// Hooks forward through this copy. Calling through the device's own table would enter the hook
// again and recurse without end.
IDirect3DDevice9Vtbl g_device;  // the original entries
// Null until a block has been seen in the current recording; this also tells StopDeviceRecording
// whether there is a block table to restore.
IDirect3DStateBlock9Vtbl* g_blockTable = nullptr;
IDirect3DStateBlock9Vtbl g_block;

// Replaces a whole method table in place, which affects every object that shares it. The page is
// made writable for the copy and then gets its former protection back. Entries without a hook are
// rewritten with the value they had.
template <class Table>
void WriteTable(Table* table, const Table& entries) {
  DWORD old = 0;
  VirtualProtect(table, sizeof(Table), PAGE_READWRITE, &old);
  std::memcpy(static_cast<void*>(table), &entries, sizeof(Table));
  VirtualProtect(table, sizeof(Table), old, &old);
  FlushInstructionCache(GetCurrentProcess(), table, sizeof(Table));
}

// State blocks

HRESULT WINAPI BlockCapture(IDirect3DStateBlock9* self) {
  Record(CALLER, "StateBlock.Capture");
  return g_block.Capture(self);
}
HRESULT WINAPI BlockApply(IDirect3DStateBlock9* self) {
  Record(CALLER, "StateBlock.Apply");
  return g_block.Apply(self);
}
// Released first, because the remaining count is part of the line. The block may be gone
// afterwards, so self is not used again.
ULONG WINAPI BlockRelease(IDirect3DStateBlock9* self) {
  const ULONG left = g_block.Release(self);
  Record(CALLER, "StateBlock.Release %lu", left);
  return left;
}

// Patches the table of the first block created and returns early for later ones. Without that
// check a second pass would save the hooks as the originals, and each hook would then call itself.
void PatchBlockTable(IDirect3DStateBlock9* block) {
  if (g_blockTable != nullptr || block == nullptr) return;
  g_blockTable = const_cast<IDirect3DStateBlock9Vtbl*>(block->lpVtbl);
  // The originals must be saved before the table is written, since the hooks forward through this
  // copy from then on.
  g_block = *g_blockTable;
  IDirect3DStateBlock9Vtbl patched = g_block;
  patched.Capture = &BlockCapture;
  patched.Apply = &BlockApply;
  patched.Release = &BlockRelease;
  WriteTable(g_blockTable, patched);
}

// The device

HRESULT WINAPI DevSetRenderState(IDirect3DDevice9* self, D3DRENDERSTATETYPE state, DWORD value) {
  Record(CALLER, "SetRenderState %d %lu", state, value);
  return g_device.SetRenderState(self, state, value);
}
HRESULT WINAPI DevGetRenderState(IDirect3DDevice9* self, D3DRENDERSTATETYPE state, DWORD* value) {
  Record(CALLER, "GetRenderState %d", state);
  return g_device.GetRenderState(self, state, value);
}
HRESULT WINAPI DevSetTextureStageState(IDirect3DDevice9* self, DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                       DWORD value) {
  Record(CALLER, "SetTextureStageState %lu %d %lu", stage, type, value);
  return g_device.SetTextureStageState(self, stage, type, value);
}
HRESULT WINAPI DevSetSamplerState(IDirect3DDevice9* self, DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  Record(CALLER, "SetSamplerState %lu %d %lu", sampler, type, value);
  return g_device.SetSamplerState(self, sampler, type, value);
}
HRESULT WINAPI DevSetTexture(IDirect3DDevice9* self, DWORD stage, IDirect3DBaseTexture9* texture) {
  Record(CALLER, "SetTexture %lu %s", stage, texture != nullptr ? "texture" : "null");
  return g_device.SetTexture(self, stage, texture);
}
HRESULT WINAPI DevSetFVF(IDirect3DDevice9* self, DWORD fvf) {
  Record(CALLER, "SetFVF 0x%lX", fvf);
  return g_device.SetFVF(self, fvf);
}
HRESULT WINAPI DevSetVertexShader(IDirect3DDevice9* self, IDirect3DVertexShader9* shader) {
  Record(CALLER, "SetVertexShader %s", shader != nullptr ? "shader" : "null");
  return g_device.SetVertexShader(self, shader);
}
HRESULT WINAPI DevSetPixelShader(IDirect3DDevice9* self, IDirect3DPixelShader9* shader) {
  Record(CALLER, "SetPixelShader %s", shader != nullptr ? "shader" : "null");
  return g_device.SetPixelShader(self, shader);
}
HRESULT WINAPI DevSetVertexDeclaration(IDirect3DDevice9* self, IDirect3DVertexDeclaration9* declaration) {
  Record(CALLER, "SetVertexDeclaration");
  return g_device.SetVertexDeclaration(self, declaration);
}
HRESULT WINAPI DevSetStreamSource(IDirect3DDevice9* self, UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                  UINT stride) {
  Record(CALLER, "SetStreamSource %u %u", stream, stride);
  return g_device.SetStreamSource(self, stream, buffer, offset, stride);
}
HRESULT WINAPI DevSetIndices(IDirect3DDevice9* self, IDirect3DIndexBuffer9* indices) {
  Record(CALLER, "SetIndices");
  return g_device.SetIndices(self, indices);
}
HRESULT WINAPI DevSetTransform(IDirect3DDevice9* self, D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  Record(CALLER, "SetTransform %d", type);
  return g_device.SetTransform(self, type, matrix);
}
HRESULT WINAPI DevSetViewport(IDirect3DDevice9* self, const D3DVIEWPORT9* vp) {
  Record(CALLER, "SetViewport %lu %lu", vp->Width, vp->Height);
  return g_device.SetViewport(self, vp);
}
HRESULT WINAPI DevGetViewport(IDirect3DDevice9* self, D3DVIEWPORT9* vp) {
  Record(CALLER, "GetViewport");
  return g_device.GetViewport(self, vp);
}
HRESULT WINAPI DevSetScissorRect(IDirect3DDevice9* self, const RECT* rect) {
  Record(CALLER, "SetScissorRect %ld,%ld,%ld,%ld", rect->left, rect->top, rect->right, rect->bottom);
  return g_device.SetScissorRect(self, rect);
}
HRESULT WINAPI DevClear(IDirect3DDevice9* self, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour,
                        float z, DWORD stencil) {
  Record(CALLER, "Clear");
  return g_device.Clear(self, count, rects, flags, colour, z, stencil);
}
// The original runs first because the new block is needed to find the block table; the out pointer
// is read only after success.
HRESULT WINAPI DevCreateStateBlock(IDirect3DDevice9* self, D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** out) {
  const HRESULT hr = g_device.CreateStateBlock(self, type, out);
  Record(CALLER, "CreateStateBlock %d", type);
  if (SUCCEEDED(hr) && out != nullptr) PatchBlockTable(*out);
  return hr;
}
HRESULT WINAPI DevBeginStateBlock(IDirect3DDevice9* self) {
  Record(CALLER, "BeginStateBlock");
  return g_device.BeginStateBlock(self);
}
// A recorded block's Capture, Apply and Release are written down as a made one's.
HRESULT WINAPI DevEndStateBlock(IDirect3DDevice9* self, IDirect3DStateBlock9** out) {
  const HRESULT hr = g_device.EndStateBlock(self, out);
  Record(CALLER, "EndStateBlock");
  if (SUCCEEDED(hr) && out != nullptr) PatchBlockTable(*out);
  return hr;
}
HRESULT WINAPI DevCreateTexture(IDirect3DDevice9* self, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture9** out, HANDLE* shared) {
  Record(CALLER, "CreateTexture %u %u %u %lu %d %d", w, h, levels, usage, format, pool);
  // The request is already written down at this point, so a refused texture still shows in the
  // list. The original is not called, and the out pointer is cleared as for a failed creation.
  // Other callers still get their textures.
  if (g_moduleTexturesFail && Who(CALLER) == "module") {
    if (out != nullptr) *out = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return g_device.CreateTexture(self, w, h, levels, usage, format, pool, out, shared);
}
HRESULT WINAPI DevDrawPrimitive(IDirect3DDevice9* self, D3DPRIMITIVETYPE type, UINT start, UINT count) {
  Record(CALLER, "DrawPrimitive %d %u", type, count);
  return g_device.DrawPrimitive(self, type, start, count);
}
// The overlay's layout (28 bytes, 16-bit indices) is written out triangle by
// triangle as DrawPrimitiveUP's is below: "v=x,y,AARRGGBB,u,v;..." in index order.
std::string VertexList(const void* data, UINT stride, UINT count, const uint16_t* indices);

// A triangle list drawn from buffers: the bound stream 0 and indices read back (from
// the base vertex on), written out as a list drawn from memory is:
// "DrawIndexedPrimitive type count stride vertices v=...".
std::string BufferedList(IDirect3DDevice9* self, D3DPRIMITIVETYPE type, INT base, UINT start, UINT count,
                         UINT* stride) {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  UINT offset = 0;
  *stride = 0;
  std::string list;
  // Asked through the saved entries rather than the live table. Both getters add a reference to
  // the buffer they return, which the releases at the end give back on every path.
  if (SUCCEEDED(g_device.GetStreamSource(self, 0, &vb, &offset, stride)) && vb != nullptr &&
      SUCCEEDED(g_device.GetIndices(self, &ib)) && ib != nullptr) {
    D3DINDEXBUFFER_DESC desc = {};
    void* vertices = nullptr;
    void* indices = nullptr;
    if (type == D3DPT_TRIANGLELIST && *stride == 28 && base >= 0 && offset == 0 && SUCCEEDED(IDirect3DIndexBuffer9_GetDesc(ib, &desc)) &&
        desc.Format == D3DFMT_INDEX16 && SUCCEEDED(IDirect3DVertexBuffer9_Lock(vb, 0, 0, &vertices, D3DLOCK_READONLY))) {
      if (SUCCEEDED(IDirect3DIndexBuffer9_Lock(ib, 0, 0, &indices, D3DLOCK_READONLY))) {
        // The base vertex is a byte offset here: base 4 with stride 28 skips 112 bytes. The start
        // index is added to a 16-bit pointer, so start 6 skips 12 bytes. Two triangles give a
        // count of 6 indices.
        list = VertexList(static_cast<const uint8_t*>(vertices) + static_cast<size_t>(base) * *stride, *stride, count * 3,
                          static_cast<const uint16_t*>(indices) + start);
        IDirect3DIndexBuffer9_Unlock(ib);
      }
      IDirect3DVertexBuffer9_Unlock(vb);
    }
  }
  if (vb != nullptr) IDirect3DVertexBuffer9_Release(vb);
  if (ib != nullptr) IDirect3DIndexBuffer9_Release(ib);
  return list;
}

// For the module the totals are raised and the vertices written out; other callers get a short
// line with type and count only. The list brings its own leading space, so two triangles over four
// vertices read "module DrawIndexedPrimitive 4 2 28 4 v=...".
HRESULT WINAPI DevDrawIndexedPrimitive(IDirect3DDevice9* self, D3DPRIMITIVETYPE type, INT base, UINT minIndex,
                                       UINT vertices, UINT start, UINT count) {
  const std::string who = Who(CALLER);
  if (who == "module") {
    g_moduleDraws.vertices += vertices;
    g_moduleDraws.triangles += count;
    ++g_moduleDraws.calls;
    UINT stride = 0;
    const std::string list = BufferedList(self, type, base, start, count, &stride);
    g_calls.push_back(who + " DrawIndexedPrimitive " + std::to_string(type) + " " + std::to_string(count) + " " +
                      std::to_string(stride) + " " + std::to_string(vertices) + list);
  } else {
    Record(CALLER, "DrawIndexedPrimitive %d %u", type, count);
  }
  return g_device.DrawIndexedPrimitive(self, type, base, minIndex, vertices, start, count);
}

// Unlike the buffered draw, this writes the long line for every caller, but still counts only the
// module's draws. The vertices are already in memory, so nothing has to be locked.
HRESULT WINAPI DevDrawIndexedPrimitiveUP(IDirect3DDevice9* self, D3DPRIMITIVETYPE type, UINT minIndex,
                                         UINT vertices, UINT count, const void* indices, D3DFORMAT indexFormat,
                                         const void* data, UINT stride) {
  const std::string who = Who(CALLER);
  if (who == "module") {
    g_moduleDraws.vertices += vertices;
    g_moduleDraws.triangles += count;
    ++g_moduleDraws.calls;
  }
  std::string list;
  if (type == D3DPT_TRIANGLELIST && stride == 28 && indexFormat == D3DFMT_INDEX16) {
    list = VertexList(data, stride, count * 3, static_cast<const uint16_t*>(indices));
  }
  g_calls.push_back(who + " DrawIndexedPrimitiveUP " + std::to_string(type) + " " + std::to_string(count) +
                    " " + std::to_string(stride) + " " + std::to_string(vertices) + list);
  return g_device.DrawIndexedPrimitiveUP(self, type, minIndex, vertices, count, indices, indexFormat, data, stride);
}

// Writes one entry per index, so a vertex shared by two triangles appears twice. With null indices
// the vertices are taken in memory order.
std::string VertexList(const void* data, UINT stride, UINT count, const uint16_t* indices) {
  std::string list = " v=";
  list.reserve(count * 40);
  char one[96];
  for (UINT i = 0; i < count; ++i) {
    const auto* v = reinterpret_cast<const uint8_t*>(data) + (indices != nullptr ? indices[i] : i) * stride;
    float x, y, z, rhw, tu, tv;
    uint32_t colour;
    // Copied byte by byte into locals, so the vertex data needs no particular alignment or type.
    // The seven 4-byte fields fill the 28 bytes exactly, which is why callers check the stride
    // first.
    std::memcpy(&x, v, 4);
    std::memcpy(&y, v + 4, 4);
    std::memcpy(&z, v + 8, 4);
    std::memcpy(&rhw, v + 12, 4);
    std::memcpy(&colour, v + 16, 4);
    std::memcpy(&tu, v + 20, 4);
    std::memcpy(&tv, v + 24, 4);
    // In eighths of a texel of the module's atlas (1024 x 2048).
    std::snprintf(one, sizeof one, "%s%.3f,%.3f,%08X,%.0f,%.0f", i ? ";" : "", x, y, colour, tu * 1024.0f * 8,
                  tv * 2048.0f * 8);
    list += one;
    // The expected depth is 0 and the expected rhw 1, so neither is printed; a vertex that differs
    // in either one is marked instead.
    if (z != 0.0f || rhw != 1.0f) list += "!zrhw";
  }
  return list;
}

// Vertices of the overlay's layout (XYZRHW | DIFFUSE | TEX1, 28 bytes) are written
// out: "v=x,y,AARRGGBB,u,v;..." (u, v in eighths of a texel of a 1024-texel
// texture); other layouts only by count.
HRESULT WINAPI DevDrawPrimitiveUP(IDirect3DDevice9* self, D3DPRIMITIVETYPE type, UINT count, const void* data,
                                  UINT stride) {
  // Two triangles need 6 vertices as a list but 4 as a strip or fan. Points and lines give 0 and
  // so get no vertex list. These draws are not added to the module's totals, which cover indexed
  // draws only.
  const UINT vertices = type == D3DPT_TRIANGLELIST                                  ? count * 3
                        : type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN ? count + 2
                                                                                    : 0;
  const std::string list = stride == 28 && vertices > 0 ? VertexList(data, stride, vertices, nullptr) : "";
  g_calls.push_back(Who(CALLER) + " DrawPrimitiveUP " + std::to_string(type) + " " + std::to_string(count) + " " +
                    std::to_string(stride) + list);
  return g_device.DrawPrimitiveUP(self, type, count, data, stride);
}

}  // namespace

bool StartDeviceRecording(void* nativeDevice) {
  // A second start without a stop would save the hooks as the originals, so it is refused, as is a
  // null device.
  if (g_on || nativeDevice == nullptr) return false;
  auto* device = static_cast<IDirect3DDevice9*>(nativeDevice);
  g_deviceTable = const_cast<IDirect3DDevice9Vtbl*>(device->lpVtbl);
  // Saved before the table is written, because a hook may be entered as soon as the patched table
  // is in place.
  g_device = *g_deviceTable;
  IDirect3DDevice9Vtbl patched = g_device;
  patched.SetRenderState = &DevSetRenderState;
  patched.GetRenderState = &DevGetRenderState;
  patched.SetTextureStageState = &DevSetTextureStageState;
  patched.SetSamplerState = &DevSetSamplerState;
  patched.SetTexture = &DevSetTexture;
  patched.SetFVF = &DevSetFVF;
  patched.SetVertexShader = &DevSetVertexShader;
  patched.SetPixelShader = &DevSetPixelShader;
  patched.SetVertexDeclaration = &DevSetVertexDeclaration;
  patched.SetStreamSource = &DevSetStreamSource;
  patched.SetIndices = &DevSetIndices;
  patched.SetTransform = &DevSetTransform;
  patched.SetViewport = &DevSetViewport;
  patched.GetViewport = &DevGetViewport;
  patched.SetScissorRect = &DevSetScissorRect;
  patched.Clear = &DevClear;
  patched.CreateStateBlock = &DevCreateStateBlock;
  patched.BeginStateBlock = &DevBeginStateBlock;
  patched.EndStateBlock = &DevEndStateBlock;
  patched.CreateTexture = &DevCreateTexture;
  patched.DrawPrimitive = &DevDrawPrimitive;
  patched.DrawIndexedPrimitive = &DevDrawIndexedPrimitive;
  patched.DrawPrimitiveUP = &DevDrawPrimitiveUP;
  patched.DrawIndexedPrimitiveUP = &DevDrawIndexedPrimitiveUP;
  WriteTable(g_deviceTable, patched);
  // Lines and totals nobody took from an earlier recording are dropped here, so results must be
  // taken before the next start.
  g_calls.clear();
  g_moduleDraws = {};
  g_on = true;
  return true;
}

// Does nothing when recording is off, so it can be called at any time. The recorded lines stay
// until they are taken.
void StopDeviceRecording() {
  if (!g_on) return;
  WriteTable(g_deviceTable, g_device);
  if (g_blockTable != nullptr) WriteTable(g_blockTable, g_block);
  g_deviceTable = nullptr;
  // Back to null, so the first block created in the next recording is patched again.
  g_blockTable = nullptr;
  g_on = false;
}

bool DeviceRecording() { return g_on; }

// Goes into the same list as the device calls, which keeps the line in order between them. Dropped
// while recording is off.
void RecordModuleLine(const std::string& line) {
  if (g_on) g_calls.push_back("module " + line);
}

void SetModuleTexturesFail(bool fail) { g_moduleTexturesFail = fail; }

ModuleDraws TakeModuleDraws() {
  const ModuleDraws draws = g_moduleDraws;
  g_moduleDraws = {};
  return draws;
}

// The swap hands the lines over without copying them and leaves the shared list empty for the
// calls that follow.
std::vector<std::string> TakeDeviceCalls() {
  std::vector<std::string> calls;
  calls.swap(g_calls);
  return calls;
}

}  // namespace kestrovan::bench
