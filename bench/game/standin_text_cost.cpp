// What one piece of text costs on this device, against a shape: D3DX's DrawTextA
// without a sprite, with one shared sprite, with a sprite begun and ended around
// each text, a plain DrawPrimitiveUP of as many quads as the text has letters, and a
// measure (DT_CALCRECT). Each drawing figure is taken when the calls return and
// again when the device has finished the work (an event query), so a renderer that
// queues calls shows both what the caller pays and what the drawing costs; each way
// is used once before its figure, so what is made on first use is not in it. And
// which OpenGL renderer Wine draws with.
#include "game/standin_text_cost.h"

#include <windows.h>
#include <d3d9.h>
#include <d3dx9core.h>

#include <cstdio>
#include <cstring>

namespace {

using CreateFontFn = HRESULT(WINAPI*)(IDirect3DDevice9*, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD, DWORD,
                                      LPCSTR, ID3DXFont**);
using CreateSpriteFn = HRESULT(WINAPI*)(IDirect3DDevice9*, ID3DXSprite**);

constexpr const char* kText = "Enter or update password...";
constexpr DWORD kFormat = DT_VCENTER | DT_SINGLELINE;

struct Vertex {
  float x, y, z, rhw;
  DWORD colour;
};

void WaitForDevice(IDirect3DDevice9* device) {
  IDirect3DQuery9* query = nullptr;
  if (FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)) || query == nullptr) return;
  query->Issue(D3DISSUE_END);
  while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE) {
  }
  query->Release();
}

double Since(const LARGE_INTEGER& start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

void DrawTexts(ID3DXFont* font, ID3DXSprite* sprite, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    RECT rect = {100, static_cast<LONG>(100 + (i % 40) * 24), 700, static_cast<LONG>(124 + (i % 40) * 24)};
    font->DrawTextA(sprite, kText, -1, &rect, kFormat, 0xFFF9F8FA);
  }
}

}  // namespace

std::string MeasureTextCost(IDirect3DDevice9* device, uint32_t n) {
  HMODULE d3dx = LoadLibraryA("d3dx9_43.dll");
  if (d3dx == nullptr) return "ERR no d3dx9_43.dll";
  const auto createFont = reinterpret_cast<CreateFontFn>(reinterpret_cast<void*>(GetProcAddress(d3dx, "D3DXCreateFontA")));
  const auto createSprite =
      reinterpret_cast<CreateSpriteFn>(reinterpret_cast<void*>(GetProcAddress(d3dx, "D3DXCreateSprite")));
  if (createFont == nullptr || createSprite == nullptr) return "ERR no D3DX entry points";
  ID3DXFont* font = nullptr;
  ID3DXSprite* sprite = nullptr;
  // The overlay's body font as the module asks for it (the face falls back alike).
  if (FAILED(createFont(device, 22, 0, 400, 1, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS, CLEARTYPE_QUALITY, 0,
                        "Segoe UI", &font)) ||
      FAILED(createSprite(device, &sprite))) {
    if (font != nullptr) font->Release();
    return "ERR D3DX font or sprite";
  }
  IDirect3DStateBlock9* saved = nullptr;
  device->CreateStateBlock(D3DSBT_ALL, &saved);
  device->BeginScene();
  DrawTexts(font, nullptr, 4);  // the glyphs are made once, outside the figures
  WaitForDevice(device);

  // Microseconds per call until the calls return (what a frame's drawing event
  // pays) and until the device has done the work.
  struct Figure {
    double returned = 0, done = 0;
  };
  const auto time = [&](const auto& calls) {
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    calls();
    Figure f;
    f.returned = Since(start) / n;
    WaitForDevice(device);
    f.done = Since(start) / n;
    return f;
  };

  const Figure measure = time([&] {
    for (uint32_t i = 0; i < n; ++i) {
      RECT rect = {0, 0, 0, 0};
      font->DrawTextA(nullptr, kText, -1, &rect, DT_CALCRECT | DT_SINGLELINE, 0);
    }
  });
  const Figure alone = time([&] { DrawTexts(font, nullptr, n); });

  sprite->Begin(D3DXSPRITE_ALPHABLEND);  // the sprite's own state block and declaration, once
  DrawTexts(font, sprite, 4);
  sprite->End();
  WaitForDevice(device);
  const Figure shared = time([&] {
    sprite->Begin(D3DXSPRITE_ALPHABLEND);
    DrawTexts(font, sprite, n);
    sprite->End();
  });
  // A sprite flushed before every shape: Begin and End around each text.
  const Figure perText = time([&] {
    for (uint32_t i = 0; i < n; ++i) {
      sprite->Begin(D3DXSPRITE_ALPHABLEND);
      DrawTexts(font, sprite, 1);
      sprite->End();
    }
  });

  // As many quads as the text has letters, drawn the overlay's way.
  Vertex quads[6 * 32] = {};
  uint32_t letters = 0;
  for (const char* p = kText; *p != '\0'; ++p) {
    if (*p == ' ') continue;
    const float x = 100.0f + 10.0f * letters, y = 100.0f;
    const Vertex corner[6] = {{x, y, 0, 1, 0xFFF9F8FA},     {x + 9, y, 0, 1, 0xFFF9F8FA},
                              {x, y + 16, 0, 1, 0xFFF9F8FA}, {x + 9, y, 0, 1, 0xFFF9F8FA},
                              {x + 9, y + 16, 0, 1, 0xFFF9F8FA}, {x, y + 16, 0, 1, 0xFFF9F8FA}};
    std::memcpy(&quads[6 * letters], corner, sizeof corner);
    ++letters;
  }
  const auto drawQuads = [&] {
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2 * letters, quads, sizeof(Vertex));
  };
  drawQuads();  // the device's program for this state is made once, outside the figure
  WaitForDevice(device);
  const Figure shape = time([&] {
    for (uint32_t i = 0; i < n; ++i) drawQuads();
  });

  device->EndScene();
  if (saved != nullptr) {
    saved->Apply();
    saved->Release();
  }
  sprite->Release();
  font->Release();
  char reply[256];
  std::snprintf(reply, sizeof reply, "OK %u %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f", letters, measure.returned,
                alone.returned, alone.done, shared.returned, shared.done, perText.returned, perText.done,
                shape.returned, shape.done);
  return reply;
}

std::string OpenGlRenderer() {
  HMODULE gl = LoadLibraryA("opengl32.dll");
  if (gl == nullptr) return "ERR no opengl32.dll";
  using CreateContextFn = HGLRC(WINAPI*)(HDC);
  using MakeCurrentFn = BOOL(WINAPI*)(HDC, HGLRC);
  using DeleteContextFn = BOOL(WINAPI*)(HGLRC);
  using GetStringFn = const unsigned char*(WINAPI*)(unsigned);
  const auto create = reinterpret_cast<CreateContextFn>(reinterpret_cast<void*>(GetProcAddress(gl, "wglCreateContext")));
  const auto current = reinterpret_cast<MakeCurrentFn>(reinterpret_cast<void*>(GetProcAddress(gl, "wglMakeCurrent")));
  const auto drop = reinterpret_cast<DeleteContextFn>(reinterpret_cast<void*>(GetProcAddress(gl, "wglDeleteContext")));
  const auto getString = reinterpret_cast<GetStringFn>(reinterpret_cast<void*>(GetProcAddress(gl, "glGetString")));
  if (create == nullptr || current == nullptr || drop == nullptr || getString == nullptr) return "ERR no wgl";

  HWND window = CreateWindowExA(0, "STATIC", "gl", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return "ERR no window";
  HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  std::string reply = "ERR no context";
  const int format = ChoosePixelFormat(dc, &pfd);
  if (format != 0 && SetPixelFormat(dc, format, &pfd)) {
    HGLRC context = create(dc);
    if (context != nullptr && current(dc, context)) {
      const auto text = [&](unsigned name) {
        const unsigned char* s = getString(name);
        return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
      };
      reply = "OK " + text(0x1F01) + " | " + text(0x1F00) + " | " + text(0x1F02);  // renderer, vendor, version
      current(nullptr, nullptr);
    }
    if (context != nullptr) drop(context);
  }
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return reply;
}
