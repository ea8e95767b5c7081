// Stand-in for GTA San Andreas 1.0 (gta_sa.exe) on the bench.
// - Image: a bss-like read-write-execute section that covers the real game's fixed
//   addresses; the cells, routines and event call sites are laid out there at start.
// - Window and Direct3D 9 device, as the game has them.
// - ASI loading: every *.asi of a folder, alphabetical, like an ASI loader.
// - Commands on stdin, one reply line each on stdout (see Dispatch).
// - Frame timing: what the module adds to the two per-frame events.
// - Event log shared by the game's callees and the module's trace export.
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

#include "game/crc32.h"
#include "game/device_recorder.h"
#include "game/standin_layout.h"
#include "game/standin_login.h"
#include "game/standin_overlay.h"
#include "game/standin_gl_renderer.h"
#include "game/standin_imgui.h"
#include "game/standin_scene.h"

using namespace kestrovan::bench;

// The game's image area: uninitialised, so the file stays small.
asm(".section .gta,\"bwx\"\n"
    ".globl _gta_image\n"
    "_gta_image: .space 0xA00000\n"
    ".text\n");
extern "C" uint8_t gta_image[];
constexpr uint32_t kGtaImageSize = 0xA00000;

namespace {

//-----------------------------------------------------------------------------
// The game's own cells (GTA San Andreas 1.0). Written here independently of the
// module's table, so a wrong address on either side shows up in the tests.
//-----------------------------------------------------------------------------

constexpr uint32_t kFrameCounter = 0xB7CB4C;
constexpr uint32_t kRwSkeleton = 0xC17040;  // RsGlobal: +0x00 app name, +0x14 platform block
constexpr uint32_t kWindowHandle = 0xC97C1C;
constexpr uint32_t kKeyboardStates[] = {0xB72F20, 0xB73190};  // current, previous
constexpr uint32_t kEscWordOffset = 0x218;
constexpr uint32_t kGetDevice = 0x7F9D50;
constexpr uint32_t kResetMouse = 0x541BD0;
constexpr uint32_t kIsWorldReady = 0x56E210;
constexpr uint32_t kPauseMenuCall = 0x53BF44;
// Cells that only need to exist (paused, menu input, mouse, render-state cache,
// pause-menu state); listed so the start-up check covers them.
constexpr uint32_t kPlainCells[] = {0xB7CB49, 0xBA6800, 0xB73418, 0xB73420, 0xB73424, 0xB73428,
                                    0x8E2440, 0x8E2450, 0xBA67A4, 0xB72CA0, 0xBA677B};

template <class T>
T& Cell(uint32_t address) {
  return *reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

//-----------------------------------------------------------------------------
// Event log
//-----------------------------------------------------------------------------

std::vector<std::string> g_log;

// Set once the game's own objects are being destroyed (the process is ending):
// from then on lines go only to the exit log.
bool g_logGone = false;

// "exitlog PATH": every log line from then on is also appended to the file at once,
// so what a module writes while the process ends is kept.
char g_exitLogPath[MAX_PATH] = {};

void AppendExitLog(const char* prefix, const char* text) {
  if (g_exitLogPath[0] == '\0') return;
  HANDLE file = CreateFileA(g_exitLogPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, prefix, static_cast<DWORD>(std::strlen(prefix)), &written, nullptr);
  WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
  WriteFile(file, "\n", 1, &written, nullptr);
  CloseHandle(file);
}

void LogEntry(const char* prefix, const char* text) {
  AppendExitLog(prefix, text);
  if (g_logGone) return;
  std::string entry = prefix;
  entry += text;
  std::replace(entry.begin(), entry.end(), '|', '/');  // '|' separates entries in the reply
  std::replace(entry.begin(), entry.end(), '\n', ' ');
  g_log.push_back(std::move(entry));
}

// While frames are timed the callees do nothing, so only the module's work differs
// between the patched and the untouched call.
bool g_quietCallees = false;
bool g_traceQuiet = false;  // "trace quiet"

// The event routines, each with its event's convention: the result tells the
// caller whether the arguments arrived as it pushed them.
uint32_t Answer(uint32_t a, bool argumentsRight) { return argumentsRight ? ExpectedResultAt(a) : 0; }

template <StandinEvent E>
uint32_t __cdecl CdeclCallee(uint32_t a, uint32_t b) {
  if (!g_quietCallees) LogEntry("callee:", kEventNames[static_cast<size_t>(E)]);
  return Answer(a, b == ~a);
}
template <StandinEvent E>
uint32_t __stdcall StdcallCallee(uint32_t a, uint32_t b) {
  if (!g_quietCallees) LogEntry("callee:", kEventNames[static_cast<size_t>(E)]);
  return Answer(a, b == ~a);
}
template <StandinEvent E>
uint32_t __attribute__((thiscall)) ThiscallCallee(const uint32_t* self, uint32_t a) {
  if (!g_quietCallees) LogEntry("callee:", kEventNames[static_cast<size_t>(E)]);
  return Answer(a, self == reinterpret_cast<const uint32_t*>(kGameObjectCell) && *self == kGameObjectMagic);
}

template <StandinEvent E>
const void* CalleeOf() {
  switch (kEventConventions[static_cast<size_t>(E)]) {
    case CallConvention::Cdecl: return reinterpret_cast<const void*>(&CdeclCallee<E>);
    case CallConvention::Stdcall: return reinterpret_cast<const void*>(&StdcallCallee<E>);
    case CallConvention::Thiscall: return reinterpret_cast<const void*>(&ThiscallCallee<E>);
  }
  return nullptr;
}

uint32_t __fastcall PauseMenuCallee(void* menu, void* edx) {
  LogEntry("callee:", kPauseMenuName);
  return PauseMenuRoutine(menu, edx);
}

const void* const kCallees[kStandinEventCount] = {
    CalleeOf<StandinEvent::RendererInitialised>(), CalleeOf<StandinEvent::GameProcess>(),
    CalleeOf<StandinEvent::Drawing>(),             CalleeOf<StandinEvent::DeviceLost>(),
    CalleeOf<StandinEvent::DeviceReset>(),         CalleeOf<StandinEvent::RendererShutdown>(),
};

//-----------------------------------------------------------------------------
// Image layout
//-----------------------------------------------------------------------------

uint32_t ImageFirst() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gta_image)); }
uint32_t ImageEnd() { return ImageFirst() + kGtaImageSize; }

bool Covered(uint32_t address, uint32_t size) {
  return address >= ImageFirst() && address + size <= ImageEnd();
}

// Every address the game lays out or hands to the module must lie in the image.
bool CheckCoverage() {
  bool ok = true;
  auto need = [&](uint32_t address, uint32_t size) {
    if (Covered(address, size)) return;
    std::fprintf(stderr, "gta_sa: address 0x%X..0x%X lies outside the image 0x%X..0x%X\n", address,
                 address + size, ImageFirst(), ImageEnd());
    ok = false;
  };
  need(kGameImageFirst, kGameImageEnd - kGameImageFirst);
  need(kBenchCells, kBenchCellsEnd - kBenchCells);
  for (size_t e = 0; e < kStandinEventCount; ++e) {
    const SiteList list = StandinSitesOf(static_cast<StandinEvent>(e));
    for (size_t i = 0; i < list.count; ++i) need(list.sites[i] - kSiteCallerPrologue, kSiteCallerPrologue + 26);
    need(OtherCallerOf(static_cast<StandinEvent>(e)) - kSiteCallerPrologue, kSiteCallerPrologue + 26);
  }
  need(kFrameCounter, 4);
  need(kRwSkeleton, 0x18);
  need(kWindowHandle, 4);
  for (uint32_t state : kKeyboardStates) need(state + kEscWordOffset, 2);
  need(kGetDevice, 12);
  need(kResetMouse, 7);
  need(kIsWorldReady, 12);
  need(kPauseMenuCall, 6);
  for (uint32_t cell : kPlainCells) need(cell, 4);
  need(kPlatformBlock, 4);
  need(kAppNameText, 32);
  return ok;
}

uint8_t* At(uint32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)); }

// E8 rel32 -> target, then C3: the site can be called as a void() function.
void WriteCallAndReturn(uint32_t site, const void* target) {
  uint8_t* p = At(site);
  const int32_t rel = static_cast<int32_t>(reinterpret_cast<uintptr_t>(target) - (site + 5));
  p[0] = 0xE8;
  std::memcpy(p + 1, &rel, 4);
  p[5] = 0xC3;
}

// The callers of the event routines, one per site and one per other caller.
struct SiteCaller {
  uint32_t site;
  uint32_t cells;  // esp before, result, esp after
};
std::vector<SiteCaller> g_siteCallers;

void Put(uint8_t*& p, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) *p++ = b;
}
void Put32(uint8_t*& p, uint32_t value) {
  std::memcpy(p, &value, 4);
  p += 4;
}

// See StandinSitesOf: the caller around the call instruction at `site`.
void WriteSiteCaller(uint32_t site, StandinEvent event) {
  const uint32_t cells = kSiteCallerCells + 12 * static_cast<uint32_t>(g_siteCallers.size());
  g_siteCallers.push_back({site, cells});
  const CallConvention convention = kEventConventions[static_cast<size_t>(event)];
  uint8_t* p = At(site - kSiteCallerPrologue);
  Put(p, {0x89, 0x25});  // mov [esp before], esp
  Put32(p, cells);
  if (convention == CallConvention::Thiscall) {
    Put(p, {0xB9});  // mov ecx, the game object
    Put32(p, kGameObjectCell);
  } else {
    Put(p, {0x68});  // push ~site
    Put32(p, ~site);
  }
  Put(p, {0x68});  // push site
  Put32(p, site);
  WriteCallAndReturn(site, kCallees[static_cast<size_t>(event)]);
  p = At(site + 5);
  if (convention == CallConvention::Cdecl) Put(p, {0x83, 0xC4, 0x08});  // add esp, 8
  Put(p, {0xA3});  // mov [result], eax
  Put32(p, cells + 4);
  Put(p, {0x89, 0x25});  // mov [esp after], esp
  Put32(p, cells + 8);
  Put(p, {0x8B, 0x25});  // mov esp, [esp before]  (a wrong stack is reported, not crashed on)
  Put32(p, cells);
  Put(p, {0xC3});
}

// inc dword [counter]; (mov eax, [result];) ret
void WriteCountingRoutine(uint32_t address, uint32_t counter, const uint32_t* result) {
  uint8_t* p = At(address);
  *p++ = 0xFF;  // FF 05 xxxxxxxx: INC DWORD PTR [xxxxxxxx]
  *p++ = 0x05;
  std::memcpy(p, &counter, 4);
  p += 4;
  if (result != nullptr) {
    *p++ = 0xA1;  // A1 xxxxxxxx: MOV EAX, [xxxxxxxx]
    std::memcpy(p, result, 4);
    p += 4;
  }
  *p = 0xC3;  // RET
}

void LayOutImage(HWND window) {
  Cell<uint32_t>(kGameObjectCell) = kGameObjectMagic;
  for (size_t e = 0; e < kStandinEventCount; ++e) {
    const auto event = static_cast<StandinEvent>(e);
    const SiteList list = StandinSitesOf(event);
    for (size_t i = 0; i < list.count; ++i) WriteSiteCaller(list.sites[i], event);
    WriteSiteCaller(OtherCallerOf(event), event);
  }
  WriteCallAndReturn(kPauseMenuCall, reinterpret_cast<void*>(&PauseMenuCallee));
  WriteCountingRoutine(kGetDevice, kGetDeviceCalls, &kDeviceCell);
  WriteCountingRoutine(kResetMouse, kResetMouseCalls, nullptr);
  WriteCountingRoutine(kIsWorldReady, kWorldReadyCalls, &kWorldReadyCell);

  std::strcpy(reinterpret_cast<char*>(At(kAppNameText)), "GTA: San Andreas");
  Cell<uint32_t>(kRwSkeleton) = kAppNameText;
  Cell<uint32_t>(kRwSkeleton + 0x14) = kPlatformBlock;
  Cell<uint32_t>(kPlatformBlock) = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  Cell<uint32_t>(kWindowHandle) = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  FlushInstructionCache(GetCurrentProcess(), gta_image, kGtaImageSize);
}

// The first wrong result or stack of a site's call since the last command.
std::string g_callFault;

// A site address runs the site's caller, which must see what a game without mods
// would see; any other address is called as a void() routine.
void CallSite(uint32_t address) {
  for (const SiteCaller& caller : g_siteCallers) {
    if (caller.site != address) continue;
    Cell<uint32_t>(caller.cells + 4) = 0;
    reinterpret_cast<void (*)()>(static_cast<uintptr_t>(address - kSiteCallerPrologue))();
    const uint32_t before = Cell<uint32_t>(caller.cells), result = Cell<uint32_t>(caller.cells + 4),
                   after = Cell<uint32_t>(caller.cells + 8);
    if (g_callFault.empty() && (result != ExpectedResultAt(address) || after != before)) {
      char text[128];
      std::snprintf(text, sizeof text, "call at 0x%X: result 0x%08X (want 0x%08X), stack moved by %d", address,
                    result, ExpectedResultAt(address), static_cast<int>(after - before));
      g_callFault = text;
    }
    return;
  }
  reinterpret_cast<void (*)()>(static_cast<uintptr_t>(address))();
}

//-----------------------------------------------------------------------------
// Window and device
//-----------------------------------------------------------------------------

struct Renderer {
  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS params = {};
};
Renderer g_renderer;
bool g_escHeld = false;

bool CreateRenderer(int width, int height) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = GameWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "Grand theft auto San Andreas";
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
  RECT rect = {0, 0, width, height};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  g_renderer.window = CreateWindowExA(0, wc.lpszClassName, "GTA: San Andreas", WS_OVERLAPPEDWINDOW, 0, 0,
                                      rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                      wc.hInstance, nullptr);
  if (g_renderer.window == nullptr) {
    std::fprintf(stderr, "gta_sa: CreateWindowEx failed (%lu)\n", GetLastError());
    return false;
  }
  ShowWindow(g_renderer.window, SW_SHOW);
  UpdateWindow(g_renderer.window);
  PumpMessages();

  g_renderer.d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (g_renderer.d3d == nullptr) {
    std::fprintf(stderr, "gta_sa: Direct3DCreate9 failed\n");
    return false;
  }
  D3DPRESENT_PARAMETERS& pp = g_renderer.params;
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = g_renderer.window;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  HRESULT hr = g_renderer.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, g_renderer.window,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &g_renderer.device);
  if (FAILED(hr)) {
    std::fprintf(stderr, "gta_sa: CreateDevice failed (0x%08lX)\n", static_cast<unsigned long>(hr));
    return false;
  }
  Cell<uint32_t>(kDeviceCell) = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_renderer.device));
  return true;
}

// The last presented frame, copied out of the back buffer right before Present
// (with the discard swap effect the back buffer holds nothing useful afterwards).
IDirect3DSurface9* g_lastFrame = nullptr;
IDirect3DTexture9* g_gameTexture = nullptr;  // the game's own texture at stage 0 ("gamestate on")
IDirect3DVertexBuffer9* g_gameVertices = nullptr;  // and its buffers, stream 0 and the indices
IDirect3DIndexBuffer9* g_gameIndices = nullptr;
constexpr UINT kGameStride = 24;

void ReleaseRenderer() {
  StopDeviceRecording();
  if (g_gameTexture != nullptr) g_gameTexture->Release();
  g_gameTexture = nullptr;
  if (g_gameVertices != nullptr) g_gameVertices->Release();
  g_gameVertices = nullptr;
  if (g_gameIndices != nullptr) g_gameIndices->Release();
  g_gameIndices = nullptr;
  if (g_lastFrame != nullptr) g_lastFrame->Release();
  g_lastFrame = nullptr;
  Cell<uint32_t>(kDeviceCell) = 0;
  if (g_renderer.device != nullptr) g_renderer.device->Release();
  if (g_renderer.d3d != nullptr) g_renderer.d3d->Release();
  // The window goes with the process: destroying it waits ~2 s for a window
  // manager under a bare X server.
  g_renderer = {};
}

//-----------------------------------------------------------------------------
// The game's own device state around the drawing event: set to values the overlay
// does not use before it (and its own vertex and index buffers bound), read back
// after it ("gamestate on").
//-----------------------------------------------------------------------------

struct StateValue {
  int kind;  // 0 render state, 1 texture stage 0, 2 sampler 0, 3 texture stage 1
  DWORD type;
  DWORD value;
};
// Each state the overlay sets has a value of the game's here that the overlay does
// not use, so a state the overlay does not give back shows as a mismatch.
constexpr StateValue kGameStates[] = {
    {0, D3DRS_ZENABLE, D3DZB_TRUE},         {0, D3DRS_ZWRITEENABLE, TRUE},
    {0, D3DRS_LIGHTING, TRUE},              {0, D3DRS_FOGENABLE, TRUE},
    {0, D3DRS_CULLMODE, D3DCULL_CW},        {0, D3DRS_ALPHATESTENABLE, TRUE},
    {0, D3DRS_ALPHABLENDENABLE, FALSE},     {0, D3DRS_SRCBLEND, D3DBLEND_ONE},
    {0, D3DRS_DESTBLEND, D3DBLEND_ZERO},    {0, D3DRS_SCISSORTESTENABLE, FALSE},
    {0, D3DRS_SHADEMODE, D3DSHADE_FLAT},    {0, D3DRS_ALPHAREF, 0x40},
    {0, D3DRS_ZFUNC, D3DCMP_LESS},          {0, D3DRS_COLORWRITEENABLE, 0x7},
    {0, D3DRS_STENCILENABLE, TRUE},         {0, D3DRS_FILLMODE, D3DFILL_WIREFRAME},
    {0, D3DRS_BLENDOP, D3DBLENDOP_MAX},     {0, D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
    {0, D3DRS_SRGBWRITEENABLE, TRUE},
    {1, D3DTSS_COLOROP, D3DTOP_ADD},        {1, D3DTSS_COLORARG1, D3DTA_CURRENT},
    {1, D3DTSS_COLORARG2, D3DTA_TFACTOR},   {1, D3DTSS_ALPHAOP, D3DTOP_ADD},
    {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},   {1, D3DTSS_ALPHAARG2, D3DTA_TFACTOR},
    {1, D3DTSS_TEXCOORDINDEX, 1},
    {2, D3DSAMP_MINFILTER, D3DTEXF_POINT},  {2, D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    {2, D3DSAMP_MIPFILTER, D3DTEXF_POINT},  {2, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
    {2, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR},
    {3, D3DTSS_COLOROP, D3DTOP_MODULATE},   {3, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
};
// Put back to Direct3D's defaults once checked: they would change the next frame's
// clear and the game's scene (not what is checked).
constexpr StateValue kDefaultsAfterCheck[] = {
    {0, D3DRS_COLORWRITEENABLE, 0xF},       {0, D3DRS_STENCILENABLE, FALSE},
    {0, D3DRS_FILLMODE, D3DFILL_SOLID},     {0, D3DRS_SRGBWRITEENABLE, FALSE},
    {0, D3DRS_BLENDOP, D3DBLENDOP_ADD},     {0, D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {1, D3DTSS_COLOROP, D3DTOP_MODULATE},   {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {1, D3DTSS_COLORARG2, D3DTA_CURRENT},   {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},   {1, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    {1, D3DTSS_TEXCOORDINDEX, 0},
    {3, D3DTSS_COLOROP, D3DTOP_DISABLE},    {3, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
};

void SetStates(IDirect3DDevice9* device, const StateValue* states, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const StateValue& s = states[i];
    if (s.kind == 0) device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.type), s.value);
    if (s.kind == 1 || s.kind == 3) {
      device->SetTextureStageState(s.kind == 1 ? 0 : 1, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), s.value);
    }
    if (s.kind == 2) device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(s.type), s.value);
  }
}
constexpr DWORD kGameFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t kStateCacheFirst = 0x8E2440;  // the five cells the game keeps device state in

bool g_gameStates = false;
uint32_t g_statesChecked = 0;
std::string g_stateMismatches;
uint32_t g_viewportWidth = 0, g_viewportHeight = 0;  // 0: the whole back buffer

void SetGameStates(IDirect3DDevice9* device) {
  SetStates(device, kGameStates, std::size(kGameStates));
  device->SetFVF(kGameFvf);
  if (g_gameTexture == nullptr) device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &g_gameTexture, nullptr);
  device->SetTexture(0, g_gameTexture);
  // The game's own buffers are bound when the overlay draws, as in the real game.
  if (g_gameVertices == nullptr) {
    device->CreateVertexBuffer(96, 0, kGameFvf, D3DPOOL_MANAGED, &g_gameVertices, nullptr);
  }
  if (g_gameIndices == nullptr) device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &g_gameIndices, nullptr);
  device->SetStreamSource(0, g_gameVertices, 0, kGameStride);
  device->SetIndices(g_gameIndices);
  for (uint32_t i = 0; i < 5; ++i) Cell<uint32_t>(kStateCacheFirst + i * 4) = 0x100 + i;
}

void CheckGameStates(IDirect3DDevice9* device) {
  auto mismatch = [](const char* what, DWORD type, DWORD want, DWORD have) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%s %lu=%lu want %lu", g_stateMismatches.empty() ? "" : ",", what, type,
                  have, want);
    g_stateMismatches += text;
  };
  for (const StateValue& s : kGameStates) {
    DWORD have = 0xDEADBEEF;
    if (s.kind == 0) device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.type), &have);
    if (s.kind == 1 || s.kind == 3) {
      device->GetTextureStageState(s.kind == 1 ? 0 : 1, static_cast<D3DTEXTURESTAGESTATETYPE>(s.type), &have);
    }
    if (s.kind == 2) device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(s.type), &have);
    ++g_statesChecked;
    if (have != s.value) {
      mismatch(s.kind == 0 ? "rs" : s.kind == 1 ? "tss" : s.kind == 2 ? "samp" : "tss1", s.type, s.value, have);
    }
  }
  SetStates(device, kDefaultsAfterCheck, std::size(kDefaultsAfterCheck));
  DWORD fvf = 0;
  device->GetFVF(&fvf);
  ++g_statesChecked;
  if (fvf != kGameFvf) mismatch("fvf", 0, kGameFvf, fvf);
  IDirect3DBaseTexture9* texture = nullptr;
  device->GetTexture(0, &texture);
  ++g_statesChecked;
  if (texture != g_gameTexture) mismatch("texture", 0, 1, 0);
  if (texture != nullptr) texture->Release();
  IDirect3DVertexBuffer9* vertices = nullptr;
  UINT offset = 0, stride = 0;
  device->GetStreamSource(0, &vertices, &offset, &stride);
  ++g_statesChecked;
  if (vertices != g_gameVertices || stride != kGameStride) mismatch("stream", 0, kGameStride, stride);
  if (vertices != nullptr) vertices->Release();
  IDirect3DIndexBuffer9* indices = nullptr;
  device->GetIndices(&indices);
  ++g_statesChecked;
  if (indices != g_gameIndices) mismatch("indices", 0, 1, 0);
  if (indices != nullptr) indices->Release();
}

// A block recorded around the kind of states a 2-D overlay sets, as a Dear ImGui
// back end's: shaders, 19 render states, the FVF, texture 0, seven states of stage
// 0 and two of stage 1, five of sampler 0, stream source 0 and the indices.
IDirect3DStateBlock9* RecordOverlayKindOfBlock(IDirect3DDevice9* device) {
  if (FAILED(device->BeginStateBlock())) return nullptr;
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  for (const D3DRENDERSTATETYPE rs :
       {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_LIGHTING, D3DRS_FOGENABLE, D3DRS_CULLMODE, D3DRS_ALPHATESTENABLE,
        D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_SCISSORTESTENABLE, D3DRS_SHADEMODE,
        D3DRS_FILLMODE, D3DRS_BLENDOP, D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_STENCILENABLE,
        D3DRS_COLORWRITEENABLE, D3DRS_SRGBWRITEENABLE}) {
    DWORD value = 0;
    device->GetRenderState(rs, &value);
    device->SetRenderState(rs, value);
  }
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetTexture(0, nullptr);
  for (const D3DTEXTURESTAGESTATETYPE t : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,
                                           D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX}) {
    device->SetTextureStageState(0, t, 0);
  }
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  for (const D3DSAMPLERSTATETYPE t :
       {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER, D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV}) {
    device->SetSamplerState(0, t, 1);
  }
  device->SetStreamSource(0, nullptr, 0, 28);
  device->SetIndices(nullptr);
  IDirect3DStateBlock9* block = nullptr;
  if (FAILED(device->EndStateBlock(&block))) return nullptr;
  return block;
}

// Time spent inside the drawing event's call, for the frame-cost figures.
LARGE_INTEGER g_drawTicks = {};

bool CaptureBackBuffer();
// Frames presented and copied for png; long roads that look at no picture turn
// both off ("lean"), the drawing event still runs inside the scene.
bool g_captureFrames = true;
bool g_presentFrames = true;
// What the world-ready routine (0x56E210) answers from the next frame on.
uint32_t g_worldReady = 1;
// The device is drained (an event query waited on, untimed) before the timed
// drawing event, so what is timed is the module's own work and not Wine's wait for
// the previous frame.
bool g_drainBeforeDrawing = false;

void DrainDevice(IDirect3DDevice9* device) {
  IDirect3DQuery9* query = nullptr;
  if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)) || query == nullptr) return;
  query->Issue(D3DISSUE_END);
  while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
  }
  query->Release();
}

void RunFrame() {
  AdvanceFrameClock();
  if (g_escHeld) {
    for (uint32_t state : kKeyboardStates) Cell<uint16_t>(state + kEscWordOffset) = 0xFF;
  }
  ++Cell<uint32_t>(kFrameCounter);
  Cell<uint32_t>(kWorldReadyCell) = g_worldReady;
  CallSite(kGameProcessSites[0]);
  IDirect3DDevice9* device = g_renderer.device;
  if (g_presentFrames) device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
  device->BeginScene();
  if (g_viewportWidth != 0) {
    D3DVIEWPORT9 vp = {0, 0, g_viewportWidth, g_viewportHeight, 0.0f, 1.0f};
    device->SetViewport(&vp);
  }
  DrawGameScene(device);
  if (g_gameStates) SetGameStates(device);
  if (g_drainBeforeDrawing) DrainDevice(device);
  LARGE_INTEGER before, after;
  QueryPerformanceCounter(&before);
  CallSite(kDrawingSites[0]);
  QueryPerformanceCounter(&after);
  g_drawTicks.QuadPart += after.QuadPart - before.QuadPart;
  if (g_gameStates) CheckGameStates(device);
  device->EndScene();
  if (g_captureFrames) CaptureBackBuffer();
  if (g_presentFrames) device->Present(nullptr, nullptr, nullptr, nullptr);
  PumpMessages();
}

//-----------------------------------------------------------------------------
// Frame cost
//-----------------------------------------------------------------------------

double MicrosecondsBetween(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  static const double perTick = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1e6 / static_cast<double>(frequency.QuadPart);
  }();
  return static_cast<double>(to.QuadPart - from.QuadPart) * perTick;
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

// Waits until `deadline`, sleeping while more than two milliseconds remain.
void WaitUntil(const LARGE_INTEGER& deadline) {
  for (double left = MicrosecondsBetween(Now(), deadline); left > 0; left = MicrosecondsBetween(Now(), deadline)) {
    if (left > 2000) Sleep(1);
  }
}

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// Runs `frames` game frames, each `spacingUs` after the previous one starts (0 =
// back to back), and times the frame's two events at their patched call sites
// (the module and the game's callee) and at the untouched other call sites of
// the same callees (the callee alone). What the module adds to a frame is the
// difference. "OK frames=N median=.. p99=.. max=.. over500=N worst=FRAME
// base=.. [spikes=FRAME:US,...]" in microseconds; worst is the frame's index.
std::string TimeFrames(uint32_t frames, uint32_t spacingUs) {
  if (frames == 0 || frames > 1000000) return "ERR bad frame count";
  std::vector<double> added, base;
  added.reserve(frames);
  base.reserve(frames);
  g_quietCallees = true;
  const uint32_t gameProcess = kGameProcessSites[0], drawing = kDrawingSites[0];
  const uint32_t gameProcessCallee = OtherCallerOf(StandinEvent::GameProcess);
  const uint32_t drawingCallee = OtherCallerOf(StandinEvent::Drawing);
  IDirect3DDevice9* device = g_renderer.device;
  LARGE_INTEGER next = Now();
  const LONGLONG spacingTicks = [&] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart * spacingUs / 1000000;
  }();
  for (uint32_t i = 0; i < frames; ++i) {
    AdvanceFrameClock();
    ++Cell<uint32_t>(kFrameCounter);
    Cell<uint32_t>(kWorldReadyCell) = 1;
    const LARGE_INTEGER t0 = Now();
    CallSite(gameProcess);
    const LARGE_INTEGER t1 = Now();
    device->BeginScene();
    const LARGE_INTEGER t2 = Now();
    CallSite(drawing);
    const LARGE_INTEGER t3 = Now();
    device->EndScene();
    const LARGE_INTEGER t4 = Now();
    CallSite(gameProcessCallee);
    CallSite(drawingCallee);
    const LARGE_INTEGER t5 = Now();
    const double withModule = MicrosecondsBetween(t0, t1) + MicrosecondsBetween(t2, t3);
    const double alone = MicrosecondsBetween(t4, t5);
    added.push_back(withModule - alone);
    base.push_back(alone);
    PumpMessages();
    if (spacingUs != 0) {
      next.QuadPart += spacingTicks;
      WaitUntil(next);
    }
  }
  g_quietCallees = false;
  const size_t worst = static_cast<size_t>(std::max_element(added.begin(), added.end()) - added.begin());
  const size_t over = static_cast<size_t>(std::count_if(added.begin(), added.end(), [](double us) { return us > 500; }));
  const double maxUs = added[worst];
  // The frames above 0.5 ms, the first ten: a cost the module's design brings
  // comes back at its period, one from outside does not.
  std::string spikes;
  for (size_t i = 0, listed = 0; i < added.size() && listed < 10; ++i) {
    if (added[i] <= 500) continue;
    spikes += (listed++ ? "," : "") + std::to_string(i) + ":" + Fixed(added[i]);
  }
  std::sort(added.begin(), added.end());
  std::sort(base.begin(), base.end());
  auto at = [](const std::vector<double>& sorted, double q) {
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))];
  };
  return "OK frames=" + std::to_string(frames) + " median=" + Fixed(at(added, 0.5)) + " p99=" +
         Fixed(at(added, 0.99)) + " max=" + Fixed(maxUs) + " over500=" + std::to_string(over) +
         " worst=" + std::to_string(worst) + " base=" + Fixed(at(base, 0.5)) +
         (spikes.empty() ? "" : " spikes=" + spikes);
}

// The time one call site takes, in microseconds ("OK US").
std::string TimeCall(uint32_t site) {
  const LARGE_INTEGER t0 = Now();
  CallSite(site);
  return "OK " + Fixed(MicrosecondsBetween(t0, Now()));
}

//-----------------------------------------------------------------------------
// ASI modules
//-----------------------------------------------------------------------------

bool g_noD3dx = false;  // --no-d3dx: the module finds no d3dx9_43.dll

struct LoadedModule {
  std::string name;
  HMODULE handle;
};
std::vector<LoadedModule> g_modules;

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Loads one module; on failure the text says why.
bool LoadModule(const std::string& path, std::string* why) {
  // Wide: an installation folder may be longer than the ANSI calls take.
  HMODULE handle = LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
  if (handle == nullptr) {
    *why = FileName(path) + ":" + std::to_string(GetLastError());
    return false;
  }
  g_modules.push_back({FileName(path), handle});
  // The module reads the bench clock from its first instruction on.
  if (BenchClockEnabled() && _stricmp(FileName(path).c_str(), "Kestrovan.asi") == 0) RedirectTickCount(handle);
  if (g_noD3dx && _stricmp(FileName(path).c_str(), "Kestrovan.asi") == 0) HideD3dxFrom(handle);
  return true;
}

// Every *.asi of the folder, in alphabetical order (ignoring case).
std::string LoadAsiFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const std::string pattern = folder + "\\*.asi";
  HANDLE search = FindFirstFileW(std::wstring(pattern.begin(), pattern.end()).c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        std::string name;
        for (const wchar_t* c = found.cFileName; *c != 0; ++c) name.push_back(static_cast<char>(*c));
        names.push_back(name);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  std::string loaded, failed;
  for (const std::string& name : names) {
    std::string why;
    if (LoadModule(folder + "\\" + name, &why)) {
      loaded += (loaded.empty() ? "" : ",") + name;
    } else {
      failed += (failed.empty() ? "" : ",") + why;
    }
  }
  return "loaded=" + loaded + " failed=" + failed;
}

//-----------------------------------------------------------------------------
// Commands
//-----------------------------------------------------------------------------

bool ParseNumber(const std::string& text, uint32_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (*end != '\0') return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// The range is committed memory with the wanted access.
bool Accessible(uint32_t address, uint32_t size, bool write) {
  uint32_t at = address;
  const uint64_t end = static_cast<uint64_t>(address) + size;
  while (at < end) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<void*>(static_cast<uintptr_t>(at)), &info, sizeof info) == 0) return false;
    if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
    const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (write && !(info.Protect & writable)) return false;
    at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize);
    if (at == 0) break;  // wrapped past the top
  }
  return true;
}

int EventByName(const std::string& name) {
  for (size_t e = 0; e < kStandinEventCount; ++e) {
    if (name == kEventNames[e]) return static_cast<int>(e);
  }
  return -1;
}


bool CaptureBackBuffer() {
  IDirect3DDevice9* device = g_renderer.device;
  IDirect3DSurface9* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return false;
  D3DSURFACE_DESC desc = {};
  back->GetDesc(&desc);
  if (g_lastFrame != nullptr) {
    D3DSURFACE_DESC have = {};
    g_lastFrame->GetDesc(&have);
    if (have.Width != desc.Width || have.Height != desc.Height || have.Format != desc.Format) {
      g_lastFrame->Release();
      g_lastFrame = nullptr;
    }
  }
  if (g_lastFrame == nullptr &&
      FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                 &g_lastFrame, nullptr))) {
    g_lastFrame = nullptr;
  }
  const bool ok = g_lastFrame != nullptr && SUCCEEDED(device->GetRenderTargetData(back, g_lastFrame));
  back->Release();
  return ok;
}

// The last frame, or the part of it from (x, y) of w x h pixels (w = 0: all of it).
std::string SavePng(const std::string& path, UINT cropX = 0, UINT cropY = 0, UINT cropW = 0, UINT cropH = 0) {
  if (g_lastFrame == nullptr && !CaptureBackBuffer()) return "ERR cannot read the back buffer";
  D3DSURFACE_DESC desc = {};
  g_lastFrame->GetDesc(&desc);
  if (cropW == 0) {
    cropW = desc.Width;
    cropH = desc.Height;
  }
  if (cropH == 0 || cropX + cropW > desc.Width || cropY + cropH > desc.Height) return "ERR crop outside the frame";
  if (desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8R8G8B8) {
    return "ERR back buffer format " + std::to_string(desc.Format);
  }
  D3DLOCKED_RECT locked = {};
  if (FAILED(g_lastFrame->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return "ERR LockRect failed";
  std::vector<uint8_t> rgb(static_cast<size_t>(cropW) * cropH * 3);
  for (UINT y = 0; y < cropH; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                        (cropY + y) * locked.Pitch) + cropX;
    for (UINT x = 0; x < cropW; ++x) {
      uint8_t* px = &rgb[(static_cast<size_t>(y) * cropW + x) * 3];
      px[0] = static_cast<uint8_t>(row[x] >> 16);
      px[1] = static_cast<uint8_t>(row[x] >> 8);
      px[2] = static_cast<uint8_t>(row[x]);
    }
  }
  g_lastFrame->UnlockRect();
  std::vector<uint8_t> png;
  const auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(append, &png, static_cast<int>(cropW), static_cast<int>(cropH), 3, rgb.data(),
                              static_cast<int>(cropW * 3))) {
    return "ERR cannot encode the png";
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "ERR cannot write " + path;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (std::fclose(file) != 0 || !written) return "ERR cannot write " + path;
  return "OK " + std::to_string(cropW) + "x" + std::to_string(cropH);
}

// Device lost and reset as the game goes through them: the lost event, the
// device's Reset, then the reset event, at the site of the given index.
std::string LoseAndReset(size_t siteIndex, bool reset) {
  if (siteIndex >= std::size(kDeviceLostSites)) return "ERR site index out of range";
  CallSite(kDeviceLostSites[siteIndex]);
  if (!reset) return "OK";
  const HRESULT hr = g_renderer.device->Reset(&g_renderer.params);
  if (FAILED(hr)) return "ERR Reset failed " + Hex32(static_cast<uint32_t>(hr));
  CallSite(kDeviceResetSites[siteIndex]);
  return "OK";
}

// invoke MODULE EXPORT [ARG...]: calls an export of a loaded module (cdecl, up to
// eight 32-bit arguments), as the module's own callers in the game would. An ARG
// is a number, "s:HEX" (a NUL-terminated text given in hex, so it may hold spaces)
// or "b:N" (a zeroed N-byte buffer). Answers EAX and the first buffer in hex.
std::string InvokeExport(const std::vector<std::string>& words) {
  if (words.size() < 3 || words.size() > 11) return "ERR usage: invoke MODULE EXPORT [ARG...]";
  HMODULE module = GetModuleHandleA(words[1].c_str());
  if (module == nullptr) return "ERR module not loaded";
  using Export = uint32_t(__cdecl*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t);
  const auto fn = reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(module, words[2].c_str())));
  if (fn == nullptr) return "ERR no such export";
  std::vector<std::vector<uint8_t>> storage;  // texts and buffers, alive across the call
  storage.reserve(8);
  uint32_t args[8] = {};
  int firstBuffer = -1;
  for (size_t i = 3; i < words.size(); ++i) {
    const std::string& w = words[i];
    uint32_t& arg = args[i - 3];
    if (w.rfind("s:", 0) == 0) {
      if (w.size() % 2 != 0) return "ERR bad text argument";
      std::vector<uint8_t> text;
      for (size_t k = 2; k < w.size(); k += 2) {
        uint32_t v = 0;
        if (!ParseNumber("0x" + w.substr(k, 2), &v)) return "ERR bad text argument";
        text.push_back(static_cast<uint8_t>(v));
      }
      text.push_back(0);
      storage.push_back(std::move(text));
      arg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(storage.back().data()));
    } else if (w.rfind("b:", 0) == 0) {
      uint32_t size = 0;
      if (!ParseNumber(w.substr(2), &size) || size == 0 || size > 0x10000) return "ERR bad buffer argument";
      storage.emplace_back(size, 0);
      if (firstBuffer < 0) firstBuffer = static_cast<int>(storage.size() - 1);
      arg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(storage.back().data()));
    } else if (!ParseNumber(w, &arg)) {
      return "ERR bad argument " + w;
    }
  }
  const uint32_t result = fn(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
  std::string reply = "OK " + Hex32(result);
  if (firstBuffer >= 0) {
    reply += " ";
    char byte[3];
    for (uint8_t b : storage[firstBuffer]) {
      std::snprintf(byte, sizeof byte, "%02X", b);
      reply += byte;
    }
  }
  return reply;
}

bool g_quit = false;

std::string Dispatch(const std::vector<std::string>& words, const std::string& raw) {
  if (words.empty()) return "ERR empty command";
  std::string loginReply;
  if (DispatchLoginCommand(words, raw, g_renderer.window, &loginReply)) return loginReply;
  if (DispatchOverlayCommand(words, g_renderer.window, &loginReply)) return loginReply;
  const std::string& verb = words[0];
  const size_t argc = words.size() - 1;
  uint32_t a = 0, b = 0;

  if (verb == "frame") {  // frame [N [FPS]]
    uint32_t n = 1;
    if (argc >= 1 && !ParseNumber(words[1], &n)) return "ERR bad frame count";
    if (argc >= 2 && (!ParseNumber(words[2], &a) || !SetFramesPerSecond(a))) return "ERR bad fps";
    for (uint32_t i = 0; i < n; ++i) RunFrame();
    return "OK " + std::to_string(Cell<uint32_t>(kFrameCounter));
  }
  if (verb == "timeframes") {  // timeframes N SPACING_US: what the module adds to each frame
    if (argc != 2 || !ParseNumber(words[1], &a) || !ParseNumber(words[2], &b)) {
      return "ERR usage: timeframes N SPACING_US";
    }
    return TimeFrames(a, b);
  }
  if (verb == "timeinit") return TimeCall(kRendererInitialisedSites[0]);  // the init event, timed
  if (verb == "until") {  // until filled|response MAX: frames until it happens; "OK FRAMES CLOCK"
    if (argc != 2 || (words[1] != "filled" && words[1] != "response") || !ParseNumber(words[2], &a)) {
      return "ERR usage: until filled|response MAX";
    }
    const bool filled = words[1] == "filled";
    const int responses = ResponseCount();
    for (uint32_t i = 1; i <= a; ++i) {
      RunFrame();
      if (filled ? EditBoxFilled() : ResponseCount() > responses) {
        return "OK " + std::to_string(i) + " " + std::to_string(ModuleClock());
      }
    }
    return "ERR not within " + std::to_string(a) + " frames";
  }
  if (verb == "call") {
    if (argc != 1 || !ParseNumber(words[1], &a)) return "ERR usage: call ADDR";
    if (!Covered(a, 1)) return "ERR address outside the game image";
    CallSite(a);
    return "OK";
  }
  if (verb == "event") {  // event NAME: the event's first site
    const int e = argc == 1 ? EventByName(words[1]) : -1;
    if (e < 0) return "ERR unknown event";
    CallSite(StandinSitesOf(static_cast<StandinEvent>(e)).sites[0]);
    return "OK";
  }
  if (verb == "init") {
    CallSite(kRendererInitialisedSites[0]);
    return "OK";
  }
  if (verb == "lost" || verb == "reset") {
    uint32_t index = 0;
    if (argc >= 1 && !ParseNumber(words[1], &index)) return "ERR bad site index";
    return LoseAndReset(index, verb == "reset");
  }
  if (verb == "exitlog") {
    if (argc != 1 || words[1].size() >= sizeof g_exitLogPath) return "ERR usage: exitlog PATH";
    std::memcpy(g_exitLogPath, words[1].c_str(), words[1].size() + 1);
    return "OK";
  }
  if (verb == "shutdown") {
    CallSite(kRendererShutdownSites[0]);
    return "OK";
  }
  if (verb == "peek") {
    if (argc != 2 || !ParseNumber(words[1], &a) || !ParseNumber(words[2], &b)) return "ERR usage: peek ADDR LEN";
    if (b > 0x10000) return "ERR length too large";
    if (!Accessible(a, b, false)) return "ERR not readable";
    std::string hex = "OK ";
    char byte[3];
    for (uint32_t i = 0; i < b; ++i) {
      std::snprintf(byte, sizeof byte, "%02X", At(a)[i]);
      hex += byte;
    }
    return hex;
  }
  if (verb == "poke") {
    if (argc != 2 || !ParseNumber(words[1], &a) || words[2].size() % 2 != 0) return "ERR usage: poke ADDR HEX";
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < words[2].size(); i += 2) {
      uint32_t v = 0;
      if (!ParseNumber("0x" + words[2].substr(i, 2), &v)) return "ERR bad hex";
      bytes.push_back(static_cast<uint8_t>(v));
    }
    if (!Accessible(a, static_cast<uint32_t>(bytes.size()), true)) return "ERR not writable";
    std::memcpy(At(a), bytes.data(), bytes.size());
    FlushInstructionCache(GetCurrentProcess(), At(a), bytes.size());
    return "OK";
  }
  if (verb == "checksum") {
    if (argc != 2 || !ParseNumber(words[1], &a) || !ParseNumber(words[2], &b)) return "ERR usage: checksum ADDR LEN";
    if (!Accessible(a, b, false)) return "ERR not readable";
    return "OK " + Hex32(Crc32(At(a), b));
  }
  if (verb == "image") return "OK " + Hex32(ImageFirst()) + " " + Hex32(kGtaImageSize);
  if (verb == "esc") {
    if (argc != 1 || (words[1] != "down" && words[1] != "up")) return "ERR usage: esc down|up";
    g_escHeld = words[1] == "down";
    for (uint32_t state : kKeyboardStates) Cell<uint16_t>(state + kEscWordOffset) = g_escHeld ? 0xFF : 0;
    return "OK";
  }
  if (verb == "load") {
    if (argc < 1) return "ERR usage: load PATH";
    std::string path = words[1];
    for (size_t i = 2; i < words.size(); ++i) path += " " + words[i];
    std::string why;
    return LoadModule(path, &why) ? "OK " + FileName(path) : "ERR LoadLibrary failed " + why;
  }
  if (verb == "unload" && argc == 1) {  // unload NAME: that module alone
    for (auto it = g_modules.begin(); it != g_modules.end(); ++it) {
      if (_stricmp(it->name.c_str(), words[1].c_str()) != 0) continue;
      const bool freed = FreeLibrary(it->handle) != 0;
      g_modules.erase(it);
      return freed ? "OK 1" : "ERR FreeLibrary failed";
    }
    return "ERR module not loaded";
  }
  if (verb == "unload") {
    size_t freed = 0;
    while (!g_modules.empty()) {
      if (FreeLibrary(g_modules.back().handle)) ++freed;
      g_modules.pop_back();
    }
    return "OK " + std::to_string(freed);
  }
  if (verb == "modules") {
    std::string names;
    for (const LoadedModule& m : g_modules) names += (names.empty() ? "" : ",") + m.name;
    return "OK " + names;
  }
  if (verb == "log") {
    std::string reply = "OK ";
    for (size_t i = 0; i < g_log.size(); ++i) reply += (i ? "|" : "") + g_log[i];
    g_log.clear();
    return reply;
  }
  // trace quiet|full: while quiet the module's trace lines are dropped unread but
  // for its "offer:" lines (timed figures wait for those); the module still formats
  // each line, the real game's module formats none.
  if (verb == "trace") {
    if (argc != 1 || (words[1] != "quiet" && words[1] != "full")) return "ERR usage: trace quiet|full";
    g_traceQuiet = words[1] == "quiet";
    return "OK";
  }
  if (verb == "frames") {  // frames full|lean
    if (argc != 1 || (words[1] != "full" && words[1] != "lean")) return "ERR usage: frames full|lean";
    g_captureFrames = g_presentFrames = words[1] == "full";
    return "OK";
  }
  if (verb == "png") {
    if (argc < 1) return "ERR usage: png PATH";
    std::string path = words[1];
    for (size_t i = 2; i < words.size(); ++i) path += " " + words[i];
    return SavePng(path);
  }
  if (verb == "pngcrop") {  // pngcrop X Y W H PATH: a part of the last frame
    uint32_t x = 0, y = 0, w = 0, h = 0;
    if (argc < 5 || !ParseNumber(words[1], &x) || !ParseNumber(words[2], &y) || !ParseNumber(words[3], &w) ||
        !ParseNumber(words[4], &h) || w == 0) {
      return "ERR usage: pngcrop X Y W H PATH";
    }
    std::string path = words[5];
    for (size_t i = 6; i < words.size(); ++i) path += " " + words[i];
    return SavePng(path, x, y, w, h);
  }
  if (verb == "invoke") return InvokeExport(words);
  if (verb == "callfn") {  // callfn ADDR [ARG...]: a cdecl routine at any address, up to eight 32-bit arguments
    if (argc < 1 || argc > 9 || !ParseNumber(words[1], &a)) return "ERR usage: callfn ADDR [ARG...]";
    uint32_t args[8] = {};
    for (size_t i = 2; i < words.size(); ++i) {
      if (!ParseNumber(words[i], &args[i - 2])) return "ERR bad argument " + words[i];
    }
    using Routine = uint32_t(__cdecl*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    const auto fn = reinterpret_cast<Routine>(static_cast<uintptr_t>(a));
    return "OK " + Hex32(fn(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]));
  }
  if (verb == "world") {  // world 0|1: the world-ready routine's answer from the next frame on
    if (argc != 1 || !ParseNumber(words[1], &a)) return "ERR usage: world 0|1";
    g_worldReady = a;
    return "OK";
  }
  if (verb == "getenv") {  // getenv NAME: the game process's variable; "OK -" when absent
    if (argc != 1) return "ERR usage: getenv NAME";
    char value[256] = {};
    const DWORD n = GetEnvironmentVariableA(words[1].c_str(), value, sizeof value);
    return n == 0 ? "OK -" : "OK " + std::string(value);
  }
  if (verb == "record") {  // record on|off: the device's calls, see "calls"
    if (argc != 1 || (words[1] != "on" && words[1] != "off")) return "ERR usage: record on|off";
    if (words[1] == "off") {
      StopDeviceRecording();
      return "OK";
    }
    if (!StartDeviceRecording(g_renderer.device)) return "ERR already recording";
    // Whether D3DX is in the game process at all (the module never loads it).
    return GetModuleHandleA("d3dx9_43.dll") != nullptr ? "OK d3dx-loaded" : "OK no-d3dx";
  }
  if (verb == "texturefail") {  // texturefail on|off: the module's textures fail while recording
    if (argc != 1 || (words[1] != "on" && words[1] != "off")) return "ERR usage: texturefail on|off";
    SetModuleTexturesFail(words[1] == "on");
    return "OK";
  }
  if (verb == "calls") {  // the recorded device calls since the last time, '|' between them
    std::string reply = "OK ";
    const std::vector<std::string> calls = TakeDeviceCalls();
    for (size_t i = 0; i < calls.size(); ++i) reply += (i ? "|" : "") + calls[i];
    return reply;
  }
  if (verb == "gamestate") {  // gamestate on|off|report
    if (argc != 1) return "ERR usage: gamestate on|off|report";
    if (words[1] == "report") {
      const std::string reply = "OK checked=" + std::to_string(g_statesChecked) + " mismatches=" +
                                (g_stateMismatches.empty() ? "none" : g_stateMismatches);
      g_statesChecked = 0;
      g_stateMismatches.clear();
      return reply;
    }
    if (words[1] != "on" && words[1] != "off") return "ERR usage: gamestate on|off|report";
    g_gameStates = words[1] == "on";
    return "OK";
  }
  if (verb == "viewport") {  // viewport W H (0 0: the whole back buffer), set every frame
    if (argc != 2 || !ParseNumber(words[1], &a) || !ParseNumber(words[2], &b)) return "ERR usage: viewport W H";
    if (a > g_renderer.params.BackBufferWidth || b > g_renderer.params.BackBufferHeight) return "ERR too large";
    g_viewportWidth = a;
    g_viewportHeight = b;
    return "OK";
  }
  if (verb == "env") {  // env NAME [VALUE]: the process's environment (VALUE absent: removed)
    if (argc < 1 || argc > 2) return "ERR usage: env NAME [VALUE]";
    return SetEnvironmentVariableA(words[1].c_str(), argc == 2 ? words[2].c_str() : nullptr) ? "OK" : "ERR env";
  }
  // drawcost N [drained]: N frames; microseconds spent in the drawing event, in
  // total; "drained": each frame's device drained before it (untimed).
  if (verb == "drawcost") {
    if (argc < 1 || argc > 2 || !ParseNumber(words[1], &a) || a == 0 || (argc == 2 && words[2] != "drained")) {
      return "ERR usage: drawcost N [drained]";
    }
    g_drawTicks.QuadPart = 0;
    g_drainBeforeDrawing = argc == 2;
    for (uint32_t i = 0; i < a; ++i) RunFrame();
    g_drainBeforeDrawing = false;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const double us = static_cast<double>(g_drawTicks.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
    char text[64];
    std::snprintf(text, sizeof text, "OK %.1f", us);
    return text;
  }
  // drawtimes N [moving X1 Y1 X2 Y2]: N frames back to back, each with the device
  // drained first; microseconds of each frame's drawing event. "moving": before
  // each frame the cursor goes to the first point or the second, in turns.
  if (verb == "drawtimes") {
    const bool moving = argc == 6 && words[2] == "moving";
    if ((argc != 1 && !moving) || !ParseNumber(words[1], &a) || a == 0) {
      return "ERR usage: drawtimes N [moving X1 Y1 X2 Y2]";
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::string reply = "OK";
    g_drainBeforeDrawing = true;
    for (uint32_t i = 0; i < a; ++i) {
      if (moving) {
        const std::vector<std::string> move = {"mouse", "move", words[i % 2 == 0 ? 3 : 5], words[i % 2 == 0 ? 4 : 6]};
        std::string moved;
        if (!DispatchOverlayCommand(move, g_renderer.window, &moved) || moved.rfind("OK", 0) != 0) {
          g_drainBeforeDrawing = false;
          return "ERR " + moved;
        }
      }
      g_drawTicks.QuadPart = 0;
      RunFrame();
      char text[32];
      std::snprintf(text, sizeof text, " %.1f",
                    static_cast<double>(g_drawTicks.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart));
      reply += text;
    }
    g_drainBeforeDrawing = false;
    return reply;
  }
  // drawcount: one frame with the device's calls recorded (untimed: the recorder
  // reads each list back), then put back; what the module's drawing event handed
  // the device: "OK vertices triangles draw-calls".
  if (verb == "drawcount") {
    if (argc != 0) return "ERR usage: drawcount";
    if (!StartDeviceRecording(g_renderer.device)) return "ERR already recording";
    RunFrame();
    const ModuleDraws draws = TakeModuleDraws();
    TakeDeviceCalls();
    StopDeviceRecording();
    return "OK " + std::to_string(draws.vertices) + " " + std::to_string(draws.triangles) + " " +
           std::to_string(draws.calls);
  }
  // blockcost N [all|recorded]: microseconds of one state block's Capture and Apply,
  // a whole-device block (D3DSBT_ALL) or one recorded around the kind of states an
  // overlay sets (RecordOverlayKindOfBlock).
  if (verb == "blockcost") {
    if ((argc != 1 && argc != 2) || !ParseNumber(words[1], &a) || a == 0 ||
        (argc == 2 && words[2] != "all" && words[2] != "recorded")) {
      return "ERR usage: blockcost N [all|recorded]";
    }
    IDirect3DStateBlock9* block = nullptr;
    if (argc == 2 && words[2] == "recorded") {
      block = RecordOverlayKindOfBlock(g_renderer.device);
      if (block == nullptr) return "ERR block";
    } else if (FAILED(g_renderer.device->CreateStateBlock(D3DSBT_ALL, &block)) || block == nullptr) {
      return "ERR block";
    }
    LARGE_INTEGER frequency, t0, t1;
    QueryPerformanceFrequency(&frequency);
    double capture = 0, apply = 0;
    for (uint32_t i = 0; i < a; ++i) {
      QueryPerformanceCounter(&t0);
      block->Capture();
      QueryPerformanceCounter(&t1);
      capture += static_cast<double>(t1.QuadPart - t0.QuadPart);
      block->Apply();
      QueryPerformanceCounter(&t0);
      apply += static_cast<double>(t0.QuadPart - t1.QuadPart);
    }
    block->Release();
    const double scale = 1e6 / static_cast<double>(frequency.QuadPart) / a;
    char text[64];
    std::snprintf(text, sizeof text, "OK %.2f %.2f", capture * scale, apply * scale);
    return text;
  }
  // keycost N: microseconds of each of N frames' two key reads as the settings
  // window makes them (GetAsyncKeyState of ESC, then of the left button), at the
  // drawing event's place in a frame: the device drained first, untimed.
  if (verb == "keycost") {
    if (argc != 1 || !ParseNumber(words[1], &a) || a == 0) return "ERR usage: keycost N";
    IDirect3DDevice9* device = g_renderer.device;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::string reply = "OK";
    for (uint32_t i = 0; i < a; ++i) {
      device->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColour, 1.0f, 0);
      device->BeginScene();
      DrawGameScene(device);
      DrainDevice(device);
      LARGE_INTEGER t0, t1;
      QueryPerformanceCounter(&t0);
      volatile SHORT keys = static_cast<SHORT>(GetAsyncKeyState(VK_ESCAPE) | GetAsyncKeyState(VK_LBUTTON));
      QueryPerformanceCounter(&t1);
      (void)keys;
      device->EndScene();
      device->Present(nullptr, nullptr, nullptr, nullptr);
      PumpMessages();
      char text[32];
      std::snprintf(text, sizeof text, " %.1f",
                    static_cast<double>(t1.QuadPart - t0.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart));
      reply += text;
    }
    return reply;
  }
  // imguicost N settings|accounts [win32]: see ImGuiCost; "win32" adds ImGui's
  // Win32 platform back end on the game's window.
  if (verb == "imguicost") {
    if (argc < 2 || argc > 3 || !ParseNumber(words[1], &a) || a == 0 || (argc == 3 && words[3] != "win32")) {
      return "ERR usage: imguicost N KIND [win32]";
    }
    return ImGuiCost(g_renderer.device, a, words[2], nullptr, argc == 3 ? g_renderer.window : nullptr);
  }
  // imguishot KIND PATH: one of Dear ImGui's frames of that kind (after the five
  // that make its font texture and buffers) saved as a png.
  if (verb == "imguishot") {
    if (argc < 2) return "ERR usage: imguishot KIND PATH";
    std::string path = words[2];
    for (size_t i = 3; i < words.size(); ++i) path += " " + words[i];
    const std::string drawn = ImGuiCost(g_renderer.device, 1, words[1], [] { return CaptureBackBuffer(); });
    if (drawn.rfind("OK", 0) != 0) return drawn;
    return SavePng(path);
  }
  if (verb == "glrenderer") return OpenGlRenderer();
  if (verb == "quit") {
    g_quit = true;
    return "OK bye";
  }
  return "ERR unknown command " + verb;
}

std::vector<std::string> SplitWords(const char* line) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = line; *p; ++p) {
    if (std::isspace(static_cast<unsigned char>(*p))) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += *p;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

void Reply(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A fault in the game or a module ends the process with a reply line instead of a
// crash dialog, so the driving test sees it at once.
LONG WINAPI OnFault(EXCEPTION_POINTERS* info) {
  char line[128];
  std::snprintf(line, sizeof line, "ERR fault 0x%08lX at %p", info->ExceptionRecord->ExceptionCode,
                info->ExceptionRecord->ExceptionAddress);
  Reply(line);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 4);
  return EXCEPTION_EXECUTE_HANDLER;
}

std::string ExeFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  const size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? "." : folder.substr(0, slash);
}

}  // namespace

// The module sends its developer trace here.
extern "C" __declspec(dllexport) void KestrovanBenchTrace(const char* line) {
  if (g_traceQuiet && (line == nullptr || std::strncmp(line, "offer:", 6) != 0)) return;
  // Its texts go with the device calls they are drawn among.
  if (line != nullptr && std::strncmp(line, "text ", 5) == 0 && DeviceRecording()) {
    RecordModuleLine(std::string("Text ") + (line + 5));
    return;
  }
  LogEntry("module:", line != nullptr ? line : "(null)");
}

// Other stand-in mods log here.
extern "C" __declspec(dllexport) void StandinModTrace(const char* line) {
  LogEntry("mod:", line != nullptr ? line : "(null)");
}

int main(int argc, char** argv) {
  // Registered after the log was made, so it runs before the log is destroyed.
  std::atexit([] { g_logGone = true; });
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(&OnFault);

  std::string asiFolder = ExeFolder();
  bool load = true;
  int width = 800, height = 600;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--asi-dir" && i + 1 < argc) {
      asiFolder = argv[++i];
    } else if (arg == "--clock" && i + 1 < argc && std::strcmp(argv[i + 1], "bench") == 0) {
      EnableBenchClock();
      ++i;
    } else if (arg == "--no-d3dx") {
      g_noD3dx = true;
    } else if (arg == "--trace" && i + 1 < argc && std::strcmp(argv[i + 1], "off") == 0) {
      // The module's developer trace costs what the real game never pays.
      SetEnvironmentVariableA("KESTROVAN_BENCH_TRACE", "off");
      ++i;
    } else if (arg == "--no-load") {
      load = false;
    } else if (arg == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 &&
               width > 0 && height > 0) {
      ++i;
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr,
                   "usage: gta_sa [--asi-dir DIR] [--no-load] [--size WxH] [--clock bench] [--no-d3dx] [--trace off] [launcher arguments]\n");
      return 2;
    }
    // Anything else is the SA-MP launcher's (-c, -n NAME, -h HOST, -p PORT, ...):
    // the real game ignores it, and modules read it from the command line.
  }

  if (!CheckCoverage()) return 3;
  if (!CreateRenderer(width, height)) return 2;
  LayOutImage(g_renderer.window);

  Reply("READY " + (load ? LoadAsiFolder(asiFolder) : std::string("loaded= failed=")));

  char line[4096];
  while (!g_quit && std::fgets(line, sizeof line, stdin) != nullptr) {
    const std::string reply = Dispatch(SplitWords(line), line);
    Reply(g_callFault.empty() ? reply : "ERR " + g_callFault);
    g_callFault.clear();
  }
  ReleaseRenderer();
  // Modules still loaded are detached by the process exit, as in the real game.
  return 0;
}
