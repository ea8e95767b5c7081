// Which OpenGL renderer Wine draws with (behind the "glrenderer" command): it decides
// whether the figures under Wine are a player's or the bench machine's.
#include "game/standin_gl_renderer.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

// Loads opengl32.dll at run time, makes a hidden 16x16 window with a GL context and asks that
// context which driver answers. The window, its DC and the pixel format must be in place before
// the context, and the strings can be read only while it is current. The steps then undo
// themselves in reverse, and a failure comes back as an "ERR ..." text.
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
  // A DC needs its pixel format set before wglCreateContext can succeed; if either call fails,
  // reply keeps "ERR no context".
  if (format != 0 && SetPixelFormat(dc, format, &pfd)) {
    HGLRC context = create(dc);
    if (context != nullptr && current(dc, context)) {
      const auto text = [&](unsigned name) {
        const unsigned char* s = getString(name);
        return s != nullptr ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
      };
      // glGetString answers only for a current context, so the strings are copied before the
      // release below.
      reply = "OK " + text(0x1F01) + " | " + text(0x1F00) + " | " + text(0x1F02);  // renderer, vendor, version
      current(nullptr, nullptr);
    }
    // Also reached when the context was created but could not be made current.
    if (context != nullptr) drop(context);
  }
  ReleaseDC(window, dc);
  DestroyWindow(window);
  return reply;
}
